#pragma once

#include "app/LibraryEnvironment.h"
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
class LibraryViewModel : public QObject
{
    Q_OBJECT

public:
    using Records = FileRepository::Records;

    // One file of the last move to the Trash, kept for undo.
    struct TrashedFile
    {
        QString originalPath; // the file's normalizedPath when it was trashed
        QUrl trashedURL;      // where it lies in the Trash

        bool operator==(const TrashedFile &) const = default;
    };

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

    // Observed state.

    const QList<std::shared_ptr<FolderRoot>> &roots() const { return m_roots; }
    const Records &files() const { return m_files; }
    FileCategory selectedCategory() const { return m_selectedCategory; }
    std::optional<SidebarTool> selectedTool() const { return m_selectedTool; }
    std::optional<QUuid> selectedRootID() const { return m_selectedRootID; }
    std::optional<QUuid> selectedFileID() const { return m_selectedFileID; }
    const QSet<QUuid> &selectedFileIDs() const { return m_selectedFileIDs; }
    bool isSelectionMode() const { return m_isSelectionMode; }
    const QString &searchText() const { return m_searchText; }
    const ParsedQuery &parsedQuery() const { return m_parsedQuery; }
    const QList<FilterChip> &chips() const { return m_chips; }
    ViewMode viewMode() const { return m_viewMode; }
    SortOption sortOption() const { return m_sortOption; }
    bool showInspector() const { return m_showInspector; }
    bool isIndexing() const { return m_isIndexing; }
    qint64 indexingCount() const { return m_indexingCount; }
    const std::optional<QString> &indexingMessage() const { return m_indexingMessage; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    bool showWelcome() const { return m_showWelcome; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const QMap<FileCategory, qint64> &categoryCounts() const { return m_categoryCounts; }
    qint64 totalByteSize() const { return m_totalByteSize; }
    const QMap<FileCategory, qint64> &categoryBytes() const { return m_categoryBytes; }
    const QMap<FileCategory, Records> &shelfPreviews() const { return m_shelfPreviews; }
    const Records &recentPreviews() const { return m_recentPreviews; }
    const Records &recentDownloads() const { return m_recentDownloads; }
    const QList<FileRepository::DownloadAgentGroup> &downloadApps() const { return m_downloadApps; }
    const QList<CleanupCard> &cleanupCards() const { return m_cleanupCards; }
    const QList<DuplicateGroup> &duplicateGroups() const { return m_duplicateGroups; }
    bool isScanningDuplicates() const { return m_isScanningDuplicates; }
    const QList<FileRepository::DownloadSourceGroup> &downloadSources() const { return m_downloadSources; }
    const std::optional<QString> &selectedSourceHost() const { return m_selectedSourceHost; }
    const QSet<QUuid> &trashingFileIDs() const { return m_trashingFileIDs; }
    const std::optional<TrashToast> &trashToast() const { return m_trashToast; }
    bool ocrBusy() const { return m_ocrBusy; }
    const std::optional<QString> &ocrPreviewText() const { return m_ocrPreviewText; }

    // How long a status message stays; tests shorten it.
    static constexpr std::chrono::milliseconds statusMessageDuration{4000};
    void setStatusMessageDuration(std::chrono::milliseconds duration) { m_statusMessageDuration = duration; }

    // Written by the views: the toolbar, menus and settings (mode, inspector), the alert
    // (clears the error) and the trash notice (clears itself).
    void setViewMode(ViewMode mode);
    void setShowInspector(bool show);
    void setErrorMessage(const std::optional<QString> &message);
    void setTrashToast(const std::optional<TrashToast> &toast);

    // Unobserved: the uptime of the last click on a file, and whether the pointer is over the
    // details pane (written by the inspector).
    double lastFileClickAt() const { return m_lastFileClickAt; }
    bool pointerInDetails() const { return m_pointerInDetails; }
    void setPointerInDetails(bool inside) { m_pointerInDetails = inside; }

    // The owned preview driver, for the views that show Quick Look.
    PreviewCoordinator &preview() const { return *m_preview; }
    // The shelves and the clipboard history, when they exist.
    ShelfControl *shelf() const { return m_environment.shelf; }
    ClipboardHistoryControl *clipboardHistory() const { return m_environment.clipboardHistory; }
    // The app's time, for the views that time input or notices.
    Clock &clock() const { return m_clock; }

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
    static constexpr int searchDebounceMs = 200;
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
    // The files of the last move that removed anything, for undo.
    const QList<TrashedFile> &lastTrashed() const { return m_lastTrashed; }
    bool canUndoTrash() const { return !m_lastTrashed.isEmpty(); }
    // How long trashed files play their drop before they leave the lists: shorter when the
    // desktop asks for reduced motion.
    std::chrono::milliseconds trashDropDuration() const;
    static constexpr std::chrono::milliseconds reducedTrashDropDuration{150};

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

Q_SIGNALS:
    void rootsChanged();
    void filesChanged();
    void selectedCategoryChanged();
    void selectedToolChanged();
    void selectedRootIDChanged();
    void selectedFileIDChanged();
    void selectedFileIDsChanged();
    void isSelectionModeChanged();
    void searchTextChanged();
    void parsedQueryChanged();
    void chipsChanged();
    void viewModeChanged();
    void sortOptionChanged();
    void showInspectorChanged();
    void isIndexingChanged();
    void indexingCountChanged();
    void indexingMessageChanged();
    void statusMessageChanged();
    void showWelcomeChanged();
    void errorMessageChanged();
    void categoryCountsChanged();
    void totalByteSizeChanged();
    void categoryBytesChanged();
    void shelfPreviewsChanged();
    void recentPreviewsChanged();
    void recentDownloadsChanged();
    void downloadAppsChanged();
    void cleanupCardsChanged();
    void duplicateGroupsChanged();
    void isScanningDuplicatesChanged();
    void downloadSourcesChanged();
    void selectedSourceHostChanged();
    void trashingFileIDsChanged();
    void trashToastChanged();
    void lastTrashedChanged();
    void ocrBusyChanged();
    void ocrPreviewTextChanged();

    // Groups: the primary file, the selected set or selection mode; the category, tool, root
    // or download host; scanning state and progress; the dashboard's and tool pages' data.
    void selectionChanged();
    void navigationChanged();
    void indexingChanged();
    void dashboardDataChanged();

protected:
    // Setters of the observed state, for the model's operations.
    void setRoots(const QList<std::shared_ptr<FolderRoot>> &value)
    {
        m_rootsRead.reset();
        assign(m_roots, value, &LibraryViewModel::rootsChanged);
    }
    void setFiles(const Records &value)
    {
        if (m_files == value)
            return;
        Records replaced = std::exchange(m_files, value);
        Q_EMIT filesChanged();
        letGo(std::move(replaced));
    }
    // Lets go of a list that was shown: freeing a long one record by record would hold up the
    // GUI thread, so it goes beside it.
    static void letGo(Records &&records)
    {
        if (records.size() >= releaseBesideFrom && records.isDetached())
            BackgroundRelease::release(std::move(records));
    }
    void setSelectedCategory(FileCategory value)
    {
        assign(m_selectedCategory, value, &LibraryViewModel::selectedCategoryChanged, navigationGroup);
    }
    void setSelectedTool(const std::optional<SidebarTool> &value)
    {
        assign(m_selectedTool, value, &LibraryViewModel::selectedToolChanged, navigationGroup);
    }
    void setSelectedRootID(const std::optional<QUuid> &value)
    {
        assign(m_selectedRootID, value, &LibraryViewModel::selectedRootIDChanged, navigationGroup);
    }
    void setSelectedFileID(const std::optional<QUuid> &value)
    {
        assign(m_selectedFileID, value, &LibraryViewModel::selectedFileIDChanged, selectionGroup);
    }
    void setSelectedFileIDs(const QSet<QUuid> &value)
    {
        assign(m_selectedFileIDs, value, &LibraryViewModel::selectedFileIDsChanged, selectionGroup);
    }
    void setIsSelectionMode(bool value)
    {
        assign(m_isSelectionMode, value, &LibraryViewModel::isSelectionModeChanged, selectionGroup);
    }
    void setSearchText(const QString &value) { assign(m_searchText, value, &LibraryViewModel::searchTextChanged); }
    void setParsedQuery(const ParsedQuery &value)
    {
        assign(m_parsedQuery, value, &LibraryViewModel::parsedQueryChanged);
    }
    void setChips(const QList<FilterChip> &value) { assign(m_chips, value, &LibraryViewModel::chipsChanged); }
    void setSortOption(SortOption value) { assign(m_sortOption, value, &LibraryViewModel::sortOptionChanged); }
    void setIsIndexing(bool value) { assign(m_isIndexing, value, &LibraryViewModel::isIndexingChanged, indexingGroup); }
    void setIndexingCount(qint64 value)
    {
        assign(m_indexingCount, value, &LibraryViewModel::indexingCountChanged, indexingGroup);
    }
    void setIndexingMessage(const std::optional<QString> &value)
    {
        assign(m_indexingMessage, value, &LibraryViewModel::indexingMessageChanged, indexingGroup);
    }
    // A notice of an action's outcome: it goes by itself after the status message duration, or
    // at once when the window moves to another page. Set again, it gets its full time again.
    void setStatusMessage(const std::optional<QString> &value);
    // A notice of work under way, which stays until the work or a page change takes it away.
    void setLastingStatusMessage(const QString &value);
    void setShowWelcome(bool value) { assign(m_showWelcome, value, &LibraryViewModel::showWelcomeChanged); }
    void setCategoryCounts(const QMap<FileCategory, qint64> &value)
    {
        assign(m_categoryCounts, value, &LibraryViewModel::categoryCountsChanged, dashboardGroup);
    }
    void setTotalByteSize(qint64 value)
    {
        assign(m_totalByteSize, value, &LibraryViewModel::totalByteSizeChanged, dashboardGroup);
    }
    void setCategoryBytes(const QMap<FileCategory, qint64> &value)
    {
        assign(m_categoryBytes, value, &LibraryViewModel::categoryBytesChanged, dashboardGroup);
    }
    void setShelfPreviews(const QMap<FileCategory, Records> &value)
    {
        assign(m_shelfPreviews, value, &LibraryViewModel::shelfPreviewsChanged, dashboardGroup);
    }
    void setRecentPreviews(const Records &value)
    {
        assign(m_recentPreviews, value, &LibraryViewModel::recentPreviewsChanged, dashboardGroup);
    }
    void setRecentDownloads(const Records &value)
    {
        assign(m_recentDownloads, value, &LibraryViewModel::recentDownloadsChanged, dashboardGroup);
    }
    void setDownloadApps(const QList<FileRepository::DownloadAgentGroup> &value)
    {
        assign(m_downloadApps, value, &LibraryViewModel::downloadAppsChanged, dashboardGroup);
    }
    void setCleanupCards(const QList<CleanupCard> &value)
    {
        // The cards replaced may list most of the library's files: they go beside the GUI thread.
        QList<CleanupCard> replaced = m_cleanupCards;
        assign(m_cleanupCards, value, &LibraryViewModel::cleanupCardsChanged, dashboardGroup);
        if (replaced.isDetached())
            BackgroundRelease::release(std::move(replaced));
    }
    void setDuplicateGroups(const QList<DuplicateGroup> &value)
    {
        assign(m_duplicateGroups, value, &LibraryViewModel::duplicateGroupsChanged, dashboardGroup);
    }
    void setIsScanningDuplicates(bool value)
    {
        assign(m_isScanningDuplicates, value, &LibraryViewModel::isScanningDuplicatesChanged, dashboardGroup);
    }
    void setDownloadSources(const QList<FileRepository::DownloadSourceGroup> &value)
    {
        assign(m_downloadSources, value, &LibraryViewModel::downloadSourcesChanged, dashboardGroup);
    }
    void setSelectedSourceHost(const std::optional<QString> &value)
    {
        assign(m_selectedSourceHost, value, &LibraryViewModel::selectedSourceHostChanged, navigationGroup);
    }
    void setTrashingFileIDs(const QSet<QUuid> &value)
    {
        assign(m_trashingFileIDs, value, &LibraryViewModel::trashingFileIDsChanged);
    }
    void setLastTrashed(const QList<TrashedFile> &value)
    {
        assign(m_lastTrashed, value, &LibraryViewModel::lastTrashedChanged);
    }
    void setOcrBusy(bool value) { assign(m_ocrBusy, value, &LibraryViewModel::ocrBusyChanged); }
    void setOcrPreviewText(const std::optional<QString> &value)
    {
        assign(m_ocrPreviewText, value, &LibraryViewModel::ocrPreviewTextChanged);
    }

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
    static constexpr int rankedHitLimit = 400;
    static constexpr qint64 progressReloadIntervalMs = 2000;
    // Lists of at least this many records are freed beside the GUI thread.
    static constexpr qsizetype releaseBesideFrom = 1000;
    // How long data read from the store stands for a library that saw no write since, at most:
    // the recent window and the clean-up cards' ages move with the clock.
    static constexpr qint64 dataStampLifetimeMs = 60'000;
    // How long the folders must be quiet before their changes are applied.
    static constexpr int changeDebounceMs = 1000;

    // Holds back the group signals until the outermost batch of an operation ends, so that each
    // group changes once per operation; the per-value signals still fire at once.
    class ChangeBatch
    {
    public:
        explicit ChangeBatch(LibraryViewModel &model) : m_model(model) { ++m_model.m_batchDepth; }
        ~ChangeBatch()
        {
            if (--m_model.m_batchDepth == 0)
                m_model.flushGroups();
        }
        ChangeBatch(const ChangeBatch &) = delete;
        ChangeBatch &operator=(const ChangeBatch &) = delete;

    private:
        LibraryViewModel &m_model;
    };

private:
    enum Group : unsigned {
        noGroup = 0,
        selectionGroup = 1,
        navigationGroup = 2,
        indexingGroup = 4,
        dashboardGroup = 8
    };

    template <typename T>
    void assign(T &field, const T &value, void (LibraryViewModel::*changed)(), Group group = noGroup)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
        if (group == noGroup)
            return;
        m_dirtyGroups |= group;
        if (m_batchDepth == 0)
            flushGroups();
    }
    void flushGroups();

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

    // The stored state, in this order.
    QList<std::shared_ptr<FolderRoot>> m_roots;
    Records m_files;
    FileCategory m_selectedCategory = FileCategory::home;
    std::optional<SidebarTool> m_selectedTool;
    std::optional<QUuid> m_selectedRootID;
    std::optional<QUuid> m_selectedFileID;
    QSet<QUuid> m_selectedFileIDs;
    bool m_isSelectionMode = false;
    QString m_searchText;
    ParsedQuery m_parsedQuery;
    QList<FilterChip> m_chips;
    ViewMode m_viewMode = ViewMode::grid;
    SortOption m_sortOption = SortOption::modifiedDescending;
    bool m_showInspector = true;
    bool m_isIndexing = false;
    qint64 m_indexingCount = 0;
    std::optional<QString> m_indexingMessage;
    std::optional<QString> m_statusMessage;
    bool m_showWelcome = false;
    std::optional<QString> m_errorMessage;
    QMap<FileCategory, qint64> m_categoryCounts;
    qint64 m_totalByteSize = 0;
    QMap<FileCategory, qint64> m_categoryBytes;
    QMap<FileCategory, Records> m_shelfPreviews;
    Records m_recentPreviews;
    Records m_recentDownloads;
    QList<FileRepository::DownloadAgentGroup> m_downloadApps;
    QList<CleanupCard> m_cleanupCards;
    QList<DuplicateGroup> m_duplicateGroups;
    bool m_isScanningDuplicates = false;
    QList<FileRepository::DownloadSourceGroup> m_downloadSources;
    std::optional<QString> m_selectedSourceHost;
    QSet<QUuid> m_trashingFileIDs;
    std::optional<TrashToast> m_trashToast;
    bool m_ocrBusy = false;
    std::optional<QString> m_ocrPreviewText;

protected:
    std::unique_ptr<FileRepository> m_repository;
    const std::unique_ptr<FolderAccessService> m_access;
    const std::unique_ptr<FileIndexer> m_indexer;
    const std::unique_ptr<ThumbnailService> m_thumbnails;
    const std::unique_ptr<OCRService> m_ocr;
    const std::unique_ptr<DuplicateScanner> m_duplicateScanner;
    const std::unique_ptr<PreviewCoordinator> m_preview;
    std::optional<std::stop_source> m_searchTask; // the pending debounced search
    // Full-text hits looked up ahead of the reload that needs them.
    struct FullTextLookup
    {
        const SearchIndexService *index = nullptr;
        QString keywords;        // joined by spaces, as the reload joins them
        quint64 indexWrites = 0; // index writes begun before it was asked for
        QFuture<QList<SearchIndexService::Hit>> hits;
    };
    std::optional<FullTextLookup> m_lookup;
    QString m_nextLookup; // asked for while m_lookup ran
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
    std::optional<quint64> m_rootsRead;                      // m_rootChanges' version when m_roots was read
    quint64 m_reloadCount = 0;                               // reloads started; the last one is current
    bool m_fullReloadDue = false;  // a reload with the slow sections was overtaken before its end
    int m_storeJobs = 0;           // store jobs running (see StoreJob)
    QSet<QUuid> m_removingRootIDs; // roots whose removal runs
    std::optional<DataStamp> m_sectionsStamp;
    std::optional<DataStamp> m_slowSectionsStamp;
    std::optional<ResultStamp> m_resultStamp;
    Records m_listed; // the result list the last query made
    std::optional<QUuid> m_selectionAnchorID;
    QList<TrashedFile> m_lastTrashed;
    const std::unique_ptr<FolderWatcher> m_watcher;
    QStringList m_watchedPaths;
    QStringList m_pendingChangedPaths;
    std::optional<std::stop_source> m_changeDebounceTask; // the pending change debounce
    double m_lastFileClickAt = 0;
    bool m_pointerInDetails = false;

    // What the services above and the operations use of the desktop.
    LibraryEnvironment m_environment;
    const std::unique_ptr<FileActions> m_ownFileActions; // the desktop's, when the environment brings none
    FileActions &m_fileActions;
    const std::unique_ptr<TextClipboard> m_ownClipboard; // the same
    TextClipboard &m_clipboard;
    const std::unique_ptr<SoundSink> m_ownSound; // the same
    SoundSink &m_sound;
    const std::unique_ptr<Clock> m_ownClock; // when the environment brings none
    Clock &m_clock;

private:
    // The search: parses the text and reloads; drops a parse still waiting for its debounce.
    QCoro::Task<> runSearch(QString text);
    // Starts looking the text's keywords up in the full-text index while the search field waits
    // for its debounce, so that the debounced reload finds the hits ready. One lookup runs at a
    // time; the last text asked for meanwhile follows it.
    void lookUpAhead(const QString &text);
    static constexpr qsizetype lookAheadMaxLength = 1000;
    void lookUpKeywords(const QString &keywords);
    // The full-text hits for `keywords` (joined by spaces), best first: those of a lookup made
    // ahead for the same keywords with no index write begun since, else a new search.
    QCoro::Task<QList<SearchIndexService::Hit>> fullTextHits(QString keywords);
    // Counts a write to the shared full-text index; called right before the write is queued, so
    // a lookup asked for before it is known to miss it. Shared by every model, as the index is.
    static void noteIndexWrite();
    static quint64 indexWritesBegun();
    void cancelPendingSearch();
    // The search text that stands for the query's type, sizes and keywords (dates are left out).
    static QString rebuildSearchText(const ParsedQuery &query);
    // Starts a reload of everything shown, in a task that nothing waits for.
    void startReload();
    // Plays the drop of the trashed records, then takes them out of every list and the selection.
    QCoro::Task<> animateOut(Records records);

    int m_batchDepth = 0;
    unsigned m_dirtyGroups = noGroup;
    // The status message's time-out, and whether the operation whose group signals are held back
    // set a status message (which then outlives the page change of that same operation).
    QTimer *m_statusTimer = nullptr;
    std::chrono::milliseconds m_statusMessageDuration = statusMessageDuration;
    bool m_statusSetInBatch = false;
};
