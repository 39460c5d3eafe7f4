#pragma once

#include "domain/CleanupCard.h"
#include "domain/DownloadAgentGroup.h"
#include "domain/DuplicateGroup.h"
#include "domain/FileCategory.h"
#include "domain/FileRecord.h"
#include "domain/FilterChip.h"
#include "domain/FolderRoot.h"
#include "domain/SidebarTool.h"
#include "domain/SortOption.h"
#include "domain/ViewMode.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <Qt>

#include <memory>
#include <optional>

// What the library window's views ask the library to do: clicks and selection, search and
// navigation, the dashboard's and tool pages' links, the actions on the selected files and the
// folders' upkeep. A view that only acts, and shows its state from the state objects, takes this
// instead of the whole view model. Each call returns at once; the ones that return a task run
// their work in it.
class LibraryCommands
{
public:
    virtual ~LibraryCommands() = default;

    // Selection.

    // A click on a file. Ctrl toggles the file (so does a plain click in selection mode),
    // Shift extends the range from the anchor, anything else selects the file alone.
    virtual void click(const QUuid &fileID, Qt::KeyboardModifiers modifiers) = 0;
    // Makes the file the only selection, or clears it; leaves selection mode.
    virtual void select(const std::optional<QUuid> &fileID) = 0;
    // A marquee's or the list's selection; records a click.
    virtual void setSelection(const QSet<QUuid> &fileIDs) = 0;
    // A long press on a file.
    virtual void beginSelectionMode(const QUuid &fileID) = 0;
    virtual void endSelectionMode() = 0;
    // Selects every shown file; only while the file browser shows.
    virtual void selectAll() = 0;
    // A mouse release anywhere in the window at `uptime` (Clock::uptime() seconds): clears the
    // selection when no file was clicked since.
    virtual void clickEnded(double uptime) = 0;
    // Records a click on a file that a view handled itself.
    virtual void noteFileClick() = 0;
    // Before a context action on a file: selects it unless it is selected already.
    virtual void prepareContextAction(const QUuid &fileID) = 0;
    // Written by the inspector: whether the pointer is over the details pane.
    virtual void setPointerInDetails(bool inside) = 0;

    // Search and navigation.

    virtual void updateSearch(const QString &text) = 0;
    virtual void removeChip(const FilterChip &chip) = 0;
    virtual void clearFilters() = 0;
    virtual void selectCategory(FileCategory category) = 0;
    virtual void selectTool(SidebarTool tool) = 0;
    virtual void selectRoot(const FolderRoot &root) = 0;
    // Shows the recent files and then selects the file.
    virtual void showRecent(const QUuid &selecting) = 0;
    virtual void setSort(SortOption option) = 0;
    // Shows the downloads from `host`.
    virtual void selectSource(const QString &host) = 0;

    // The dashboard's and the tool pages' links.

    virtual void openCleanupCard(const CleanupCard &card) = 0;
    virtual void showDuplicateGroup(const DuplicateGroup &group) = 0;
    virtual void showDownloadApp(const DownloadAgentGroup &group) = 0;
    virtual QCoro::Task<> scanDuplicates() = 0;

    // Actions on the selected files; failures become the error or status text.

    virtual void openSelected() = 0;
    virtual void previewSelected() = 0;
    virtual void revealSelected() = 0;
    virtual void copySelectedPath() = 0;
    virtual QCoro::Task<> copyTextFromSelectedImage() = 0;
    virtual void requestTrashSelected() = 0;
    virtual QCoro::Task<> undoTrash() = 0;
    // The notice of the last move to the Trash has had its time: it goes.
    virtual void dismissTrashToast() = 0;
    // The file's thumbnail at `size` points; none for a file that lives only in the cloud.
    virtual QCoro::Task<std::optional<QImage>> thumbnail(std::shared_ptr<FileRecord> file, QSizeF size) = 0;

    // The window's layout: grid or list, and whether the details show.

    virtual void setViewMode(ViewMode mode) = 0;
    // Shows the details when they are hidden, hides them when they show.
    virtual void toggleInspector() = 0;

    // The folders.

    virtual void presentFolderPicker(bool suggestDownloads) = 0;
    virtual void reconnect(std::shared_ptr<FolderRoot> root) = 0;
    virtual QCoro::Task<> remove(std::shared_ptr<FolderRoot> root) = 0;
    virtual QCoro::Task<> refresh() = 0;
    virtual QCoro::Task<> clearCaches() = 0;

protected:
    LibraryCommands() = default;
    LibraryCommands(const LibraryCommands &) = default;
    LibraryCommands &operator=(const LibraryCommands &) = default;
};
