#include "app/ScanCoordinator.h"

#include "app/LibraryChangeCounter.h"
#include "app/PortionSize.h"
#include "app/ReloadScheduler.h"
#include "app/StoreJobs.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/FileIndexer.h"
#include "library/scan/FolderAccessError.h"
#include "library/scan/FolderChangePlanner.h"
#include "library/scan/FolderWatcher.h"
#include "library/scan/SkipRules.h"
#include "platform/core/AppError.h"
#include "platform/core/BackgroundRelease.h"
#include "platform/core/ClockTimer.h"
#include "platform/core/PathRules.h"
#include "platform/fs/BookmarkError.h"
#include "store/ModelContainer.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <chrono>
#include <utility>

ScanCoordinator::ScanCoordinator(LibraryState &state, Clock &clock, Services services, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_services(services), m_hooks(std::move(hooks)),
      m_changeDebounce(new ClockTimer(clock, this))
{
    m_changeDebounce->setInterval(std::chrono::milliseconds(changeDebounceMs));
    // The timer belongs to the coordinator, so it never fires for one that is gone.
    connect(m_changeDebounce, &ClockTimer::timeout, this, [this] { applyPendingChanges(); });
}

ScanCoordinator::~ScanCoordinator() = default;

void ScanCoordinator::attach(ModelContainer &container, FileRepository &repository)
{
    m_repository = &repository;
    m_rootChanges = std::make_unique<LibraryChangeCounter>(container.mainContext(),
                                                           QList<const ModelSchema *>{&FolderRoot::modelSchema()});
    m_state.clearRootsRead();
}

// Start-up and new roots.

QCoro::Task<> ScanCoordinator::restoreFolders()
{
    if (!m_repository)
        co_return;
    QPointer<ScanCoordinator> self(this);
    bool hasRoots = false;
    try {
        hasRoots = !m_repository->allRoots().isEmpty();
    } catch (const std::exception &error) {
        m_state.setErrorMessage(AppError::textOf(error));
        co_return;
    }
    // The library as the store holds it is shown first, and the roots with it: the window's
    // first frame past the splash shows the library as it was at the last quit, and the
    // rescans update it from there.
    if (hasRoots) {
        co_await m_hooks.reload(true);
        if (!self || !m_repository)
            co_return;
    }
    {
        LibraryState::ChangeBatch batch(m_state);
        if (!showStoredRootsOrSay())
            co_return;
        m_state.setShowWelcome(m_state.roots().isEmpty());
    }
    const QList<std::shared_ptr<FolderRoot>> roots = m_state.roots();
    // The store's pages are checked beside the GUI thread from the opening on, and nothing is
    // written before the verdict: the scans walk meanwhile, their batches kept until then. A
    // damaged store is left as it is, with the warning of a store that could not be opened:
    // shown, never scanned or watched.
    bool sound = true;
    if (!roots.isEmpty() && !m_repository->storeChecked().isFinished()) {
        sound = co_await scanBesideStoreCheck(roots);
        if (!self || !m_repository)
            co_return;
    } else {
        sound = !m_repository->storeDamaged();
        for (const auto &root : roots) {
            if (!sound)
                break;
            co_await startAccessAndScan(root, false);
            if (!self)
                co_return;
        }
    }
    co_await m_hooks.reload(true);
    if (!self)
        co_return;
    if (sound)
        updateWatcher();
    else
        m_state.setErrorMessage(LibraryContainer::startupWarning());
}

QCoro::Task<bool> ScanCoordinator::scanBesideStoreCheck(QList<std::shared_ptr<FolderRoot>> roots)
{
    // What each root was before its scan, for a store found damaged: the roots stay as stored.
    struct Saved
    {
        std::shared_ptr<FolderRoot> root;
        QByteArray bookmarkData;
        QString lastKnownPath;
        AccessState accessState;
        std::optional<QString> lastScanError;
        qint64 lastScanGeneration;
    };
    QList<Saved> saved;
    for (const auto &root : roots)
        saved.append({root, root->bookmarkData(), root->lastKnownPath(), root->accessState(), root->lastScanError(),
                      root->lastScanGeneration()});
    QPointer<ScanCoordinator> self(this);
    m_held.hold();
    for (const auto &root : roots) {
        co_await startAccessAndScan(root, false);
        if (!self)
            co_return false;
    }
    // Awaited as a named future: temporaries inside a co_await expression are not safe with every
    // compiler this builds with.
    const QFuture<void> checked = m_repository->storeChecked();
    co_await checked;
    if (!self)
        co_return false;
    if (!m_repository) {
        m_held.drop();
        co_return false;
    }
    if (m_repository->storeDamaged()) {
        m_held.drop();
        for (const Saved &before : std::as_const(saved)) {
            const QUuid rootID = before.root->id();
            m_services.indexer.cancel(rootID);
            m_services.access.stopAccess(rootID);
            before.root->setBookmarkData(before.bookmarkData);
            before.root->setLastKnownPath(before.lastKnownPath);
            before.root->setAccessState(before.accessState);
            before.root->setLastScanError(before.lastScanError);
            before.root->setLastScanGeneration(before.lastScanGeneration);
        }
        LibraryState::ChangeBatch batch(m_state);
        showStoredRootsOrSay();
        updateIndexingState();
        co_return false;
    }
    // The roots' new scans are saved first, then the batches kept are taken in the order they
    // came; batches that come meanwhile are kept behind them.
    try {
        m_repository->save();
    } catch (const std::exception &error) {
        m_state.setErrorMessage(AppError::textOf(error));
    }
    bool first = true;
    while (std::optional<IndexBatch> batch = m_held.takeFirst()) {
        // In a large library each batch's store write takes a good part of a turn's budget: the
        // batches kept go in turns of their own, as they came.
        if (!std::exchange(first, false)
            && m_state.categoryCounts().value(FileCategory::all) >= ReloadScheduler::sliceAboveFiles) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!self)
                co_return false;
        }
        co_await take(std::move(*batch), QtFuture::makeReadyFuture());
        if (!self)
            co_return false;
    }
    m_held.release();
    co_return true;
}

void ScanCoordinator::presentFolderPicker(bool suggestDownloads)
{
    [](QPointer<ScanCoordinator> self, bool suggest) -> QCoro::Task<> {
        try {
            const ResolvedFolder folder = co_await self->m_services.access.pickFolder(suggest);
            if (self)
                co_await self->addFolder(folder);
        } catch (const FolderAccessError &error) {
            if (self && error.kind() != FolderAccessError::Kind::cancelled)
                self->m_state.setErrorMessage(AppError::textOf(error));
        } catch (const std::exception &error) {
            if (self)
                self->m_state.setErrorMessage(AppError::textOf(error));
        }
    }(QPointer<ScanCoordinator>(this), suggestDownloads);
}

QCoro::Task<> ScanCoordinator::addFolder(const ResolvedFolder &folder)
{
    if (!m_repository)
        co_return;
    auto root =
        std::make_shared<FolderRoot>(folder.bookmarkData, folder.displayName, folder.url.path(), AccessState::scanning);
    m_repository->insertRoot(root);
    {
        LibraryState::ChangeBatch batch(m_state);
        showStoredRoots();
        m_state.setShowWelcome(false);
    }
    QPointer<ScanCoordinator> self(this);
    co_await startAccessAndScan(root, false);
    if (!self)
        co_return;
    co_await m_hooks.reload(true);
    if (self)
        updateWatcher();
}

// Scanning.

QCoro::Task<> ScanCoordinator::startAccessAndScan(std::shared_ptr<FolderRoot> root, bool isRefresh)
{
    Q_UNUSED(isRefresh)
    if (!root || m_shutDown || m_removingRootIDs.contains(root->id()))
        co_return;
    QPointer<ScanCoordinator> self(this);
    co_await m_services.storeJobs.ended();
    if (!self || m_shutDown || m_removingRootIDs.contains(root->id()))
        co_return;
    const QUuid rootID = root->id();
    FolderAccessService::Access access;
    std::optional<QString> failure;
    try {
        access = openForScan(*root);
    } catch (const std::exception &error) {
        failure = AppError::textOf(error);
    }
    if (failure) {
        co_await failAccess(root, *failure);
        co_return;
    }
    // The root shows as being scanned.
    showStoredRootsOrSay();
    // What an earlier scan's batch threw is no concern of this one.
    m_failedTakes.erase(rootID);
    m_services.indexer.scan(
        rootID, access.url, root->lastScanGeneration(),
        [self](IndexBatch batch) -> QCoro::Task<> {
            if (self)
                co_await self->admit(std::move(batch));
        },
        m_repository->storedFileLookup(rootID));
}

void ScanCoordinator::startFolderScan(const std::shared_ptr<FolderRoot> &root, const FolderChangePlan::FolderScan &scan)
{
    if (!m_repository || m_shutDown || m_removingRootIDs.contains(root->id()))
        return;
    QList<FileIndexer::Folder> folders;
    for (const QString &tree : scan.trees)
        folders.append({tree, true});
    for (const QString &folder : scan.folders)
        folders.append({folder, false});
    // The root keeps its state and generation: its files stay as the last whole scan left them,
    // and the scan's last batch settles nothing (see handle()).
    m_folderScanRootIDs.insert(root->id());
    m_failedTakes.erase(root->id());
    QPointer<ScanCoordinator> self(this);
    m_services.indexer.scanFolders(
        root->id(), QUrl::fromLocalFile(root->lastKnownPath()), root->lastScanGeneration(), std::move(folders),
        [self](IndexBatch batch) -> QCoro::Task<> {
            if (self)
                co_await self->admit(std::move(batch));
        },
        m_repository->storedFileLookup(root->id()));
}

FolderAccessService::Access ScanCoordinator::openForScan(FolderRoot &root)
{
    m_folderScanRootIDs.remove(root.id());
    FolderAccessService::Access access = m_services.access.startAccess(root.id(), root.bookmarkData());
    if (access.refreshedBookmark) {
        root.setBookmarkData(*access.refreshedBookmark);
        root.setLastKnownPath(access.url.path());
    }
    root.setAccessState(AccessState::scanning);
    root.setLastScanError(std::nullopt);
    // Before the verdict on the store's pages the root's new scan is saved with the verdict.
    const bool writable = m_repository && m_repository->storeChecked().isFinished();
    if (writable)
        m_repository->save();
    {
        LibraryState::ChangeBatch batch(m_state);
        m_state.setIsIndexing(true);
        m_state.setIndexingMessage(progressText(m_state.indexingCount()));
    }
    root.setLastScanGeneration(root.lastScanGeneration() + 1);
    if (writable)
        m_repository->save();
    return access;
}

QCoro::Task<> ScanCoordinator::failAccess(std::shared_ptr<FolderRoot> root, QString message)
{
    const QUuid rootID = root->id();
    // Nothing is written before the verdict on the store's pages; a damaged store keeps the
    // root as it was.
    if (m_repository && !m_repository->storeChecked().isFinished()) {
        QPointer<ScanCoordinator> self(this);
        const QFuture<void> checked = m_repository->storeChecked();
        co_await checked;
        if (!self)
            co_return;
        if (m_repository && m_repository->storeDamaged()) {
            m_services.access.stopAccess(rootID);
            co_return;
        }
    }
    root->setAccessState(AccessState::needsReconnect);
    root->setLastScanError(message);
    if (m_repository) {
        // The root's state is saved first, so that its files are read beside the GUI thread
        // (the store holds no pending work); a failure here is ignored.
        try {
            m_repository->save();
        } catch (const std::exception &) { }
        QPointer<ScanCoordinator> self(this);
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
    m_services.access.stopAccess(rootID);
    LibraryState::ChangeBatch batch(m_state);
    if (m_repository)
        showStoredRootsOrSay(); // the message below says what matters
    updateIndexingState();
    m_state.setErrorMessage(message);
}

QCoro::Task<> ScanCoordinator::handle(IndexBatch batch)
{
    if (m_held.holding()) {
        co_await keepBack(std::move(batch));
        co_return;
    }
    // Awaited as a named future: temporaries inside a co_await expression are not safe with every
    // compiler this builds with.
    auto thrown = std::make_shared<std::exception_ptr>();
    const QFuture<void> done = begin(std::move(batch), thrown);
    co_await done;
    if (*thrown)
        std::rethrow_exception(*thrown);
}

QCoro::Task<> ScanCoordinator::admit(IndexBatch batch)
{
    if (m_held.holding()) {
        co_await keepBack(std::move(batch));
        co_return;
    }
    const QUuid rootID = batch.rootID;
    begin(std::move(batch));
    // The scan walks on while the batches before are stored, as far as the bound. A batch that
    // could not be taken in ends the scan, as a handler that throws does.
    QPointer<ScanCoordinator> self(this);
    while (self) {
        if (const auto failed = self->m_failedTakes.find(rootID); failed != self->m_failedTakes.end()) {
            const std::exception_ptr error = failed->second;
            self->m_failedTakes.erase(failed);
            std::rethrow_exception(error);
        }
        const QFuture<void> oldest = self->oldestTakingIn(rootID, storesAhead);
        if (oldest.isFinished())
            co_return;
        co_await oldest;
    }
}

QCoro::Task<> ScanCoordinator::keepBack(IndexBatch batch)
{
    // The files found show as found while they wait for the store: the count is of what the
    // walks found, and they go on meanwhile.
    if (!batch.errorMessage && batch.totalSeen > m_state.indexingCount()) {
        LibraryState::ChangeBatch changes(m_state);
        m_state.setIndexingCount(batch.totalSeen);
        m_state.setIndexingMessage(progressText(batch.totalSeen));
    }
    if (m_held.keep(std::move(batch)))
        co_return;
    QFuture<void> released = m_held.released();
    co_await released;
}

QFuture<void> ScanCoordinator::oldestTakingIn(const QUuid &rootID, qsizetype beyond)
{
    const auto found = m_takingIn.find(rootID);
    if (found == m_takingIn.end())
        return QtFuture::makeReadyFuture();
    std::deque<QFuture<void>> &chain = found->second;
    while (!chain.empty() && chain.front().isFinished())
        chain.pop_front();
    if (chain.empty()) {
        m_takingIn.erase(found);
        return QtFuture::makeReadyFuture();
    }
    return qsizetype(chain.size()) >= beyond ? chain.front() : QtFuture::makeReadyFuture();
}

QFuture<void> ScanCoordinator::begin(IndexBatch batch, std::shared_ptr<std::exception_ptr> thrown)
{
    std::deque<QFuture<void>> &chain = m_takingIn[batch.rootID];
    const QFuture<void> previous = chain.empty() ? QtFuture::makeReadyFuture() : chain.back();
    // Finishes when the batch's handling ends, whatever becomes of the coordinator.
    struct Done
    {
        QPromise<void> promise;
        Done() { promise.start(); }
        ~Done() { promise.finish(); }
    };
    auto done = std::make_shared<Done>();
    const QFuture<void> future = done->promise.future();
    chain.push_back(future);
    // Runs on by itself: the chain's futures say where it is. What it throws goes to `thrown`,
    // or else to the root's scan.
    [](QPointer<ScanCoordinator> self, IndexBatch batch, QFuture<void> previous, std::shared_ptr<Done> done,
       std::shared_ptr<std::exception_ptr> thrown) -> QCoro::Task<> {
        const QUuid rootID = batch.rootID;
        try {
            if (self)
                co_await self->take(std::move(batch), std::move(previous));
        } catch (...) {
            if (thrown)
                *thrown = std::current_exception();
            else if (self)
                self->m_failedTakes.insert_or_assign(rootID, std::current_exception());
        }
    }(QPointer<ScanCoordinator>(this), std::move(batch), previous, std::move(done), std::move(thrown));
    return future;
}

QCoro::Task<> ScanCoordinator::take(IndexBatch batch, QFuture<void> previous)
{
    // A root being removed takes no more of its scan's batches, nor does a coordinator shut
    // down; other roots' batches wait for the store jobs that run.
    QPointer<ScanCoordinator> self(this);
    const auto gone = [&self, &batch] {
        return !self || !self->m_repository || self->m_shutDown || self->m_removingRootIDs.contains(batch.rootID);
    };
    if (gone())
        co_return;
    if (m_services.storeJobs.running() > 0) {
        co_await m_services.storeJobs.ended();
        if (gone())
            co_return;
    }
    // The store writes the batches in the order they are handed to it, so a batch goes to it
    // while the one before is being written; only a batch that the main context would write
    // itself, taking along its pending work, waits for the one before to be taken in first.
    if (!previous.isFinished() && m_repository->container().mainContext().hasChanges()) {
        co_await previous;
        if (gone())
            co_return;
    }
    releaseSpent();
    if (!takesBatch(batch))
        co_return;
    std::optional<PendingIndexWrite> write;
    if (!co_await storeBatch(batch, write))
        co_return;
    // What follows the store goes in the batches' order: their index writes, the root's
    // settling after the last one, the progress.
    if (!previous.isFinished()) {
        co_await previous;
        if (!self)
            co_return;
    }
    if (!co_await awaitIndexWrites(batch.rootID, batch.isComplete, std::move(write)))
        co_return;
    // The last batch of a scan of some folders leaves the root as it is: the records it did not
    // see lie in other folders.
    const bool ofSomeFolders = m_folderScanRootIDs.contains(batch.rootID);
    if (batch.isComplete && ofSomeFolders)
        m_folderScanRootIDs.remove(batch.rootID);
    else if (batch.isComplete && !co_await settleRoot(batch))
        co_return;

    if (m_hooks.progressReloadDue(batch.isComplete)) {
        // In a large library the batch's store write and the reload's list query each take a
        // good part of the budget of a turn: the reload starts in a turn of its own.
        if (!batch.isComplete
            && m_state.categoryCounts().value(FileCategory::all) >= ReloadScheduler::sliceAboveFiles) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!self || !m_repository)
                co_return;
        }
        co_await m_hooks.reload(batch.isComplete);
    }
    if (!self || !m_repository)
        co_return;
    if (batch.isComplete) {
        // The scanning state ends once the reload shows what the scan stored: the reload runs
        // over several turns of the event loop.
        LibraryState::ChangeBatch changes(m_state);
        updateIndexingState();
    }
    showStoredRootsOrSay();
    // Nothing is left for a later batch to take along.
    if (batch.isComplete) {
        releaseSpent(1);
        closeStoreWriterWhenIdle();
    }
}

void ScanCoordinator::closeStoreWriterWhenIdle()
{
    if (m_repository && m_storing.empty() && m_folderScanRootIDs.isEmpty() && !m_state.isIndexing())
        m_repository->releaseAside();
}

QFuture<void> ScanCoordinator::storing(const QUuid &rootID) const
{
    for (const auto &[key, store] : m_storing) {
        if (store.first == rootID && !store.second.isFinished())
            return store.second;
    }
    return QtFuture::makeReadyFuture();
}

bool ScanCoordinator::takesBatch(const IndexBatch &batch)
{
    // A batch of a removed root, or of a scan that a newer one replaced, is dropped: storing it
    // would leave records behind that no root holds, or count files twice.
    std::shared_ptr<FolderRoot> root;
    try {
        root = storedRoot(batch.rootID);
    } catch (const std::exception &error) {
        m_state.setErrorMessage(AppError::textOf(error));
        return false;
    }
    // So is a batch of a root whose folder went away while it was scanned: its scan was stopped,
    // and a batch still on its way would only show progress again.
    if (!root || root->lastScanGeneration() != batch.generation
        || root->accessState() == AccessState::needsReconnect) {
        if (!root && batch.isComplete) {
            LibraryState::ChangeBatch changes(m_state);
            showStoredRootsOrSay();
            updateIndexingState();
        }
        return false;
    }
    return true;
}

QCoro::Task<bool> ScanCoordinator::storeBatch(IndexBatch &batch, std::optional<PendingIndexWrite> &write)
{
    QPointer<ScanCoordinator> self(this);
    FileRepository *repository = m_repository;
    const QUuid rootID = batch.rootID;
    // A removal of the root waits until what the batch wrote is taken in.
    QPromise<void> stored;
    stored.start();
    const quint64 storeKey = ++m_lastStoreKey;
    m_storing.emplace(storeKey, std::make_pair(rootID, stored.future()));
    QList<FileRepository::Searchable> written;
    std::optional<QString> failure;
    try {
        // Handed a copy that shares the batch's lists.
        written = co_await repository->upsertSearchableAside(batch);
    } catch (const std::exception &error) {
        failure = AppError::textOf(error);
    }
    stored.finish();
    if (!self)
        co_return false;
    m_storing.erase(storeKey);
    if (m_repository != repository || m_shutDown)
        co_return false;
    if (failure) {
        m_state.setErrorMessage(*failure);
        co_return false;
    }
    m_spent.files.append(std::move(batch.files));
    {
        LibraryState::ChangeBatch changes(m_state);
        m_state.setIndexingCount(std::max(m_state.indexingCount(), batch.totalSeen));
        m_state.setIndexingMessage(progressText(m_state.indexingCount()));
    }
    // The index write of a batch runs on the index's thread while the scan walks and stores the
    // next batch. The index runs its work one job at a time in the order it was asked for, so a
    // root's writes stay in order without waiting for each other: the batch's write is queued at
    // once, behind the one before it, and the index never idles while the handler is away.
    // Files found unchanged are only made sure of: the index holds them as they are, unless it
    // lost their rows.
    SearchIndexService *index = m_services.searchIndex;
    if (index && !written.isEmpty()) {
        QList<SearchIndexService::Document> documents;
        documents.reserve(written.size());
        qsizetype changed = 0;
        for (FileRepository::Searchable &file : written) {
            SearchIndexService::Document document{file.id, std::move(file.path), std::move(file.displayName),
                                                  std::move(file.ocrText), std::move(file.downloadSource)};
            if (file.unchanged)
                documents.append(std::move(document));
            else
                documents.insert(changed++, std::move(document));
        }
        // The write gets a copy of the list: the coordinator keeps its own hold, so that the list
        // is freed beside the GUI thread once the write is over, not where the write lets go.
        QCoro::Task<> task = indexWrite(*index, documents.first(changed), documents.sliced(changed));
        write = PendingIndexWrite{std::move(task), std::move(documents)};
    }
    co_return true;
}

QCoro::Task<> ScanCoordinator::indexWrite(SearchIndexService &index, QList<SearchIndexService::Document> changed,
                                          QList<SearchIndexService::Document> unchanged)
{
    // Both are queued at once, in this order; the task ends once both are over.
    std::optional<QCoro::Task<>> written;
    std::optional<QCoro::Task<>> madeSure;
    m_hooks.noteIndexWrite(); // the index may lack some of the unchanged files too
    if (!changed.isEmpty())
        written.emplace(index.upsertBatch(std::move(changed)));
    if (!unchanged.isEmpty())
        madeSure.emplace(index.upsertMissing(std::move(unchanged)));
    if (written)
        co_await std::move(*written);
    if (madeSure)
        co_await std::move(*madeSure);
}

QCoro::Task<bool> ScanCoordinator::awaitIndexWrites(QUuid rootID, bool complete,
                                                    std::optional<PendingIndexWrite> write)
{
    // A root's writes queue up to indexWritesAhead deep, so that the index, which writes the
    // batches waiting for it in one go, takes several at a time while the scan goes on; beyond
    // that the handler waits for the oldest. The complete batch waits for all of them before it
    // settles the root.
    QPointer<ScanCoordinator> self(this);
    if (write)
        m_pendingIndexWrites[rootID].push_back(std::move(*write));
    const auto queued = [this, rootID]() -> std::deque<PendingIndexWrite> * {
        const auto found = m_pendingIndexWrites.find(rootID);
        return found == m_pendingIndexWrites.end() ? nullptr : &found->second;
    };
    for (std::deque<PendingIndexWrite> *writes = queued();
         writes && !writes->empty() && (complete || writes->size() > indexWritesAhead); writes = queued()) {
        PendingIndexWrite pending = std::move(writes->front());
        writes->pop_front();
        co_await std::move(pending.write);
        // A coordinator destroyed meanwhile leaves the documents to this frame.
        if (!self)
            co_return false;
        letGoOf(std::move(pending));
    }
    if (const auto found = m_pendingIndexWrites.find(rootID);
        found != m_pendingIndexWrites.end() && found->second.empty())
        m_pendingIndexWrites.erase(found);
    co_return true;
}

QCoro::Task<bool> ScanCoordinator::settleRoot(const IndexBatch &batch)
{
    QPointer<ScanCoordinator> self(this);
    try {
        std::shared_ptr<FolderRoot> root = storedRoot(batch.rootID);
        if (root && batch.errorMessage) {
            root->setAccessState(AccessState::error);
            root->setLastScanError(batch.errorMessage);
            m_repository->save();
        } else if (root && !QFileInfo(root->lastKnownPath()).isDir()) {
            // The folder went away during the scan (unmounted or removed), so the walk
            // missed files that still exist: nothing is reconciled.
            co_await loseFolder(root);
            if (!self || !m_repository)
                co_return false;
        } else if (root) {
            const QList<QUuid> deleted = co_await m_repository->reconcileAside(batch.rootID, batch.generation);
            if (!self || !m_repository)
                co_return false;
            if (SearchIndexService *index = m_services.searchIndex; index && !deleted.isEmpty()) {
                m_hooks.noteIndexWrite();
                co_await index->remove(deleted);
                if (!self || !m_repository)
                    co_return false;
            }
            // Reconciling a large root takes a while: settling it and the reload that
            // follows come in a turn of their own.
            if (m_state.categoryCounts().value(FileCategory::all) >= ReloadScheduler::sliceAboveFiles) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                if (!self || !m_repository)
                    co_return false;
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
        if (self)
            m_state.setErrorMessage(AppError::textOf(error));
        co_return false;
    }
    if (!m_repository)
        co_return false;
    if (!showStoredRootsOrSay())
        co_return false;
    updateWatcher();
    co_return true;
}

QCoro::Task<> ScanCoordinator::loseFolder(std::shared_ptr<FolderRoot> root)
{
    // As when a folder cannot be opened, the root needs reconnecting and its files stay,
    // unavailable; its changes are no longer followed, so the files are not taken for deleted.
    const QUuid rootID = root->id();
    const QString message =
        BookmarkError(BookmarkError::Kind::notFound, PathRules::lastComponent(root->lastKnownPath())).message();
    root->setAccessState(AccessState::needsReconnect);
    root->setLastScanError(message);
    m_repository->save();
    QPointer<ScanCoordinator> self(this);
    co_await markUnavailableInPortions(rootID);
    if (!self || !m_repository)
        co_return;
    m_repository->save();
    m_services.access.stopAccess(rootID);
    m_state.setErrorMessage(message);
}

QCoro::Task<> ScanCoordinator::markUnavailableInPortions(QUuid rootID)
{
    if (!m_repository)
        co_return;
    QPointer<ScanCoordinator> self(this);
    StoreJobs::Job job(m_services.storeJobs);
    const QList<QUuid> fileIDs = co_await m_repository->rootFileIDs(rootID);
    PortionSize portion;
    for (qsizetype done = 0; done < fileIDs.size();) {
        if (!self || !m_repository)
            co_return;
        QElapsedTimer timer;
        timer.start();
        const QList<QUuid> part = fileIDs.mid(done, portion.next());
        m_repository->markFilesUnavailable(part);
        done += part.size();
        portion.took(part.size(), timer.nsecsElapsed());
        if (done < fileIDs.size())
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
}

void ScanCoordinator::letGoOf(PendingIndexWrite &&done)
{
    // The write's task frame holds the documents too, until the handler that it resumed returns
    // to it: the coordinator's hold goes with a later batch's bundle.
    {
        const QCoro::Task<> write = std::move(done.write);
    }
    m_spent.documents.append(std::move(done.documents));
}

void ScanCoordinator::releaseSpent(qsizetype fromLists)
{
    const qsizetype lists = m_spent.files.size() + m_spent.documents.size();
    if (lists > 0 && lists >= fromLists)
        BackgroundRelease::release(std::exchange(m_spent, {}));
}

// The roots shown.

bool ScanCoordinator::showStoredRootsOrSay()
{
    try {
        showStoredRoots();
        return true;
    } catch (const std::exception &error) {
        m_state.setErrorMessage(AppError::textOf(error));
        return false;
    }
}

void ScanCoordinator::showStoredRoots()
{
    if (rootsCurrent())
        return;
    const quint64 version = m_rootChanges ? m_rootChanges->version() : 0;
    const QList<std::shared_ptr<FolderRoot>> roots = m_repository->allRoots();
    // The store hands out the same root objects each time, changed in place: the same roots,
    // written since they were read, show their new state all the same.
    if (roots == m_state.roots())
        Q_EMIT m_state.rootsChanged();
    else
        m_state.setRoots(roots);
    // Unless a listener of the change set other roots meanwhile.
    if (m_rootChanges && m_state.roots() == roots)
        m_state.markRootsRead(version);
}

bool ScanCoordinator::rootsCurrent() const
{
    return m_rootChanges && m_state.rootsRead() == m_rootChanges->version();
}

std::shared_ptr<FolderRoot> ScanCoordinator::storedRoot(const QUuid &id)
{
    if (!rootsCurrent())
        return m_repository->root(id);
    const QList<std::shared_ptr<FolderRoot>> &roots = m_state.roots();
    const auto found =
        std::find_if(roots.cbegin(), roots.cend(), [&id](const auto &root) { return root->id() == id; });
    return found == roots.cend() ? nullptr : *found;
}

void ScanCoordinator::updateIndexingState()
{
    const QList<std::shared_ptr<FolderRoot>> &roots = m_state.roots();
    const bool scanning = std::any_of(roots.cbegin(), roots.cend(),
                                      [](const auto &root) { return root->accessState() == AccessState::scanning; });
    m_state.setIsIndexing(scanning);
    if (!scanning)
        m_state.setIndexingMessage(std::nullopt);
}

QString ScanCoordinator::progressText(qint64 count)
{
    return QStringLiteral("Scanning \u00B7 %1 files found").arg(count);
}

bool ScanCoordinator::beginRemoving(const QUuid &rootID)
{
    if (m_removingRootIDs.contains(rootID))
        return false;
    m_removingRootIDs.insert(rootID);
    return true;
}

// Change watching.

void ScanCoordinator::updateWatcher()
{
    if (m_shutDown)
        return;
    QStringList paths;
    for (const auto &root : m_state.roots()) {
        const AccessState state = root->accessState();
        if (state == AccessState::available || state == AccessState::scanning)
            paths.append(root->lastKnownPath());
    }
    paths.sort();
    if (paths == m_watchedPaths)
        return;
    m_watchedPaths = paths;
    m_changeDebounce->stop();
    m_pendingChangedPaths.clear();
    if (paths.isEmpty()) {
        m_services.watcher.stop();
        return;
    }
    QPointer<ScanCoordinator> self(this);
    m_services.watcher.watch(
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

void ScanCoordinator::resetWatch()
{
    m_services.watcher.stop();
    m_watchedPaths.clear();
}

void ScanCoordinator::shutDown()
{
    m_shutDown = true;
    m_services.indexer.cancelAll();
    m_changeDebounce->stop();
    m_pendingChangedPaths.clear();
    resetWatch();
}

QCoro::Task<> ScanCoordinator::receiveGone(QString folder)
{
    if (!m_repository || m_shutDown)
        co_return;
    QPointer<ScanCoordinator> self(this);
    const auto samePath = [&folder](QString path) {
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path == folder;
    };
    const QList<std::shared_ptr<FolderRoot>> roots = m_state.roots();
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
            m_services.indexer.cancel(root->id());
            try {
                co_await loseFolder(root);
            } catch (const std::exception &error) {
                if (self)
                    m_state.setErrorMessage(AppError::textOf(error));
            }
        }
        if (!self || !m_repository)
            co_return;
    }
    if (!changed)
        co_return;
    {
        LibraryState::ChangeBatch batch(m_state);
        showStoredRootsOrSay();
        updateIndexingState();
    }
    // The watch over the old folder is of no more use, even where the path is watched again.
    resetWatch();
    updateWatcher();
    co_await m_hooks.reload(true);
}

void ScanCoordinator::receive(const QStringList &changedPaths)
{
    if (m_shutDown)
        return;
    m_pendingChangedPaths.append(changedPaths);
    m_changeDebounce->start();
}

QCoro::Task<> ScanCoordinator::applyPendingChanges()
{
    if (m_services.storeJobs.running() > 0) {
        QPointer<ScanCoordinator> self(this);
        co_await m_services.storeJobs.ended();
        if (!self)
            co_return;
    }
    const QStringList taken = std::exchange(m_pendingChangedPaths, {});
    if (taken.isEmpty())
        co_return;
    QHash<QUuid, QString> rootPaths;
    QStringList scanningPaths;
    for (const auto &root : m_state.roots()) {
        const AccessState state = root->accessState();
        // A root whose folders are being scanned for earlier changes takes the new ones after.
        const bool scanningFolders = m_folderScanRootIDs.contains(root->id());
        if (state == AccessState::available && !scanningFolders && !rootPaths.contains(root->id()))
            rootPaths.insert(root->id(), root->lastKnownPath());
        else if (state == AccessState::scanning || (state == AccessState::available && scanningFolders))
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
        [](const QString &path) { return SkipRules::pathContainsSkippedSegment(path); },
        [](const QString &path) {
            const QFileInfo info(path);
            return info.isDir() && !info.isSymLink();
        });
    QPointer<ScanCoordinator> self(this);
    if (!plan.removedPaths.isEmpty())
        co_await applyRemovals(plan.removedPaths);
    if (!self)
        co_return;

    if (!plan.rootsToRescan.isEmpty() && m_state.isIndexing()) {
        for (const QString &path : now) {
            if (QFileInfo::exists(path))
                later.append(path);
        }
    } else if (!plan.rootsToRescan.isEmpty()) {
        const QList<std::shared_ptr<FolderRoot>> roots = m_state.roots();
        for (const auto &root : roots) {
            if (!plan.rootsToRescan.contains(root->id()))
                continue;
            // The changed folders alone when the plan names them; the whole root otherwise.
            const auto folders = plan.folderScans.constFind(root->id());
            if (folders != plan.folderScans.cend())
                startFolderScan(root, *folders);
            else
                co_await startAccessAndScan(root, true);
            if (!self)
                co_return;
        }
    }
    if (!later.isEmpty())
        receive(later);
}

QCoro::Task<> ScanCoordinator::applyRemovals(const QSet<QString> &paths)
{
    if (!m_repository)
        co_return;
    LibraryState::Records records;
    try {
        records = m_repository->filesAtPathsOrUnder(paths);
    } catch (const std::exception &error) {
        m_state.setErrorMessage(AppError::textOf(error));
        co_return;
    }
    if (records.isEmpty())
        co_return;
    QSet<QUuid> ids;
    for (const auto &record : records)
        ids.insert(record->id());
    const auto without = [&ids](LibraryState::Records list) {
        list.removeIf([&ids](const auto &record) { return ids.contains(record->id()); });
        return list;
    };
    {
        LibraryState::ChangeBatch batch(m_state);
        m_state.setFiles(without(m_state.files()));
        m_state.setRecentPreviews(without(m_state.recentPreviews()));
        m_state.setRecentDownloads(without(m_state.recentDownloads()));
        QMap<FileCategory, LibraryState::Records> previews = m_state.shelfPreviews();
        for (auto &list : previews)
            list = without(list);
        m_state.setShelfPreviews(previews);
        m_state.setSelectedFileIDs(QSet<QUuid>(m_state.selectedFileIDs()).subtract(ids));
        if (m_state.selectedFileID() && ids.contains(*m_state.selectedFileID()))
            m_state.setSelectedFileID(m_state.firstSelectedShown());
    }
    QPointer<ScanCoordinator> self(this);
    if (SearchIndexService *index = m_services.searchIndex) {
        m_hooks.noteIndexWrite();
        co_await index->remove(QList<QUuid>(ids.cbegin(), ids.cend()));
    }
    if (!self || !m_repository)
        co_return;
    try {
        m_repository->deleteFiles(records);
    } catch (const std::exception &error) {
        m_state.setErrorMessage(AppError::textOf(error));
        co_return;
    }
    co_await m_hooks.reload(true);
}
