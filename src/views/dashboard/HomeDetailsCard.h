#pragma once

#include <QWidget>

class LibraryCommands;
class QToolButton;
class QVBoxLayout;

// The dashboard's details card: the library's inspector for the selection, at least 560
// pixels tall, in a dashboard card with a close button in its top-right corner that clears
// the selection (the details switch stays as it is).
class HomeDetailsCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumInspectorHeight = 560;

    // `inspector` becomes the card's child; it shows the selection.
    HomeDetailsCard(LibraryCommands &commands, QWidget *inspector, QWidget *parent = nullptr);

    QWidget *inspector() const { return m_inspector; }
    QToolButton *closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    LibraryCommands &m_commands;
    QWidget *m_inspector;
    QToolButton *m_close;
};
