#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <memory>

class FolderRoot;
class IndexingState;
class LibraryCommands;
class NavigationState;
#include <QMessageBox>
class SettingsSection;

// The "Folders" tab: one row per library folder (name, path, last scan, "Needs reconnect",
// "Reconnect" and "Remove…"), then "Add Folder…". Removing asks first; the files on disk stay.
class FoldersTab : public QWidget
{
    Q_OBJECT

public:
    // Lists the navigation's folder roots, again whenever a scan changes them in place; its
    // buttons act through `commands`.
    FoldersTab(const NavigationState &navigation, const IndexingState &indexing, LibraryCommands &commands,
               QWidget *parent = nullptr);

    // The folder whose removal waits for the alert's answer.
    const std::shared_ptr<FolderRoot> &rootPendingRemoval() const { return m_rootPendingRemoval; }
    // The remove alert while it shows.
    QMessageBox *removeAlert() const { return m_removeAlert.data(); }

    // "Last scan Jan 5, 2025, 3:07 PM".
    static QString lastScanText(const QDateTime &date);

private:
    void rebuild();
    void askToRemove(const std::shared_ptr<FolderRoot> &root);
    QWidget *rootRow(const std::shared_ptr<FolderRoot> &root);

    const NavigationState &m_navigation;
    LibraryCommands &m_commands;
    SettingsSection *m_section;
    std::shared_ptr<FolderRoot> m_rootPendingRemoval;
    QPointer<QMessageBox> m_removeAlert;
};
