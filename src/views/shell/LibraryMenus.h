#pragma once

#include <QObject>

class LibraryViewModel;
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
    LibraryMenus(LibraryViewModel &library, QMenuBar &bar);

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
    LibraryViewModel &m_library;
    QMenuBar &m_bar;
};
