#pragma once

#include "app/LibraryEnvironment.h"
#include "app/LibraryState.h"
#include "app/SearchController.h"
#include "app/SelectionModel.h"
#include "app/TrashController.h"
#include "domain/FileCategory.h"
#include "domain/FileRecord.h"
#include "domain/FolderRoot.h"
#include "domain/IndexBatch.h"
#include "domain/SidebarTool.h"
#include "domain/SortOption.h"
#include "domain/TrashToast.h"
#include "domain/ViewMode.h"
#include "library/catalog/FileRepository.h"
#include "library/scan/ResolvedFolder.h"
#include "library/search/FilterChip.h"
#include "library/search/ParsedQuery.h"
#include "library/search/SearchIndexService.h"
#include "library/tools/CleanupCard.h"
#include "library/tools/DuplicateGroup.h"
#include "platform/core/BackgroundRelease.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

class CleanupCardReader;
class Clock;
class DuplicateScanner;
class FileIndexer;
class FolderAccessService;
class FolderWatcher;
class LibraryChangeCounter;
class LibraryNavigation;
class ModelContainer;
class OCRService;
class PreviewCoordinator;
class ThumbnailService;
class QTimer;

// The one model behind the library window: what it shows (results, navigation, search,
// selection, indexing progress, notices, dashboard data) and the operations the views call.
// It lives on the GUI thread and owns the library's services; the views read its state and
// repaint from its signals, and never reach the services or the store themselves.
//
// Every observed value has its own change signal, emitted only when an assignment changes the
// value. Related values also share a group signal (selectionChanged, navigationChanged,
// indexingChanged, dashboardDataChanged), emitted once per operation that changed any of them.
class LibraryViewModel : public LibraryState
{
    Q_OBJECT

public:

    explicit LibraryViewModel(LibraryEnvironment environment = {}, QObject *parent = nullptr);
    ~LibraryViewModel() override;

    // Start-up.

    // Keeps the container and makes a new repository over it; a later call replaces both.
    void attach(ModelContainer &container);
    // Loads the saved folder roots and what the store holds for them. Nothing without a
    // repository.
    QCoro::Task<> restoreFolders();

    // Folder roots.

    // Asks for a folder (starting in Downloads when `suggestDownloads`) and adds it; returns at
    // once. Failures other than a cancelled choice become the error text.
    void presentFolderPicker(bool suggestDownloads);
    // Stores a new root over the folder and starts its scan. Nothing without a repository;
    // store failures are thrown.
    QCoro::Task<> addFolder(const ResolvedFolder &folder);

    // Unobserved: the uptime of the last click on a file, and whether the pointer is over the
    // details pane (written by the inspector).
    double lastFileClickAt() const { return m_selection->lastFileClickAt(); }
    bool pointerInDetails() const { return m_selection->pointerInDetails(); }
    void setPointerInDetails(bool inside) { m_selection->setPointerInDetails(inside); }

    // The owned preview driver, for the views that show Quick Look.
    PreviewCoordinator &preview() const { return *m_preview; }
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
    void openCleanupCard(const CleanupCard &card);
    // Lists the group's files, largest first (all are one size, so by name), under All Files.
    void showDuplicateGroup(const DuplicateGroup &group);
    // Lists the group's downloads (an application's, or a site's) newest first under All Files.
    void showDownloadApp(const FileRepository::DownloadAgentGroup &group);
    // Shows the downloads from `host`.
    void selectSource(const QString &host);
    // Finds the library's exact duplicates and refreshes the clean-up cards with them.
    QCoro::Task<> scanDuplicates();

    static constexpr qint64 previewPriorityMinBytes = 1'000'000;
    static constexpr qint64 previewOtherMinBytes = 5'000'000;

    // "No files indexed yet", or "1,234 files · 5.6 GB".
    QString librarySummary() const;
    // The number of files of the category, 0 when unknown.
    qint64 count(FileCategory category) const;

    // Selection.

    // A click on a file. Ctrl toggles the file (so does a plain click in selection mode),
    // Shift extends the range from the anchor, anything else selects the file alone.
    void click(const QUuid &fileID, Qt::KeyboardModifiers modifiers);
    // Makes the file the only selection, or clears it; leaves selection mode.
    void select(const std::optional<QUuid> &fileID);
    void toggleSelection(const QUuid &fileID);
    void extendSelection(const QUuid &fileID);
    // A marquee's or the list's selection; records a click.
    void setSelection(const QSet<QUuid> &fileIDs);
    // A long press on a file.
    void beginSelectionMode(const QUuid &fileID);
    void endSelectionMode();
    // Selects every shown file; only while the file browser shows.
    void selectAll();
    // A mouse release anywhere in the window at `uptime` (Clock::uptime() seconds): clears the
    // selection when no file was clicked since.
    void clickEnded(double uptime);
    // Records a click on a file that a view handled itself.
    void noteFileClick();
    // Before a context action on a file: selects it unless it is selected already.
    void prepareContextAction(const QUuid &fileID);
    bool isSelected(const QUuid &fileID) const { return m_selectedFileIDs.contains(fileID); }
    // The primary file, from the results or the store.
    std::shared_ptr<FileRecord> selectedFile() const;
    // The selected files: the shown ones in display order, then the others from the store;
    // the primary file alone when that gives none.
    Records selectedFiles() const;

    // Search and navigation. Each returns at once and reloads the results in a task of its own.

    // How long the search field must be still before its text is parsed.
    static constexpr int searchDebounceMs = SearchController::searchDebounceMs;
    // The search field's text: shown at once, parsed into criteria and chips 0.2 s after the
    // last change. A non-blank text on the dashboard or a tool page moves to All Files.
    void updateSearch(const QString &text);
    // Drops the chip's criterion and rewrites the search text from what is left.
    void removeChip(const FilterChip &chip);
    // Empties the search text, the criteria and the chips.
    void clearFilters();
    // Shows a category; a parsed type that contradicts a specific category is dropped.
    void selectCategory(FileCategory category);
    // Shows a tool page; the duplicates page scans again every time.
    void selectTool(SidebarTool tool);
    // Restricts the results to the root's files.
    void selectRoot(const FolderRoot &root);
    // Shows the recent files and then selects the file.
    void showRecent(const QUuid &selecting);
    void setSort(SortOption option);
    // The title above the results: the tool, the download host, the root or the category.
    QString resultTitle() const;

    // Per-file actions, on the selection. Failures become the error or status text.

    void openSelected();
    // Quick Look: one selected file pages through every shown file, several through the
    // selection only.
    void previewSelected();
    void revealSelected();
    void copySelectedPath();
    // Copies the primary image's recognised text (recognising it first when there is none
    // stored) and makes the image findable by it.
    QCoro::Task<> copyTextFromSelectedImage();
    // The file's thumbnail at `size` points; none for a file that lives only in the cloud.
    QCoro::Task<std::optional<QImage>> thumbnail(std::shared_ptr<FileRecord> file, QSizeF size);

    // Move to the Trash with undo.

    // Moves the selected files to the Trash in a task of its own; nothing without a selection.
    void requestTrashSelected();
    // Moves each file that is still the indexed one to the Trash, removes the moved ones from
    // the lists, the index and the store, and shows the notice.
    QCoro::Task<> moveToTrash(QList<QUuid> fileIDs);
    // Puts the files of the last move back and rescans.
    QCoro::Task<> undoTrash();
    // How long trashed files play their drop before they leave the lists: shorter when the
    // desktop asks for reduced motion.
    std::chrono::milliseconds trashDropDuration() const;
    static constexpr std::chrono::milliseconds reducedTrashDropDuration = TrashController::reducedTrashDropDuration;

    // Folder maintenance.

    // Asks for the root's folder again and rescans it; returns at once.
    void reconnect(std::shared_ptr<FolderRoot> root);
    // Forgets the root, its memberships and the files that only it held; files on disk stay.
    QCoro::Task<> remove(std::shared_ptr<FolderRoot> root);
    // Rescans every root, then reloads.
    QCoro::Task<> refresh();
    // Empties the thumbnails, the full-text index and the recognised text, then rescans every
    // root to rebuild the index.
    QCoro::Task<> clearCaches();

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

    static constexpr qint64 previewsPerCategory = 4;
    static constexpr qint64 recentPreviewLimit = 24;
    static constexpr qint64 recentDownloadLimit = 8;
    static constexpr qint64 progressReloadIntervalMs = 2000;
    // How long data read from the store stands for a library that saw no write since, at most:
    // the recent window and the clean-up cards' ages move with the clock.
    static constexpr qint64 dataStampLifetimeMs = 60'000;
    // How long the folders must be quiet before their changes are applied.
    static constexpr int changeDebounceMs = 1000;


    // Shows the records of `fileIDs` in `sort` order, with nothing selected; leaves the list as
    // it was on a store failure.
    void showFileList(const QList<QUuid> &fileIDs, SortOption sort);
    // Points the folder watcher at the roots that are available or being scanned.
    void updateWatcher();
    // The root's folder is gone: it needs reconnecting, its scan's access ends and its files
    // stay, unavailable; the error text says so. Store errors go to the caller.
    QCoro::Task<> loseFolder(std::shared_ptr<FolderRoot> root);
    // Turns the queued paths into removals and rescans.
    QCoro::Task<> applyPendingChanges();
    // Forgets every record at or under the paths: lists, selection, index, store.
    QCoro::Task<> applyRemovals(const QSet<QString> &paths);
    // isIndexing from the roots' states; the progress text goes once no root is scanning.
    void updateIndexingState();
    // Shows the roots the store holds. They are read again only when a root was written since
    // they were last read, as a scan's batches ask for them one after the other. Throws a store
    // failure.
    void showStoredRoots();
    // The same; a store failure becomes the error message, and the answer is false.
    bool showStoredRootsOrSay();
    // The stored root with this id, or none: taken from the roots shown while they are what the
    // store holds. Throws a store failure.
    std::shared_ptr<FolderRoot> storedRoot(const QUuid &id);
    // Whether m_roots is the store's list, read with no root written since.
    bool rootsCurrent() const;

    // Work on every file of a large root (its removal, or its files marked unavailable) runs in
    // portions of a few milliseconds, each saved on its own. Meanwhile the store is never shown
    // half changed: reloads, scan batches and change handling wait until no such job runs, and
    // a reload already under way is overtaken. A root being removed takes no new scan, batch or
    // reconnection, and a second removal of it is refused.
    class StoreJob
    {
    public:
        explicit StoreJob(LibraryViewModel &model);
        ~StoreJob();
        StoreJob(const StoreJob &) = delete;
        StoreJob &operator=(const StoreJob &) = delete;

    private:
        QPointer<LibraryViewModel> m_model;
    };
    // Resumes once no store job runs; the model may be gone by then.
    QCoro::Task<> storeJobsEnded();
    // Marks every record of the root unavailable, in portions. Store errors go to the caller.
    QCoro::Task<> markUnavailableInPortions(QUuid rootID);
    // Deletes the root's memberships and the records they leave in no root, in portions, then
    // the root; returns the ids of the deleted records. Store errors go to the caller.
    QCoro::Task<QList<QUuid>> removeRootInPortions(std::shared_ptr<FolderRoot> root);
    // How often a waiting operation looks whether the store jobs ended.
    static constexpr std::chrono::milliseconds storeJobPoll{10};
    // "Scanning · 12 files found".
    static QString progressText(qint64 count);

    // What shown data was read from: the store's change count and the time it was read.
    struct DataStamp
    {
        quint64 version = 0;
        QDateTime readAt;
    };
    // The same for the result list, with the criteria it was made for.
    struct ResultStamp
    {
        quint64 version = 0;
        QDateTime readAt;
        FileCategory category = FileCategory::home;
        std::optional<QUuid> rootID;
        ParsedQuery query;
        SortOption sort = SortOption::modifiedDescending;

        // Whether `later` asks for the list this one was made for, from the same data.
        bool sameList(const ResultStamp &later) const
        {
            return version == later.version && readAt <= later.readAt
                && readAt.msecsTo(later.readAt) < dataStampLifetimeMs && category == later.category
                && rootID == later.rootID && query == later.query && sort == later.sort;
        }
    };
    // Whether data read at `stamp` is still what the store holds at `now`.
    bool isCurrent(const std::optional<DataStamp> &stamp, const QDateTime &now) const;
    // The statistics and the shelf and recent previews, each read in a turn of the event loop of
    // its own and shown together; false when a newer reload overtook it. Throws a store failure.
    QCoro::Task<bool> reloadSections(QDateTime now, QDateTime cutoff);
    // The download groups, the recent downloads and a refresh of the clean-up cards. Throws a
    // store failure.
    void reloadSlowSections(const QDateTime &now);
    // Shows the list of a page that needs no query (the dashboard and the tool pages, empty or
    // with their own files) and returns true; false on the pages a query fills. Throws a store
    // failure.
    bool listWithoutQuery();
    // The result list of a category, a folder or a search, with the selection kept to it.
    QCoro::Task<> reloadList(QDateTime now, QDateTime cutoff);
    // Drops from the selection the files that `files` no longer lists; the primary file becomes
    // another selected one, or none.
    void pruneSelection();
    // Refreshes the clean-up cards, and again as long as reloads asked for it meanwhile.
    QCoro::Task<> refreshCleanupCardsUntilCurrent();
    // The list of the current criteria restricted to the records that have a membership in the
    // root, in their order, up to the result limit. Throws a store failure.
    Records filter(FileCategory category, const std::optional<QList<QUuid>> &rankedIDs, const QDateTime &cutoff,
                   const QUuid &rootID) const;

protected:
    std::unique_ptr<FileRepository> m_repository;
    const std::unique_ptr<FolderAccessService> m_access;
    const std::unique_ptr<FileIndexer> m_indexer;
    const std::unique_ptr<ThumbnailService> m_thumbnails;
    const std::unique_ptr<OCRService> m_ocr;
    const std::unique_ptr<DuplicateScanner> m_duplicateScanner;
    const std::unique_ptr<PreviewCoordinator> m_preview;
    ModelContainer *m_container = nullptr;
    QSet<QUuid> m_duplicateFileIDs;
    QDateTime m_lastProgressReload;
    // A scanning root's running index write, with the documents it writes: they are freed beside
    // the GUI thread once the write is over.
    struct PendingIndexWrite
    {
        QCoro::Task<> write;
        QList<SearchIndexService::Document> documents;
    };
    // Lets go of a write that is over; its documents are set aside.
    void letGoOf(PendingIndexWrite &&done);
    // What the scan handlers are done with, kept until the queues and tasks that shared it have
    // let go too, then freed beside the GUI thread a bundle at a time: handing each batch's lists
    // to a thread on their own costs about as much as freeing them here.
    struct SpentLists
    {
        QList<QList<IndexedFile>> files;
        QList<QList<SearchIndexService::Document>> documents;
    };
    SpentLists m_spent;
    static constexpr qsizetype spentBundleLists = 16;
    // Hands the lists set aside to a thread once there are `fromLists` of them. Called before a
    // batch's handler sets anything aside: the lists of the batches before are no longer shared.
    void releaseSpent(qsizetype fromLists = spentBundleLists);
    std::map<QUuid, PendingIndexWrite> m_pendingIndexWrites; // each scanning root's running index write
    std::unique_ptr<CleanupCardReader> m_cleanupReader;      // over the store file, once a refresh needs it
    std::optional<QCoro::Task<>> m_cleanupRefresh;           // the refresh rounds a reload started
    bool m_cleanupRefreshAgain = false;                      // a reload came during the current round
    std::unique_ptr<LibraryChangeCounter> m_changes;         // the main context's writes to the library
    std::unique_ptr<LibraryChangeCounter> m_rootChanges;     // the main context's writes to the roots
    quint64 m_reloadCount = 0;                               // reloads started; the last one is current
    bool m_fullReloadDue = false;  // a reload with the slow sections was overtaken before its end
    int m_storeJobs = 0;           // store jobs running (see StoreJob)
    QSet<QUuid> m_removingRootIDs; // roots whose removal runs
    std::optional<DataStamp> m_sectionsStamp;
    std::optional<DataStamp> m_slowSectionsStamp;
    std::optional<ResultStamp> m_resultStamp;
    Records m_listed; // the result list the last query made
    const std::unique_ptr<FolderWatcher> m_watcher;
    QStringList m_watchedPaths;
    QStringList m_pendingChangedPaths;
    std::optional<std::stop_source> m_changeDebounceTask; // the pending change debounce

    // What the services above and the operations use of the desktop.
    LibraryEnvironment m_environment;
    FileActions &m_fileActions;
    TextClipboard &m_clipboard;
    SoundSink &m_sound;
    Clock &m_clock;

    // The parts the operations above forward to.
    std::unique_ptr<SelectionModel> m_selection;
    std::unique_ptr<SearchController> m_search;
    std::unique_ptr<LibraryNavigation> m_navigation;
    std::unique_ptr<TrashController> m_trash;

private:
    // The full-text hits for `keywords` (joined by spaces), best first: those of a lookup made
    // ahead for the same keywords with no index write begun since, else a new search.
    QCoro::Task<QList<SearchIndexService::Hit>> fullTextHits(QString keywords)
    {
        return m_search->fullTextHits(std::move(keywords));
    }
    // Counts a write to the shared full-text index; called right before the write is queued.
    static void noteIndexWrite() { SearchController::noteIndexWrite(); }

};
