#pragma once

#include <QWidget>

class FileIconFan;
class LibraryCommands;
class LibraryQueries;
class ResultsState;
class SelectionState;
class QLabel;
class QPushButton;

// What the inspector shows for two or more selected files: a fan of up to three of their
// icons, how many they are and their total size, and buttons that act on the whole selection.
// Reads the selected files again whenever the selection or the results change; keeps nothing
// of its own.
class MultiSelectionSummary : public QWidget
{
    Q_OBJECT

public:
    MultiSelectionSummary(const SelectionState &selection, const ResultsState &results, LibraryCommands &commands,
                          const LibraryQueries &queries, QWidget *parent = nullptr);

    FileIconFan *iconFan() const { return m_fan; }

    // Reads the selected files again.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *addButton(const QString &title, const QString &name);

    LibraryCommands &m_commands;
    const LibraryQueries &m_queries;
    FileIconFan *m_fan = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_buttons = nullptr;
};
