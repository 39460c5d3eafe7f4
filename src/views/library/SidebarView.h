#pragma once

#include "domain/FileCategory.h"
#include "domain/FolderRoot.h"
#include "domain/SidebarTool.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <utility>

class DashboardState;
class IndexingState;
class LibraryCommands;
class NavigationState;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class SidebarRow;

// The sidebar of the library window: the Library, File Types, Collections and Folders
// sections of navigation rows, with counts from the view model and its highlight rules, a
// badge and a context menu per folder, "Add Folder…", and a footer with the Settings link and
// the index status. It keeps nothing of its own: every row, highlight, count and badge is
// redrawn from the view model's signals.
class SidebarView : public QWidget
{
    Q_OBJECT

public:
    // Lists the navigation's places and folder roots with the dashboard's counts and the indexing
    // progress; its rows and menus act through `commands`.
    SidebarView(const NavigationState &navigation, const DashboardState &dashboard, const IndexingState &indexing,
                LibraryCommands &commands, QWidget *parent = nullptr);
    ~SidebarView() override;

    // The rows, for tests and accessibility: by category, by tool, by folder root id.
    SidebarRow *categoryRow(FileCategory category) const { return m_categoryRows.value(category); }
    SidebarRow *toolRow(SidebarTool tool) const { return m_toolRows.value(tool); }
    SidebarRow *folderRow(const QUuid &rootID) const;
    QList<SidebarRow *> folderRows() const;

    // The Collections section: the collections list, then the duplicates and large-files pages.
    static QList<SidebarTool> collectionTools();

    // The context menu of a folder row, parented to this view ("Reconnect Folder" only while
    // the folder needs reconnecting, then "Remove…").
    QMenu *folderMenu(const std::shared_ptr<FolderRoot> &root);

    // The badge of a folder's stored access state: "reconnect", "scanning", "error", or empty.
    static QString badgeKind(const FolderRoot &root);

Q_SIGNALS:
    // The Settings link was clicked.
    void settingsRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void updatePaletteColours();
    QLabel *sectionHeader(const QString &title);
    void addCategoryRow(QVBoxLayout *layout, FileCategory category);
    void rebuildFolders();
    void updateTabOrder();
    void updateCounts();
    void updateHighlights();
    void updateFooter();
    QWidget *badgeFor(const FolderRoot &root);

    const NavigationState &m_navigation;
    const DashboardState &m_dashboard;
    const IndexingState &m_indexing;
    LibraryCommands &m_commands;
    QHash<FileCategory, SidebarRow *> m_categoryRows;
    QHash<SidebarTool, SidebarRow *> m_toolRows;
    QList<std::pair<QUuid, SidebarRow *>> m_folderRows;
    QVBoxLayout *m_folderLayout = nullptr;
    QToolButton *m_addFolder = nullptr;
    QToolButton *m_settings = nullptr;
    QWidget *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
};
