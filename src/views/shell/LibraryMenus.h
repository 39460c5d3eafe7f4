#pragma once

#include <QObject>

class LibraryCommands;
class SelectionState;
class QAction;
class QMenuBar;

// The library window's menu bar: File, Edit, View and Window with the library's, shelves' and
// clipboard history's commands. The commands act on the one view model whichever window is in
// front; those that open panels or start work are passed on as signals to the application.
// There is no New Window command.
class LibraryMenus : public QObject
{
    Q_OBJECT

public:
    // Copy Path follows `selection`; the View menu's commands go to `commands`.
    LibraryMenus(const SelectionState &selection, LibraryCommands &commands, QMenuBar &bar);

    // The action of a command by its objectName, or null.
    QAction *action(const QString &name) const;

Q_SIGNALS:
    void addFolderRequested();
    void settingsRequested();
    void quitRequested();
    void clipboardHistoryRequested();
    void addClipboardToShelfRequested();
    void copyPathRequested();
    // Find: the search field takes the keyboard focus.
    void findRequested();
    void refreshRequested();
    void toggleShelvesRequested();
    void newShelfRequested();

private:
    const SelectionState &m_selection;
    LibraryCommands &m_commands;
    QMenuBar &m_bar;
};
