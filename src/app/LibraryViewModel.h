#pragma once

#include "app/LibraryCommands.h"
#include "app/LibraryEnvironment.h"
#include "app/LibraryQueries.h"
#include "app/LibraryState.h"
#include "domain/CleanupCard.h"
#include "domain/DownloadAgentGroup.h"
#include "domain/DuplicateGroup.h"
#include "domain/FileCategory.h"
#include "domain/FileRecord.h"
#include "domain/FilterChip.h"
#include "domain/FolderRoot.h"
#include "domain/IndexBatch.h"
#include "domain/SidebarTool.h"
#include "domain/SortOption.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class QTimer;
class DuplicateScanner;
class Executors;
class FileActions;
class FileIndexer;
class FileRepository;
class FolderAccessService;
class FolderMaintenance;
class FolderWatcher;
class LibraryNavigation;
class ModelContainer;
class OCRService;
class PreviewCoordinator;
class ReloadScheduler;
class ScanCoordinator;
class SearchController;
class SelectionModel;
class SoundSink;
class StoreJobs;
class TextClipboard;
class ThumbnailService;
class TrashController;
class WorkerPool;
struct ResolvedFolder;

// The one model behind the library window: what it shows (results, navigation, search,
// selection, indexing progress, notices, dashboard data) and the operations the views call.
// It lives on the GUI thread and owns the library's services; the views read its state and
// repaint from its signals, and never reach the services or the store themselves.
//
// Every observed value has its own change signal, emitted only when an assignment changes the
// value. Related values also share a group signal (selectionChanged, navigationChanged,
// indexingChanged, dashboardDataChanged), emitted once per operation that changed any of them.
//
// This header names its parts and services only: the views that include it compile none of the
// repository, the index or the scans. A view that shows one state object and asks for actions
// can take that object and LibraryCommands instead, and LibraryQueries for what it reads of the
// selected files' records.
class LibraryViewModel : public LibraryState, public LibraryCommands, public LibraryQueries
{
    Q_OBJECT

public:
    explicit LibraryViewModel(LibraryEnvironment environment = {}, QObject *parent = nullptr);
    ~LibraryViewModel() override;

    // Start-up.

    // Keeps the container and makes a new repository over it; a later call replaces both.
    void attach(ModelContainer &container);
    // At quit: cancels the scans, stops watching the folders and takes no scan, batch or reload
    // from then on. The batch the store writer is writing gets until `deadline` to commit (after
    // that it is left to commit on its own; a transaction cut off with the process is rolled
    // back), the batches queued behind it are dropped, and what the main context holds unsaved
    // is saved. Later calls do nothing. After it the model's destructor waits for none of the
    // scans' or the store's threads.
    void shutDown(QDeadlineTimer deadline);
    // Loads the saved folder roots and what the store holds for them. Nothing without a
    // repository.
    QCoro::Task<> restoreFolders();

    // Folder roots.

    // Asks for a folder (starting in Downloads when `suggestDownloads`) and adds it; returns at
    // once. Failures other than a cancelled choice become the error text.
    void presentFolderPicker(bool suggestDownloads) override;
    // Stores a new root over the folder and starts its scan. Nothing without a repository;
    // store failures are thrown.
    QCoro::Task<> addFolder(const ResolvedFolder &folder);

    // Unobserved: the uptime of the last click on a file, and whether the pointer is over the
    // details pane (written by the inspector).
    double lastFileClickAt() const;
    bool pointerInDetails() const;
    void setPointerInDetails(bool inside) override;

    // The owned preview driver, for the views that show Quick Look.
    PreviewCoordinator &preview() const;
    // The threads the model's work runs on: the environment's, or the model's own.
    Executors &executors() const;
    // The shelves and the clipboard history, when they exist.
    ShelfControl *shelf() const { return m_environment.shelf; }
    ClipboardHistoryControl *clipboardHistory() const { return m_environment.clipboardHistory; }

    // Which page the window shows.

    bool showsHomeDashboard() const;
    bool showsCleanup() const;
    bool showsDuplicates() const;
    bool showsDownloadedFrom() const;
    bool showsFileBrowser() const;

    // Dashboard and tool pages.

    // Up to `limit` clean-up cards for the dashboard: the large enough priority kinds first,
    // then the largest other cards.
    QList<CleanupCard> homeCleanupPreviewCards(int limit) const;
    // Lists the card's files in the sort order under All Files, with nothing selected.
    void openCleanupCard(const CleanupCard &card) override;
    // Lists the group's files, largest first (all are one size, so by name), under All Files.
    void showDuplicateGroup(const DuplicateGroup &group) override;
    // Lists the group's downloads (an application's, or a site's) newest first under All Files.
    void showDownloadApp(const DownloadAgentGroup &group) override;
    // Shows the downloads from `host`.
    void selectSource(const QString &host) override;
    // Finds the library's exact duplicates and refreshes the clean-up cards with them.
    QCoro::Task<> scanDuplicates() override;

    static constexpr qint64 previewPriorityMinBytes = DashboardState::previewPriorityMinBytes;
    static constexpr qint64 previewOtherMinBytes = DashboardState::previewOtherMinBytes;

    // "No files indexed yet", or "1,234 files · 5.6 GB".
    QString librarySummary() const override;
    // The number of files of the category, 0 when unknown.
    qint64 count(FileCategory category) const;

    // Selection.

    // A click on a file. Ctrl toggles the file (so does a plain click in selection mode),
    // Shift extends the range from the anchor, anything else selects the file alone.
    void click(const QUuid &fileID, Qt::KeyboardModifiers modifiers) override;
    // Makes the file the only selection, or clears it; leaves selection mode.
    void select(const std::optional<QUuid> &fileID) override;
    void toggleSelection(const QUuid &fileID);
    void extendSelection(const QUuid &fileID);
    // A marquee's or the list's selection; records a click.
    void setSelection(const QSet<QUuid> &fileIDs) override;
    // A long press on a file.
    void beginSelectionMode(const QUuid &fileID) override;
    void endSelectionMode() override;
    // Selects every shown file; only while the file browser shows.
    void selectAll() override;
    // A mouse release anywhere in the window at `uptime` (Clock::uptime() seconds): clears the
    // selection when no file was clicked since.
    void clickEnded(double uptime) override;
    // Records a click on a file that a view handled itself.
    void noteFileClick() override;
    // Before a context action on a file: selects it unless it is selected already.
    void prepareContextAction(const QUuid &fileID) override;
    bool isSelected(const QUuid &fileID) const { return selectedFileIDs().contains(fileID); }
    // The primary file, from the results or the store.
    std::shared_ptr<FileRecord> selectedFile() const override;
    // The selected files: the shown ones in display order, then the others from the store;
    // the primary file alone when that gives none.
    Records selectedFiles() const override;

    // Search and navigation. Each returns at once and reloads the results in a task of its own.

    // How long the search field must be still before its text is parsed.
    static constexpr int searchDebounceMs = 200;
    // The search field's text: shown at once, parsed into criteria and chips 0.2 s after the
    // last change. A non-blank text on the dashboard or a tool page moves to All Files.
    void updateSearch(const QString &text) override;
    // Drops the chip's criterion and rewrites the search text from what is left.
    void removeChip(const FilterChip &chip) override;
    // Empties the search text, the criteria and the chips.
    void clearFilters() override;
    // Shows a category; a parsed type that contradicts a specific category is dropped.
    void selectCategory(FileCategory category) override;
    // Shows a tool page; the duplicates page scans again every time.
    void selectTool(SidebarTool tool) override;
    // Restricts the results to the root's files.
    void selectRoot(const FolderRoot &root) override;
    // Shows the recent files and then selects the file.
    void showRecent(const QUuid &selecting) override;
    void setSort(SortOption option) override;
    // The title above the results: the tool, the download host, the root or the category.
    QString resultTitle() const;

    // Per-file actions, on the selection. Failures become the error or status text.

    void openSelected() override;
    // Quick Look: one selected file pages through every shown file, several through the
    // selection only.
    void previewSelected() override;
    void revealSelected() override;
    void copySelectedPath() override;
    // Copies the primary image's recognised text (recognising it first when there is none
    // stored) and makes the image findable by it.
    QCoro::Task<> copyTextFromSelectedImage() override;
    // The file's thumbnail at `size` points; none for a file that lives only in the cloud.
    QCoro::Task<std::optional<QImage>> thumbnail(std::shared_ptr<FileRecord> file, QSizeF size) override;

    // Move to the Trash with undo.

    // Moves the selected files to the Trash in a task of its own; nothing without a selection.
    void requestTrashSelected() override;
    // Moves each file that is still the indexed one to the Trash, removes the moved ones from
    // the lists, the index and the store, and shows the notice (none when an undo took the files
    // back meanwhile).
    QCoro::Task<> moveToTrash(QList<QUuid> fileIDs);
    // Puts the files of the last move back and rescans, once every move under way has deleted
    // its records.
    QCoro::Task<> undoTrash() override;
    void dismissTrashToast() override { setTrashToast(std::nullopt); }

    // The window's layout, which the observed state holds.
    void setViewMode(ViewMode mode) override { LibraryState::setViewMode(mode); }
    void toggleInspector() override { setShowInspector(!showInspector()); }
    // How long trashed files play their drop before they leave the lists: shorter when the
    // desktop asks for reduced motion.
    std::chrono::milliseconds trashDropDuration() const;
    static constexpr std::chrono::milliseconds reducedTrashDropDuration{150};

    // Folder maintenance.

    // Asks for the root's folder again and rescans it; returns at once.
    void reconnect(std::shared_ptr<FolderRoot> root) override;
    // Forgets the root, its memberships and the files that only it held; files on disk stay.
    QCoro::Task<> remove(std::shared_ptr<FolderRoot> root) override;
    // Rescans every root, then reloads.
    QCoro::Task<> refresh() override;
    // Empties the thumbnails, the full-text index and the recognised text, then rescans every
    // root to rebuild the index.
    QCoro::Task<> clearCaches() override;

Q_SIGNALS:
    // The thumbnails were emptied: views that keep pictures of files drop them and ask again.
    void thumbnailsCleared();

protected:
    FileRepository *repository() const { return m_repository.get(); }

    // Recomputes from the store everything the window shows: statistics, previews, and with
    // `includeSlowSections` the download groups and clean-up cards; then the result list of the
    // page shown, with the selection kept to it. Failures become the error text.
    QCoro::Task<> reloadResults(bool includeSlowSections);
    // Opens the root's folder, marks it scanning with a new generation and starts its scan;
    // returns once the scan has started. A root that cannot be opened needs reconnecting.
    QCoro::Task<> startAccessAndScan(std::shared_ptr<FolderRoot> root, bool isRefresh);
    // Stores and indexes one batch of a scan, shows its progress and, for the last batch,
    // settles the root's state.
    QCoro::Task<> handle(IndexBatch batch);
    // Queues changed paths that the folder watcher delivered and restarts the quiet period.
    void receive(const QStringList &changedPaths);
    // A watched root's folder went away (deleted, moved or unmounted): the root needs
    // reconnecting from now on and keeps its files, unavailable. A folder standing at its path
    // again is rescanned instead.
    QCoro::Task<> receiveGone(QString folder);
    // Recomputes the clean-up cards from every available record; empties them on a failure.
    QCoro::Task<> refreshCleanupCards();

    // Shows the records of `fileIDs` in `sort` order, with nothing selected; leaves the list as
    // it was on a store failure.
    void showFileList(const QList<QUuid> &fileIDs, SortOption sort);
    // Drops from the selection the files that `files` no longer lists; the primary file becomes
    // another selected one, or none.
    void pruneSelection();

protected:
    // Made first and gone last: every part below, the repository too, may use them.
    const std::unique_ptr<Executors> m_ownExecutors; // when the environment brings none
    Executors &m_executors;                          // the environment's, or the model's own
    WorkerPool &m_catalogQueue;                      // where the repositories' catalogues work
    std::unique_ptr<FileRepository> m_repository;
    const std::unique_ptr<FolderAccessService> m_access;
    const std::unique_ptr<FileIndexer> m_indexer;
    const std::unique_ptr<ThumbnailService> m_thumbnails;
    const std::unique_ptr<OCRService> m_ocr;
    const std::unique_ptr<DuplicateScanner> m_duplicateScanner;
    const std::unique_ptr<PreviewCoordinator> m_preview;
    const std::unique_ptr<FolderWatcher> m_watcher;

    // What the services above and the operations use of the desktop.
    LibraryEnvironment m_environment;
    const std::unique_ptr<FileActions> m_ownFileActions; // the desktop's, when the environment brings none
    FileActions &m_fileActions;
    const std::unique_ptr<TextClipboard> m_ownClipboard; // the same
    TextClipboard &m_clipboard;
    const std::unique_ptr<SoundSink> m_ownSound; // the same
    SoundSink &m_sound;
    Clock &m_clock;
    // Gives back the memory a scan freed, once the library was quiet a while after it.
    QTimer *m_memoryGiveBack = nullptr;

    // The parts the operations above forward to.
    std::unique_ptr<SelectionModel> m_selection;
    std::unique_ptr<SearchController> m_search;
    std::unique_ptr<LibraryNavigation> m_navigation;
    std::unique_ptr<TrashController> m_trash;
    // The parts the model's operations go to, made over the services above.
    std::unique_ptr<StoreJobs> m_storeJobs;
    std::unique_ptr<ReloadScheduler> m_reloads;
    std::unique_ptr<ScanCoordinator> m_scans;
    std::unique_ptr<FolderMaintenance> m_maintenance;
    bool m_shutDown = false;
};
