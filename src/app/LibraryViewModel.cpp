#include "app/LibraryViewModel.h"

#include "app/CleanupCardReader.h"
#include "app/FileActions.h"
#include "app/LibraryChangeCounter.h"
#include "app/SystemFileActions.h"
#include "app/SystemTextClipboard.h"
#include "app/TextClipboard.h"
#include "platform/core/SystemClock.h"
#include "domain/ByteCountFormat.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/FileIndexer.h"
#include "library/scan/FolderAccessError.h"
#include "library/scan/FolderAccessService.h"
#include "library/scan/FolderChangePlanner.h"
#include "library/scan/FolderWatcher.h"
#include "library/scan/SkipRules.h"
#include "library/search/SearchIndexService.h"
#include "library/tools/CleanupAnalyzer.h"
#include "library/tools/DuplicateScanner.h"
#include "platform/core/AppError.h"
#include "platform/core/CallStack.h"
#include "platform/core/FileTimes.h"
#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "platform/desktop/FolderChooser.h"
#include "platform/desktop/SoundSink.h"
#include "platform/desktop/SoundSinkLinux.h"
#include "platform/fs/BookmarkError.h"
#include "preview/OCRService.h"
#include "preview/PreviewCoordinator.h"
#include "preview/ThumbnailService.h"
#include "store/ModelContainer.h"
#include "store/ModelContext.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace {

// From this many files on, a reload's passes over the library run in turns of the event loop of
// their own; below it they take a few milliseconds together and run in one.
constexpr qint64 sliceAboveFiles = 20'000;

std::unique_ptr<ThumbnailService> makeThumbnails(const ThumbnailService::Generator &generator)
{
    return generator ? std::make_unique<ThumbnailService>(generator) : std::make_unique<ThumbnailService>();
}

} // namespace

LibraryViewModel::LibraryViewModel(LibraryEnvironment environment, QObject *parent)
    : QObject(parent),
      m_access(environment.folderChooser ? std::make_unique<FolderAccessService>(*environment.folderChooser)
                                         : std::make_unique<FolderAccessService>()),
      m_indexer(std::make_unique<FileIndexer>()), m_thumbnails(makeThumbnails(environment.thumbnailGenerator)),
      m_ocr(std::make_unique<OCRService>()), m_duplicateScanner(std::make_unique<DuplicateScanner>()),
      m_preview(std::make_unique<PreviewCoordinator>(environment.previewPanel)),
      m_lastProgressReload(FileTimes::distantPast()),
      m_watcher(std::make_unique<FolderWatcher>()), m_environment(environment),
      m_ownFileActions(environment.fileActions ? nullptr : std::make_unique<SystemFileActions>()),
      m_fileActions(environment.fileActions ? *environment.fileActions : *m_ownFileActions),
      m_ownClipboard(environment.clipboard ? nullptr : std::make_unique<SystemTextClipboard>()),
      m_clipboard(environment.clipboard ? *environment.clipboard : *m_ownClipboard),
      m_ownSound(environment.sound ? nullptr : std::make_unique<SoundSinkLinux>()),
      m_sound(environment.sound ? *environment.sound : *m_ownSound),
      m_ownClock(environment.clock ? nullptr : std::make_unique<SystemClock>()),
      m_clock(environment.clock ? *environment.clock : *m_ownClock)
{
    m_statusTimer = new QTimer(this);
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setTimerType(Qt::PreciseTimer);
    connect(m_statusTimer, &QTimer::timeout, this, [this] {
        assign(m_statusMessage, std::optional<QString>(), &LibraryViewModel::statusMessageChanged);
    });
}

LibraryViewModel::~LibraryViewModel() = default;

// Start-up.

void LibraryViewModel::attach(ModelContainer &container)
{
    m_container = &container;
    m_repository = std::make_unique<FileRepository>(container);
    m_changes = std::make_unique<LibraryChangeCounter>(container.mainContext());
    m_rootChanges = std::make_unique<LibraryChangeCounter>(container.mainContext(),
                                                           QList<const ModelSchema *>{&FolderRoot::modelSchema()});
    m_rootsRead.reset();
    m_sectionsStamp.reset();
    m_slowSectionsStamp.reset();
    m_resultStamp.reset();
}

QCoro::Task<> LibraryViewModel::restoreFolders()
{
    if (!m_repository)
        co_return;
    QPointer<LibraryViewModel> self(this);
    bool hasRoots = false;
    try {
        hasRoots = !m_repository->allRoots().isEmpty();
    } catch (const std::exception &error) {
        setErrorMessage(AppError::textOf(error));
        co_return;
    }
    // The library as the store holds it is shown first, and the roots with it: the window's
    // first frame past the splash shows the library as it was at the last quit, and the
    // rescans update it from there.
    if (hasRoots) {
        co_await reloadResults(true);
        if (!self || !m_repository)
            co_return;
    }
    {
        ChangeBatch batch(*this);
        if (!showStoredRootsOrSay())
            co_return;
        setShowWelcome(m_roots.isEmpty());
    }
    const QList<std::shared_ptr<FolderRoot>> roots = m_roots;
    // The scans write: they start once the store's pages are checked (beside the GUI thread,
    // from the opening on). A damaged store is left as it is, with the warning of a store that
    // could not be opened: shown, never scanned or watched.
    bool sound = true;
    if (!roots.isEmpty()) {
        co_await m_repository->storeChecked();
        if (!self || !m_repository)
            co_return;
        sound = !m_repository->storeDamaged();
    }
    for (const auto &root : roots) {
        if (!sound)
            break;
        co_await startAccessAndScan(root, false);
        if (!self)
            co_return;
    }
    co_await reloadResults(true);
    if (!self)
        co_return;
    if (sound)
        updateWatcher();
    else
        setErrorMessage(LibraryContainer::startupWarning());
}

void LibraryViewModel::presentFolderPicker(bool suggestDownloads)
{
    [](QPointer<LibraryViewModel> self, bool suggest) -> QCoro::Task<> {
        try {
            const ResolvedFolder folder = co_await self->m_access->pickFolder(suggest);
            if (self)
                co_await self->addFolder(folder);
        } catch (const FolderAccessError &error) {
            if (self && error.kind() != FolderAccessError::Kind::cancelled)
                self->setErrorMessage(AppError::textOf(error));
        } catch (const std::exception &error) {
            if (self)
                self->setErrorMessage(AppError::textOf(error));
        }
    }(QPointer<LibraryViewModel>(this), suggestDownloads);
}

QCoro::Task<> LibraryViewModel::addFolder(const ResolvedFolder &folder)
{
    if (!m_repository)
        co_return;
    auto root =
        std::make_shared<FolderRoot>(folder.bookmarkData, folder.displayName, folder.url.path(), AccessState::scanning);
    m_repository->insertRoot(root);
    {
        ChangeBatch batch(*this);
        showStoredRoots();
        setShowWelcome(false);
    }
    QPointer<LibraryViewModel> self(this);
    co_await startAccessAndScan(root, false);
    if (!self)
        co_return;
    co_await reloadResults(true);
    if (self)
        updateWatcher();
}

QCoro::Task<> LibraryViewModel::startAccessAndScan(std::shared_ptr<FolderRoot> root, bool isRefresh)
{
    Q_UNUSED(isRefresh)
    if (!root || m_removingRootIDs.contains(root->id()))
        co_return;
    QPointer<LibraryViewModel> self(this);
    co_await storeJobsEnded();
    if (!self || m_removingRootIDs.contains(root->id()))
        co_return;
    const QUuid rootID = root->id();
    FolderAccessService::Access access;
    std::optional<QString> failure;
    try {
        access = m_access->startAccess(rootID, root->bookmarkData());
        if (access.refreshedBookmark) {
            root->setBookmarkData(*access.refreshedBookmark);
            root->setLastKnownPath(access.url.path());
        }
        root->setAccessState(AccessState::scanning);
        root->setLastScanError(std::nullopt);
        if (m_repository)
            m_repository->save();
        {
            ChangeBatch batch(*this);
            setIsIndexing(true);
            setIndexingMessage(progressText(m_indexingCount));
        }
        root->setLastScanGeneration(root->lastScanGeneration() + 1);
        if (m_repository)
            m_repository->save();
    } catch (const std::exception &error) {
        failure = AppError::textOf(error);
    }
    if (failure) {
        const QString message = *failure;
        root->setAccessState(AccessState::needsReconnect);
        root->setLastScanError(message);
        if (m_repository) {
            // The root's state is saved first, so that its files are read beside the GUI thread
            // (the store holds no pending work); a failure here is ignored.
            try {
                m_repository->save();
            } catch (const std::exception &) { }
            try {
                co_await markUnavailableInPortions(rootID);
            } catch (const std::exception &) { }
            if (!self)
                co_return;
            try {
                if (m_repository)
                    m_repository->save();
            } catch (const std::exception &) { }
        }
        // No scan runs for this root: its access is closed and the scanning state is taken
        // from the roots again, so it never stays on without a scan.
        m_access->stopAccess(rootID);
        ChangeBatch batch(*this);
        if (m_repository)
            showStoredRootsOrSay(); // the message below says what matters
        updateIndexingState();
        setErrorMessage(message);
        co_return;
    }
    // The root shows as being scanned.
    showStoredRootsOrSay();
    m_indexer->scan(
        rootID, access.url, root->lastScanGeneration(),
        [self](IndexBatch batch) -> QCoro::Task<> {
            if (self)
                co_await self->handle(std::move(batch));
        },
        m_repository->storedFileLookup(rootID));
}

QCoro::Task<> LibraryViewModel::handle(IndexBatch batch)
{
    // A root being removed takes no more of its scan's batches; other roots' batches wait for
    // the store jobs that run.
    if (!m_repository || m_removingRootIDs.contains(batch.rootID))
        co_return;
    QPointer<LibraryViewModel> self(this);
    if (m_storeJobs > 0) {
        co_await storeJobsEnded();
        if (!self || !m_repository || m_removingRootIDs.contains(batch.rootID))
            co_return;
    }
    releaseSpent();
    // A batch of a removed root, or of a scan that a newer one replaced, is dropped: storing it
    // would leave records behind that no root holds, or count files twice.
    std::shared_ptr<FolderRoot> root;
    try {
        root = storedRoot(batch.rootID);
    } catch (const std::exception &error) {
        setErrorMessage(AppError::textOf(error));
        co_return;
    }
    // So is a batch of a root whose folder went away while it was scanned: its scan was stopped,
    // and a batch still on its way would only show progress again.
    if (!root || root->lastScanGeneration() != batch.generation
        || root->accessState() == AccessState::needsReconnect) {
        if (!root && batch.isComplete) {
            ChangeBatch changes(*this);
            showStoredRootsOrSay();
            updateIndexingState();
        }
        co_return;
    }

    QList<FileRepository::Searchable> written;
    try {
        written = m_repository->upsertSearchable(batch);
    } catch (const std::exception &error) {
        setErrorMessage(AppError::textOf(error));
        co_return;
    }
    m_spent.files.append(std::move(batch.files));
    {
        ChangeBatch changes(*this);
        setIndexingCount(std::max(m_indexingCount, batch.totalSeen));
        setIndexingMessage(progressText(m_indexingCount));
    }
    // The index write of a batch runs on the index's thread while the scan walks and stores the
    // next batch. The index runs its work one piece at a time in the order it was asked for, so a
    // root's writes stay in order without waiting for each other: the batch's write is queued at
    // once, behind the one before it, and the index never idles while the handler is away. Then
    // the handler waits for the write before, so that at most two of a root's writes are queued;
    // the complete batch waits for all of them before it settles the root.
    std::optional<PendingIndexWrite> write;
    SearchIndexService *index = m_environment.searchIndex;
    if (index && !written.isEmpty()) {
        QList<SearchIndexService::Document> documents;
        documents.reserve(written.size());
        for (FileRepository::Searchable &file : written)
            documents.append({file.id, std::move(file.path), std::move(file.displayName), std::move(file.ocrText),
                              std::move(file.downloadSource)});
        noteIndexWrite();
        // The write gets a copy of the list: the model keeps its own hold, so that the list is
        // freed beside the GUI thread once the write is over, not where the write lets go.
        QCoro::Task<> task = index->upsertBatch(documents);
        write = PendingIndexWrite{std::move(task), std::move(documents)};
    }
    if (auto earlier = m_pendingIndexWrites.extract(batch.rootID)) {
        PendingIndexWrite pending = std::move(earlier.mapped());
        co_await std::move(pending.write);
        // A model destroyed meanwhile leaves the documents to this frame.
        if (!self)
            co_return;
        letGoOf(std::move(pending));
    }
    if (write) {
        if (batch.isComplete) {
            co_await std::move(write->write);
            if (!self)
                co_return;
            letGoOf(std::move(*write));
        } else {
            m_pendingIndexWrites.insert_or_assign(batch.rootID, std::move(*write));
        }
    }

    if (batch.isComplete) {
        try {
            root = storedRoot(batch.rootID);
            if (root && batch.errorMessage) {
                root->setAccessState(AccessState::error);
                root->setLastScanError(batch.errorMessage);
                m_repository->save();
            } else if (root && !QFileInfo(root->lastKnownPath()).isDir()) {
                // The folder went away during the scan (unmounted or removed), so the walk
                // missed files that still exist: nothing is reconciled.
                co_await loseFolder(root);
                if (!self || !m_repository)
                    co_return;
            } else if (root) {
                const QList<QUuid> deleted = co_await m_repository->reconcileAside(batch.rootID, batch.generation);
                if (!self || !m_repository)
                    co_return;
                if (index && !deleted.isEmpty()) {
                    noteIndexWrite();
                    co_await index->remove(deleted);
                    if (!self || !m_repository)
                        co_return;
                }
                // Reconciling a large root takes a while: settling it and the reload that
                // follows come in a turn of their own.
                if (m_categoryCounts.value(FileCategory::all) >= sliceAboveFiles) {
                    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                    if (!self || !m_repository)
                        co_return;
                }
                // The root may have gone, or started another scan, meanwhile.
                root = storedRoot(batch.rootID);
                if (root && root->lastScanGeneration() == batch.generation) {
                    root->setAccessState(AccessState::available);
                    root->setLastCompletedScanAt(QDateTime::currentDateTimeUtc());
                    root->setLastScanError(std::nullopt);
                    m_repository->save();
                }
            }
        } catch (const std::exception &error) {
            setErrorMessage(AppError::textOf(error));
            co_return;
        }
        if (!m_repository)
            co_return;
        if (!showStoredRootsOrSay())
            co_return;
        updateWatcher();
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (batch.isComplete || m_lastProgressReload.msecsTo(now) >= progressReloadIntervalMs) {
        m_lastProgressReload = now;
        // In a large library the batch's store write and the reload's list query each take a
        // good part of the budget of a turn: the reload starts in a turn of its own.
        if (!batch.isComplete && m_categoryCounts.value(FileCategory::all) >= sliceAboveFiles) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!self || !m_repository)
                co_return;
        }
        co_await reloadResults(batch.isComplete);
    }
    if (!self || !m_repository)
        co_return;
    if (batch.isComplete) {
        // The scanning state ends once the reload shows what the scan stored: the reload runs
        // over several turns of the event loop.
        ChangeBatch changes(*this);
        updateIndexingState();
    }
    showStoredRootsOrSay();
    // Nothing is left for a later batch to take along.
    if (batch.isComplete)
        releaseSpent(1);
}

QCoro::Task<> LibraryViewModel::loseFolder(std::shared_ptr<FolderRoot> root)
{
    // As when a folder cannot be opened, the root needs reconnecting and its files stay,
    // unavailable; its changes are no longer followed, so the files are not taken for deleted.
    const QUuid rootID = root->id();
    const QString message =
        BookmarkError(BookmarkError::Kind::notFound, PathRules::lastComponent(root->lastKnownPath())).message();
    root->setAccessState(AccessState::needsReconnect);
    root->setLastScanError(message);
    m_repository->save();
    QPointer<LibraryViewModel> self(this);
    co_await markUnavailableInPortions(rootID);
    if (!self || !m_repository)
        co_return;
    m_repository->save();
    m_access->stopAccess(rootID);
    setErrorMessage(message);
}

void LibraryViewModel::letGoOf(PendingIndexWrite &&done)
{
    // The write's task frame holds the documents too, until the handler that it resumed returns
    // to it: the model's hold goes with a later batch's bundle.
    {
        const QCoro::Task<> write = std::move(done.write);
    }
    m_spent.documents.append(std::move(done.documents));
}

void LibraryViewModel::releaseSpent(qsizetype fromLists)
{
    const qsizetype lists = m_spent.files.size() + m_spent.documents.size();
    if (lists > 0 && lists >= fromLists)
        BackgroundRelease::release(std::exchange(m_spent, {}));
}

bool LibraryViewModel::showStoredRootsOrSay()
{
    try {
        showStoredRoots();
        return true;
    } catch (const std::exception &error) {
        setErrorMessage(AppError::textOf(error));
        return false;
    }
}

void LibraryViewModel::showStoredRoots()
{
    if (rootsCurrent())
        return;
    const quint64 version = m_rootChanges ? m_rootChanges->version() : 0;
    const QList<std::shared_ptr<FolderRoot>> roots = m_repository->allRoots();
    // The store hands out the same root objects each time, changed in place: the same roots,
    // written since they were read, show their new state all the same.
    if (roots == m_roots)
        Q_EMIT rootsChanged();
    else
        setRoots(roots);
    // Unless a listener of the change set other roots meanwhile.
    if (m_rootChanges && m_roots == roots)
        m_rootsRead = version;
}

bool LibraryViewModel::rootsCurrent() const
{
    return m_rootChanges && m_rootsRead == m_rootChanges->version();
}

std::shared_ptr<FolderRoot> LibraryViewModel::storedRoot(const QUuid &id)
{
    if (!rootsCurrent())
        return m_repository->root(id);
    const auto found =
        std::find_if(m_roots.cbegin(), m_roots.cend(), [&id](const auto &root) { return root->id() == id; });
    return found == m_roots.cend() ? nullptr : *found;
}

// Change watching.

void LibraryViewModel::updateWatcher()
{
    QStringList paths;
    for (const auto &root : m_roots) {
        const AccessState state = root->accessState();
        if (state == AccessState::available || state == AccessState::scanning)
            paths.append(root->lastKnownPath());
    }
    paths.sort();
    if (paths == m_watchedPaths)
        return;
    m_watchedPaths = paths;
    if (m_changeDebounceTask)
        m_changeDebounceTask->request_stop();
    m_changeDebounceTask.reset();
    m_pendingChangedPaths.clear();
    if (paths.isEmpty()) {
        m_watcher->stop();
        return;
    }
    QPointer<LibraryViewModel> self(this);
    m_watcher->watch(
        paths,
        [self](const QStringList &changed) {
            if (self)
                self->receive(changed);
        },
        [self](const QString &folder) {
            if (self)
                self->receiveGone(folder);
        });
}

QCoro::Task<> LibraryViewModel::receiveGone(QString folder)
{
    if (!m_repository)
        co_return;
    QPointer<LibraryViewModel> self(this);
    const auto samePath = [&folder](QString path) {
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path == folder;
    };
    const QList<std::shared_ptr<FolderRoot>> roots = m_roots;
    bool changed = false;
    for (const auto &root : roots) {
        const AccessState state = root->accessState();
        if (!samePath(root->lastKnownPath()) || m_removingRootIDs.contains(root->id())
            || (state != AccessState::available && state != AccessState::scanning))
            continue;
        changed = true;
        if (QFileInfo(folder).isDir()) {
            // Another folder took its place at once (one moved or made there): that one is
            // scanned, and watched once the watcher is renewed below.
            co_await startAccessAndScan(root, true);
        } else {
            m_indexer->cancel(root->id());
            try {
                co_await loseFolder(root);
            } catch (const std::exception &error) {
                if (self)
                    setErrorMessage(AppError::textOf(error));
            }
        }
        if (!self || !m_repository)
            co_return;
    }
    if (!changed)
        co_return;
    {
        ChangeBatch batch(*this);
        showStoredRootsOrSay();
        updateIndexingState();
    }
    // The watch over the old folder is of no more use, even where the path is watched again.
    m_watcher->stop();
    m_watchedPaths.clear();
    updateWatcher();
    co_await reloadResults(true);
}

void LibraryViewModel::receive(const QStringList &changedPaths)
{
    m_pendingChangedPaths.append(changedPaths);
    if (m_changeDebounceTask)
        m_changeDebounceTask->request_stop();
    m_changeDebounceTask.emplace();
    // The timer belongs to the model, so it never fires for a model that is gone.
    QTimer::singleShot(changeDebounceMs, Qt::PreciseTimer, this, [this, stop = m_changeDebounceTask->get_token()] {
        if (!stop.stop_requested())
            applyPendingChanges();
    });
}

QCoro::Task<> LibraryViewModel::applyPendingChanges()
{
    if (m_storeJobs > 0) {
        QPointer<LibraryViewModel> self(this);
        co_await storeJobsEnded();
        if (!self)
            co_return;
    }
    const QStringList taken = std::exchange(m_pendingChangedPaths, {});
    if (taken.isEmpty())
        co_return;
    QHash<QUuid, QString> rootPaths;
    QStringList scanningPaths;
    for (const auto &root : m_roots) {
        const AccessState state = root->accessState();
        if (state == AccessState::available && !rootPaths.contains(root->id()))
            rootPaths.insert(root->id(), root->lastKnownPath());
        else if (state == AccessState::scanning)
            scanningPaths.append(root->lastKnownPath());
    }
    // Changes under a root that is being scanned wait for its scan to end, deletions included,
    // so that a file deleted during the scan still leaves the library.
    const auto underScan = [&scanningPaths](const QString &path) {
        return std::any_of(scanningPaths.cbegin(), scanningPaths.cend(),
                           [&path](const QString &rootPath) { return path.startsWith(rootPath + QLatin1Char('/')); });
    };
    QStringList now;
    QStringList later;
    for (const QString &path : taken)
        (underScan(path) ? later : now).append(path);

    const FolderChangePlan plan = FolderChangePlanner::plan(
        now, rootPaths, [](const QString &path) { return QFileInfo::exists(path); },
        [](const QString &path) { return SkipRules::pathContainsSkippedSegment(path); });
    QPointer<LibraryViewModel> self(this);
    if (!plan.removedPaths.isEmpty())
        co_await applyRemovals(plan.removedPaths);
    if (!self)
        co_return;

    if (!plan.rootsToRescan.isEmpty() && m_isIndexing) {
        for (const QString &path : now) {
            if (QFileInfo::exists(path))
                later.append(path);
        }
    } else if (!plan.rootsToRescan.isEmpty()) {
        const QList<std::shared_ptr<FolderRoot>> roots = m_roots;
        for (const auto &root : roots) {
            if (plan.rootsToRescan.contains(root->id()))
                co_await startAccessAndScan(root, true);
            if (!self)
                co_return;
        }
    }
    if (!later.isEmpty())
        receive(later);
}

QCoro::Task<> LibraryViewModel::applyRemovals(const QSet<QString> &paths)
{
    if (!m_repository)
        co_return;
    Records records;
    try {
        records = m_repository->filesAtPathsOrUnder(paths);
    } catch (const std::exception &error) {
        setErrorMessage(AppError::textOf(error));
        co_return;
    }
    if (records.isEmpty())
        co_return;
    QSet<QUuid> ids;
    for (const auto &record : records)
        ids.insert(record->id());
    const auto without = [&ids](Records list) {
        list.removeIf([&ids](const auto &record) { return ids.contains(record->id()); });
        return list;
    };
    {
        ChangeBatch batch(*this);
        setFiles(without(m_files));
        setRecentPreviews(without(m_recentPreviews));
        setRecentDownloads(without(m_recentDownloads));
        QMap<FileCategory, Records> previews = m_shelfPreviews;
        for (auto &list : previews)
            list = without(list);
        setShelfPreviews(previews);
        setSelectedFileIDs(QSet<QUuid>(m_selectedFileIDs).subtract(ids));
        if (m_selectedFileID && ids.contains(*m_selectedFileID)) {
            std::optional<QUuid> next;
            for (const auto &record : m_files) {
                if (m_selectedFileIDs.contains(record->id())) {
                    next = record->id();
                    break;
                }
            }
            setSelectedFileID(next);
        }
    }
    QPointer<LibraryViewModel> self(this);
    if (SearchIndexService *index = m_environment.searchIndex) {
        noteIndexWrite();
        co_await index->remove(QList<QUuid>(ids.cbegin(), ids.cend()));
    }
    if (!self || !m_repository)
        co_return;
    try {
        m_repository->deleteFiles(records);
    } catch (const std::exception &error) {
        setErrorMessage(AppError::textOf(error));
        co_return;
    }
    co_await reloadResults(true);
}

void LibraryViewModel::updateIndexingState()
{
    const bool scanning = std::any_of(m_roots.cbegin(), m_roots.cend(),
                                      [](const auto &root) { return root->accessState() == AccessState::scanning; });
    setIsIndexing(scanning);
    if (!scanning)
        setIndexingMessage(std::nullopt);
}

QString LibraryViewModel::progressText(qint64 count)
{
    return QStringLiteral("Scanning \u00B7 %1 files found").arg(count);
}

QCoro::Task<> LibraryViewModel::reloadResults(bool includeSlowSections)
{
    if (!m_repository)
        co_return;
    QPointer<LibraryViewModel> self(this);
    // A large root's store job shows nothing half done: the reload comes after it.
    co_await storeJobsEnded();
    if (!self || !m_repository)
        co_return;
    // The catalogue that the queries read is read beside the GUI thread when the library opens:
    // wait for it here instead of blocking in the first query.
    co_await m_repository->catalogReady();
    if (!self || !m_repository)
        co_return;
    // The page's list comes first, in this turn when it needs no full-text search; the
    // statistics and previews follow one a turn when the store changed, then the slow sections.
    // A reload that a newer one overtakes during a wait stops there: the newer one shows
    // everything from later data, and takes over the slow sections when this one was to do them.
    const quint64 reload = ++m_reloadCount;
    const bool full = includeSlowSections || m_fullReloadDue;
    m_fullReloadDue = full;
    const auto superseded = [&self, reload] { return !self || !self->m_repository || self->m_reloadCount != reload; };

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime cutoff = FileRepository::recentCutoff(now, Calendar::current());
    bool needsQuery = false;
    if (full || showsFileBrowser()) {
        ChangeBatch batch(*this);
        try {
            if (m_selectedSourceHost && m_selectedTool == SidebarTool::downloadedFrom) {
                // The host's files come from the download groups, read first.
                if (full && !isCurrent(m_slowSectionsStamp, now))
                    reloadSlowSections(now);
                Records hostFiles;
                for (const auto &group : m_downloadSources) {
                    if (group.host == *m_selectedSourceHost) {
                        hostFiles = m_repository->files(group.fileIDs, m_sortOption);
                        break;
                    }
                }
                setFiles(hostFiles);
            } else {
                needsQuery = !listWithoutQuery();
            }
        } catch (const std::exception &error) {
            setErrorMessage(AppError::textOf(error));
            co_return;
        }
    }
    if (needsQuery) {
        co_await reloadList(now, cutoff);
        if (superseded())
            co_return;
    }
    if (!isCurrent(m_sectionsStamp, now)) {
        bool done = false;
        try {
            done = co_await reloadSections(now, cutoff);
        } catch (const std::exception &error) {
            if (self)
                setErrorMessage(AppError::textOf(error));
            co_return;
        }
        if (!done || superseded())
            co_return;
    }
    if (full && !isCurrent(m_slowSectionsStamp, now)) {
        if (m_categoryCounts.value(FileCategory::all) >= sliceAboveFiles) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (superseded())
                co_return;
        }
        ChangeBatch batch(*this);
        try {
            reloadSlowSections(now);
        } catch (const std::exception &error) {
            setErrorMessage(AppError::textOf(error));
            co_return;
        }
    }
    m_fullReloadDue = false;
}

bool LibraryViewModel::listWithoutQuery()
{
    if (showsHomeDashboard() || m_selectedTool == SidebarTool::cleanup || m_selectedTool == SidebarTool::duplicates
        || showsDownloadedFrom()) {
        setFiles({});
        select(std::nullopt);
        return true;
    }
    if (m_selectedTool == SidebarTool::screenshots || m_selectedTool == SidebarTool::largeFiles) {
        // Only the records the page shows are built.
        setFiles(m_selectedTool == SidebarTool::screenshots
                     ? m_repository->screenshotFiles(m_sortOption)
                     : m_repository->filesOfAtLeast(CleanupAnalyzer::largeFileMinBytes, m_sortOption));
        return true;
    }
    return false;
}

QCoro::Task<> LibraryViewModel::reloadList(QDateTime now, QDateTime cutoff)
{
    // A category, a folder or a search. The full-text hits only order the list; the store
    // decides which records match. A list without keywords whose criteria and data are those
    // it was made from stands as it is.
    QPointer<LibraryViewModel> self(this);
    const quint64 reload = m_reloadCount;
    const auto stampNow = [this, &now] {
        return ResultStamp{m_changes ? m_changes->version() : 0,
                           now,
                           m_selectedCategory,
                           m_selectedRootID,
                           m_parsedQuery,
                           m_sortOption};
    };
    const bool listCurrent =
        m_parsedQuery.keywords.isEmpty() && m_resultStamp && m_resultStamp->sameList(stampNow()) && m_files == m_listed;
    std::optional<QList<QUuid>> rankedIDs;
    if (!listCurrent && !m_parsedQuery.keywords.isEmpty()) {
        if (m_environment.searchIndex) {
            const QList<SearchIndexService::Hit> hits =
                co_await fullTextHits(m_parsedQuery.keywords.join(QLatin1Char(' ')));
            // A newer reload searches for what the model shows now.
            if (!self || !m_repository || m_reloadCount != reload)
                co_return;
            if (!hits.isEmpty()) {
                QList<QUuid> ids;
                ids.reserve(hits.size());
                for (const auto &hit : hits)
                    ids.append(hit.fileID);
                rankedIDs = ids;
            }
        }
    }
    ChangeBatch batch(*this);
    try {
        if (!listCurrent) {
            const ResultStamp stamp = stampNow();
            const FileCategory category =
                m_selectedCategory == FileCategory::home ? FileCategory::all : m_selectedCategory;
            Records result;
            if (m_selectedRootID) {
                // The folder is restricted before the limit, so a folder lists its own files even
                // when the whole library holds more than the limit.
                result = filter(category, rankedIDs, cutoff, *m_selectedRootID);
            } else {
                result = m_repository->query(category, m_parsedQuery, m_sortOption, cutoff,
                                             FileRepository::defaultResultLimit, rankedIDs);
            }
            setFiles(result);
            letGo(std::exchange(m_listed, m_files));
            m_resultStamp = stamp;
        }

        pruneSelection();
    } catch (const std::exception &error) {
        setErrorMessage(AppError::textOf(error));
    }
}

void LibraryViewModel::pruneSelection()
{
    if (m_selectedFileIDs.isEmpty() && !m_selectedFileID)
        return;
    if (m_selectedFileIDs.size() > m_files.size()) {
        QSet<QUuid> visible;
        visible.reserve(m_files.size());
        for (const auto &record : m_files)
            visible.insert(record->id());
        if (!visible.contains(m_selectedFileIDs))
            setSelectedFileIDs(QSet<QUuid>(m_selectedFileIDs).intersect(visible));
        if (m_selectedFileID && !visible.contains(*m_selectedFileID)) {
            setSelectedFileID(m_selectedFileIDs.isEmpty() ? std::nullopt
                                                          : std::optional<QUuid>(*m_selectedFileIDs.cbegin()));
        }
        return;
    }
    // A selection smaller than the list is looked up in it instead of the other way round: no
    // set of the list's ids is built. The ids left go as QSet::intersect leaves them.
    QSet<QUuid> shown;
    bool primaryShown = false;
    for (const auto &record : std::as_const(m_files)) {
        const QUuid &id = record->id();
        if (m_selectedFileIDs.contains(id))
            shown.insert(id);
        if (m_selectedFileID == id)
            primaryShown = true;
    }
    if (shown.size() != m_selectedFileIDs.size()) {
        QSet<QUuid> kept = m_selectedFileIDs;
        for (const QUuid &id : std::as_const(m_selectedFileIDs)) {
            if (!shown.contains(id))
                kept.remove(id);
        }
        setSelectedFileIDs(kept);
    }
    if (m_selectedFileID && !primaryShown) {
        setSelectedFileID(m_selectedFileIDs.isEmpty() ? std::nullopt
                                                      : std::optional<QUuid>(*m_selectedFileIDs.cbegin()));
    }
}

QCoro::Task<bool> LibraryViewModel::reloadSections(QDateTime now, QDateTime cutoff)
{
    // Each section is one pass over the library, in a turn of its own in a large library; they
    // are shown together.
    QPointer<LibraryViewModel> self(this);
    const quint64 reload = m_reloadCount;
    const quint64 version = m_changes ? m_changes->version() : 0;
    const FileRepository::LibraryStats stats = m_repository->libraryStats(cutoff);
    const bool sliced = stats.counts.value(FileCategory::all) >= sliceAboveFiles;
    if (sliced) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || !m_repository || m_reloadCount != reload)
            co_return false;
    }
    const QMap<FileCategory, Records> shelf = m_repository->shelfPreviews(previewsPerCategory);
    if (sliced) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || !m_repository || m_reloadCount != reload)
            co_return false;
    }
    const Records recent = m_repository->recentFiles(recentPreviewLimit, cutoff);
    ChangeBatch batch(*this);
    setCategoryCounts(stats.counts);
    setTotalByteSize(stats.totalBytes);
    setCategoryBytes(stats.bytes);
    setShelfPreviews(shelf);
    setRecentPreviews(recent);
    // Sections read across a write are shown, and read again at the next reload.
    if (m_changes && m_changes->version() == version)
        m_sectionsStamp = DataStamp{version, now};
    co_return true;
}

void LibraryViewModel::reloadSlowSections(const QDateTime &now)
{
    const DataStamp stamp{m_changes ? m_changes->version() : 0, now};
    setDownloadSources(m_repository->downloadSourceGroups());
    setRecentDownloads(m_repository->recentDownloads(recentDownloadLimit));
    setDownloadApps(m_repository->downloadAgentGroups());
    // The cards follow when they are ready; the result list does not wait for them. Reloads
    // that come while cards are being worked out ask for one more round.
    if (m_cleanupRefresh && !m_cleanupRefresh->isReady())
        m_cleanupRefreshAgain = true;
    else
        m_cleanupRefresh = refreshCleanupCardsUntilCurrent();
    m_slowSectionsStamp = stamp;
}

bool LibraryViewModel::isCurrent(const std::optional<DataStamp> &stamp, const QDateTime &now) const
{
    return stamp && m_changes && stamp->version == m_changes->version()
        && stamp->readAt.msecsTo(now) < dataStampLifetimeMs && stamp->readAt <= now;
}

QCoro::Task<> LibraryViewModel::refreshCleanupCards()
{
    if (!m_repository)
        co_return;
    // Over a store file the cards are worked out beside the GUI thread, which would otherwise
    // build a record for every file of the library; a store in memory is read here.
    if (m_container && !m_container->isInMemory()) {
        if (!m_cleanupReader || m_cleanupReader->storePath() != m_container->path())
            m_cleanupReader = std::make_unique<CleanupCardReader>(m_container->path());
        QPointer<LibraryViewModel> self(this);
        const std::optional<QList<CleanupCard>> cards =
            co_await m_cleanupReader->cards(m_duplicateFileIDs, QDateTime::currentDateTimeUtc());
        if (!self)
            co_return;
        if (cards) {
            setCleanupCards(*cards);
            co_return;
        }
    }
    Records available;
    try {
        available = m_repository->allAvailableFiles();
    } catch (const std::exception &) {
        setCleanupCards({});
        co_return;
    }
    setCleanupCards(CleanupAnalyzer::cards(available, m_duplicateFileIDs, QDateTime::currentDateTimeUtc()));
}

QCoro::Task<> LibraryViewModel::refreshCleanupCardsUntilCurrent()
{
    QPointer<LibraryViewModel> self(this);
    do {
        m_cleanupRefreshAgain = false;
        co_await refreshCleanupCards();
    } while (self && m_cleanupRefreshAgain);
}

LibraryViewModel::Records LibraryViewModel::filter(FileCategory category, const std::optional<QList<QUuid>> &rankedIDs,
                                                   const QDateTime &cutoff, const QUuid &rootID) const
{
    // The repository restricts its pass to the folder's records and builds only those it lists.
    return m_repository->queryInRoot(rootID, category, m_parsedQuery, m_sortOption, cutoff,
                                     FileRepository::defaultResultLimit, rankedIDs);
}

// Dashboard and tool pages.

QList<CleanupCard> LibraryViewModel::homeCleanupPreviewCards(int limit) const
{
    QList<CleanupCard> chosen;
    if (limit <= 0)
        return chosen;
    QSet<CleanupCard::Kind> chosenKinds;
    constexpr CleanupCard::Kind priority[] = {CleanupCard::Kind::largeFiles, CleanupCard::Kind::forgottenDownloads,
                                              CleanupCard::Kind::oldScreenshots, CleanupCard::Kind::oldInstallers};
    for (const CleanupCard::Kind kind : priority) {
        if (chosen.size() >= limit)
            break;
        const auto card = std::find_if(m_cleanupCards.cbegin(), m_cleanupCards.cend(), [kind](const CleanupCard &c) {
            return c.id == kind && c.byteSize >= previewPriorityMinBytes;
        });
        if (card != m_cleanupCards.cend()) {
            chosen.append(*card);
            chosenKinds.insert(kind);
        }
    }
    if (chosen.size() < limit) {
        QList<CleanupCard> rest;
        for (const CleanupCard &card : m_cleanupCards) {
            if (!chosenKinds.contains(card.id) && card.byteSize >= previewOtherMinBytes)
                rest.append(card);
        }
        std::stable_sort(rest.begin(), rest.end(),
                         [](const CleanupCard &a, const CleanupCard &b) { return a.byteSize > b.byteSize; });
        for (const CleanupCard &card : rest) {
            if (chosen.size() >= limit)
                break;
            chosen.append(card);
            chosenKinds.insert(card.id);
        }
    }
    return chosen;
}

void LibraryViewModel::openCleanupCard(const CleanupCard &card)
{
    {
        ChangeBatch batch(*this);
        setSelectedTool(std::nullopt);
        setSelectedCategory(FileCategory::all);
        setSelectedRootID(std::nullopt);
        setSelectedSourceHost(std::nullopt);
    }
    showFileList(card.fileIDs, m_sortOption);
}

void LibraryViewModel::showDuplicateGroup(const DuplicateGroup &group)
{
    {
        ChangeBatch batch(*this);
        setSelectedTool(std::nullopt);
        setSelectedCategory(FileCategory::all);
    }
    showFileList(group.fileIDs, SortOption::sizeDescending);
}

void LibraryViewModel::showDownloadApp(const FileRepository::DownloadAgentGroup &group)
{
    {
        ChangeBatch batch(*this);
        select(std::nullopt);
        setSelectedTool(std::nullopt);
        setSelectedCategory(FileCategory::all);
        setSelectedRootID(std::nullopt);
        setSelectedSourceHost(std::nullopt);
    }
    showFileList(group.fileIDs, SortOption::modifiedDescending);
}

void LibraryViewModel::showFileList(const QList<QUuid> &fileIDs, SortOption sort)
{
    ChangeBatch batch(*this);
    if (!m_repository) {
        setFiles({});
    } else {
        try {
            setFiles(m_repository->files(fileIDs, sort));
        } catch (const std::exception &error) {
            setErrorMessage(AppError::textOf(error));
            return;
        }
    }
    select(std::nullopt);
}

void LibraryViewModel::selectSource(const QString &host)
{
    {
        ChangeBatch batch(*this);
        select(std::nullopt);
        setSelectedTool(SidebarTool::downloadedFrom);
        setSelectedSourceHost(host);
        setSelectedRootID(std::nullopt);
    }
    [](QPointer<LibraryViewModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->reloadResults(true);
    }(QPointer<LibraryViewModel>(this));
}

QCoro::Task<> LibraryViewModel::scanDuplicates()
{
    if (!m_repository)
        co_return;
    setIsScanningDuplicates(true);
    QPointer<LibraryViewModel> self(this);
    // A catalogue still being read after opening is awaited, not waited for.
    co_await m_repository->catalogReady();
    if (!self || !m_repository)
        co_return;
    QList<DuplicateScanner::Entry> entries;
    try {
        // Only records that share their size with another can be duplicates; the others are
        // neither built nor handed to the scanner.
        for (const FileRepository::DuplicateCandidate &candidate : m_repository->duplicateCandidates())
            entries.append({candidate.id, candidate.path, candidate.byteSize});
    } catch (const std::exception &error) {
        ChangeBatch batch(*this);
        setErrorMessage(AppError::textOf(error));
        setIsScanningDuplicates(false);
        co_return;
    }
    const QList<DuplicateGroup> groups = co_await m_duplicateScanner->findExactDuplicates(std::move(entries));
    if (!self)
        co_return;
    setDuplicateGroups(groups);
    m_duplicateFileIDs.clear();
    for (const DuplicateGroup &group : groups) {
        for (const QUuid &id : group.fileIDs)
            m_duplicateFileIDs.insert(id);
    }
    // The cards may be worked out beside the GUI thread: no change batch is held across the
    // wait, so what changes meanwhile (a selection, a page) is announced at once.
    co_await refreshCleanupCards();
    if (!self)
        co_return;
    setIsScanningDuplicates(false);
}

// Values the views write.

void LibraryViewModel::setViewMode(ViewMode mode)
{
    assign(m_viewMode, mode, &LibraryViewModel::viewModeChanged);
}

void LibraryViewModel::setShowInspector(bool show)
{
    assign(m_showInspector, show, &LibraryViewModel::showInspectorChanged);
}

void LibraryViewModel::setErrorMessage(const std::optional<QString> &message)
{
    assign(m_errorMessage, message, &LibraryViewModel::errorMessageChanged);
}

void LibraryViewModel::setTrashToast(const std::optional<TrashToast> &toast)
{
    assign(m_trashToast, toast, &LibraryViewModel::trashToastChanged);
}

void LibraryViewModel::setStatusMessage(const std::optional<QString> &value)
{
    if (m_batchDepth > 0)
        m_statusSetInBatch = true;
    if (value)
        m_statusTimer->start(m_statusMessageDuration);
    else
        m_statusTimer->stop();
    assign(m_statusMessage, value, &LibraryViewModel::statusMessageChanged);
}

void LibraryViewModel::setLastingStatusMessage(const QString &value)
{
    if (m_batchDepth > 0)
        m_statusSetInBatch = true;
    m_statusTimer->stop();
    assign(m_statusMessage, std::optional<QString>(value), &LibraryViewModel::statusMessageChanged);
}

void LibraryViewModel::flushGroups()
{
    const unsigned dirty = m_dirtyGroups;
    m_dirtyGroups = noGroup;
    // Another page: the notice of what was done on the last one goes, unless this very
    // operation set it.
    const bool keepStatus = std::exchange(m_statusSetInBatch, false);
    if ((dirty & navigationGroup) && !keepStatus)
        setStatusMessage(std::nullopt);
    if (dirty & selectionGroup)
        Q_EMIT selectionChanged();
    if (dirty & navigationGroup)
        Q_EMIT navigationChanged();
    if (dirty & indexingGroup)
        Q_EMIT indexingChanged();
    if (dirty & dashboardGroup)
        Q_EMIT dashboardDataChanged();
}

// Pages and summaries.

bool LibraryViewModel::showsHomeDashboard() const
{
    return !m_selectedTool && !m_selectedRootID && m_selectedCategory == FileCategory::home && m_parsedQuery.isEmpty()
        && m_searchText.trimmed().isEmpty();
}

bool LibraryViewModel::showsCleanup() const
{
    return m_selectedTool == SidebarTool::cleanup;
}

bool LibraryViewModel::showsDuplicates() const
{
    return m_selectedTool == SidebarTool::duplicates;
}

bool LibraryViewModel::showsDownloadedFrom() const
{
    return m_selectedTool == SidebarTool::downloadedFrom && !m_selectedSourceHost;
}

bool LibraryViewModel::showsFileBrowser() const
{
    return !showsHomeDashboard() && !showsCleanup() && !showsDuplicates() && !showsDownloadedFrom();
}

QString LibraryViewModel::librarySummary() const
{
    const qint64 count = m_categoryCounts.value(FileCategory::all, m_files.size());
    if (count == 0)
        return QStringLiteral("No files indexed yet");
    return QLocale().toString(count) + QStringLiteral(" files \u00B7 ") + ByteCountFormat::string(m_totalByteSize);
}

qint64 LibraryViewModel::count(FileCategory category) const
{
    return m_categoryCounts.value(category, 0);
}

// Selection.

void LibraryViewModel::click(const QUuid &fileID, Qt::KeyboardModifiers modifiers)
{
    m_lastFileClickAt = m_clock.uptime();
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (command || (m_isSelectionMode && !shift))
        toggleSelection(fileID);
    else if (shift)
        extendSelection(fileID);
    else
        select(fileID);
}

void LibraryViewModel::select(const std::optional<QUuid> &fileID)
{
    // A debug trace: the stack is only walked when the category's debug output is on.
    if (fileID)
        qCDebug(lcShelf, "selection set by: %s", qUtf8Printable(CallStack::describe(1, 4)));
    ChangeBatch batch(*this);
    setIsSelectionMode(false);
    setSelectedFileID(fileID);
    setSelectedFileIDs(fileID ? QSet<QUuid>{*fileID} : QSet<QUuid>{});
    m_selectionAnchorID = fileID;
    setOcrPreviewText(std::nullopt);
}

void LibraryViewModel::toggleSelection(const QUuid &fileID)
{
    ChangeBatch batch(*this);
    QSet<QUuid> ids = m_selectedFileIDs;
    std::optional<QUuid> primary = m_selectedFileID;
    if (ids.remove(fileID)) {
        if (primary == fileID) {
            primary.reset();
            for (const auto &file : std::as_const(m_files)) {
                if (ids.contains(file->id())) {
                    primary = file->id();
                    break;
                }
            }
        }
    } else {
        ids.insert(fileID);
        primary = fileID;
    }
    setSelectedFileID(primary);
    setSelectedFileIDs(ids);
    m_selectionAnchorID = fileID;
    setOcrPreviewText(std::nullopt);
    if (ids.isEmpty())
        setIsSelectionMode(false);
}

void LibraryViewModel::extendSelection(const QUuid &fileID)
{
    const std::optional<QUuid> anchor = m_selectionAnchorID ? m_selectionAnchorID : m_selectedFileID;
    if (!anchor) {
        select(fileID);
        return;
    }
    qsizetype anchorIndex = -1;
    qsizetype targetIndex = -1;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const QUuid id = m_files[i]->id();
        if (id == *anchor)
            anchorIndex = i;
        if (id == fileID)
            targetIndex = i;
    }
    if (anchorIndex < 0 || targetIndex < 0) {
        select(fileID);
        return;
    }
    ChangeBatch batch(*this);
    QSet<QUuid> range;
    for (qsizetype i = std::min(anchorIndex, targetIndex); i <= std::max(anchorIndex, targetIndex); ++i)
        range.insert(m_files[i]->id());
    setSelectedFileIDs(range);
    setSelectedFileID(fileID);
    setOcrPreviewText(std::nullopt);
}

void LibraryViewModel::setSelection(const QSet<QUuid> &fileIDs)
{
    m_lastFileClickAt = m_clock.uptime();
    if (!fileIDs.isEmpty()) {
        qCDebug(lcShelf, "selection set (%lld) by: %s", qlonglong(fileIDs.size()),
                qUtf8Printable(CallStack::describe(1, 4)));
    }
    if (fileIDs.size() <= 1) {
        select(fileIDs.isEmpty() ? std::nullopt : std::optional<QUuid>(*fileIDs.cbegin()));
        return;
    }
    ChangeBatch batch(*this);
    setSelectedFileIDs(fileIDs);
    if (!m_selectedFileID || !fileIDs.contains(*m_selectedFileID)) {
        std::optional<QUuid> primary;
        for (const auto &file : std::as_const(m_files)) {
            if (fileIDs.contains(file->id())) {
                primary = file->id();
                break;
            }
        }
        setSelectedFileID(primary);
    }
}

void LibraryViewModel::beginSelectionMode(const QUuid &fileID)
{
    m_lastFileClickAt = m_clock.uptime();
    ChangeBatch batch(*this);
    // Entering the mode drops the earlier selection; the pressed file joins it.
    QSet<QUuid> ids = m_isSelectionMode ? m_selectedFileIDs : QSet<QUuid>{};
    const bool adds = !ids.contains(fileID);
    ids.insert(fileID);
    setIsSelectionMode(true);
    setSelectedFileIDs(ids);
    if (adds) {
        setSelectedFileID(fileID);
        m_selectionAnchorID = fileID;
    }
    // A long press would also give haptic feedback; the desktop has none.
}

void LibraryViewModel::endSelectionMode()
{
    ChangeBatch batch(*this);
    setIsSelectionMode(false);
    select(m_selectedFileID);
}

void LibraryViewModel::selectAll()
{
    if (!showsFileBrowser() || m_files.isEmpty())
        return;
    ChangeBatch batch(*this);
    QSet<QUuid> ids;
    ids.reserve(m_files.size());
    for (const auto &file : std::as_const(m_files))
        ids.insert(file->id());
    setSelectedFileIDs(ids);
    if (!m_selectedFileID)
        setSelectedFileID(m_files.first()->id());
}

void LibraryViewModel::clickEnded(double uptime)
{
    if (m_selectedFileIDs.isEmpty() || m_isSelectionMode || m_pointerInDetails || !(uptime > m_lastFileClickAt))
        return;
    select(std::nullopt);
}

void LibraryViewModel::noteFileClick()
{
    m_lastFileClickAt = m_clock.uptime();
}

void LibraryViewModel::prepareContextAction(const QUuid &fileID)
{
    if (!isSelected(fileID))
        select(fileID);
}

std::shared_ptr<FileRecord> LibraryViewModel::selectedFile() const
{
    if (!m_selectedFileID)
        return nullptr;
    for (const auto &file : m_files) {
        if (file->id() == *m_selectedFileID)
            return file;
    }
    if (!m_repository)
        return nullptr;
    try {
        return m_repository->file(*m_selectedFileID);
    } catch (const std::exception &) {
        return nullptr;
    }
}

LibraryViewModel::Records LibraryViewModel::selectedFiles() const
{
    Records result;
    QSet<QUuid> shown;
    for (const auto &file : m_files) {
        if (m_selectedFileIDs.contains(file->id())) {
            result.append(file);
            shown.insert(file->id());
        }
    }
    if (m_repository) {
        for (const QUuid &id : m_selectedFileIDs) {
            if (shown.contains(id))
                continue;
            try {
                if (auto record = m_repository->file(id))
                    result.append(record);
            } catch (const std::exception &) { }
        }
    }
    if (result.isEmpty()) {
        if (auto primary = selectedFile())
            result.append(primary);
    }
    return result;
}
