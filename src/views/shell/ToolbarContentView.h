#pragma once

#include <QWidget>

class ClipboardHistoryControl;
class LibraryCommands;
class NavigationState;
class ResultsState;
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
    // Follows the results' view mode and sort and, for which items show, the page the navigation
    // and the search give; the pickers and the details button act through `commands`, the
    // clipboard button on `clipboardHistory` (there always is one in the app).
    ToolbarContentView(const NavigationState &navigation, const ResultsState &results, LibraryCommands &commands,
                       ClipboardHistoryControl *clipboardHistory, QWidget *parent = nullptr);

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

    const NavigationState &m_navigation;
    const ResultsState &m_results;
    LibraryCommands &m_commands;
    ClipboardHistoryControl *m_clipboardHistory;
    QWidget *m_viewModePicker = nullptr;
    QButtonGroup *m_viewModes = nullptr;
    QToolButton *m_grid = nullptr;
    QToolButton *m_list = nullptr;
    QComboBox *m_sort = nullptr;
    QToolButton *m_clipboard = nullptr;
    QToolButton *m_shelf = nullptr;
    QToolButton *m_details = nullptr;
};
