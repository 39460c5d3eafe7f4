#pragma once

#include <QWidget>

class LibraryViewModel;
class QButtonGroup;
class QComboBox;
class QToolButton;

// The library window's toolbar items, in order: the view-mode picker and the sort picker (file
// browser only), the clipboard history and shelf buttons, and the details button (file browser
// only).
class ToolbarContentView : public QWidget
{
    Q_OBJECT

public:
    explicit ToolbarContentView(LibraryViewModel &model, QWidget *parent = nullptr);

    QWidget *viewModePicker() const { return m_viewModePicker; }
    QToolButton *gridButton() const { return m_grid; }
    QToolButton *listButton() const { return m_list; }
    QComboBox *sortPicker() const { return m_sort; }
    QToolButton *clipboardButton() const { return m_clipboard; }
    QToolButton *shelfButton() const { return m_shelf; }
    QToolButton *detailsButton() const { return m_details; }

Q_SIGNALS:
    // The shelf button: show the shelves, or hide them when they show.
    void toggleShelvesRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateItems();
    void updateViewMode();
    void updateSort();
    void paintIcons();

    LibraryViewModel &m_model;
    QWidget *m_viewModePicker = nullptr;
    QButtonGroup *m_viewModes = nullptr;
    QToolButton *m_grid = nullptr;
    QToolButton *m_list = nullptr;
    QComboBox *m_sort = nullptr;
    QToolButton *m_clipboard = nullptr;
    QToolButton *m_shelf = nullptr;
    QToolButton *m_details = nullptr;
};
