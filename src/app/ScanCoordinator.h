#pragma once

#include "app/HeldBatches.h"
#include "app/LibraryState.h"
#include "domain/FolderRoot.h"
#include "domain/IndexBatch.h"
#include "library/scan/FolderAccessService.h"
#include "library/scan/FolderChangePlan.h"
#include "library/scan/ResolvedFolder.h"
#include "library/search/SearchIndexService.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class FileIndexer;
class FileRepository;
class FolderWatcher;
class LibraryChangeCounter;
class ModelContainer;
class StoreJobs;

// Keeps the library's roots in step with their folders: opens a root's folder and scans it,
// stores and indexes the scan's batches with their progress, settles a root once its scan ends
// (or its folder went away), and follows the folders' changes while they are watched.
class ScanCoordinator : public QObject
{
    Q_OBJECT

public:
    // What scanning asks of the rest of the model.
    struct Hooks
    {
        // Reloads what the window shows; with the slow sections when true.
        std::function<QCoro::Task<>(bool)> reload;
        // Whether a batch shows its progress with a reload (always for the last batch).
        std::function<bool(bool complete)> progressReloadDue;
        // Called right before a write to the full-text index is queued.
        std::function<void()> noteIndexWrite;
    };
    // The services the scans use; they outlive the coordinator.
    struct Services
    {
        FolderAccessService &access;
        FileIndexer &indexer;
        FolderWatcher &watcher;
        StoreJobs &storeJobs;
        SearchIndexService *searchIndex = nullptr;
    };

    ScanCoordinator(LibraryState &state, Clock &clock, Services services, Hooks hooks, QObject *parent = nullptr);
    ~ScanCoordinator() override;

    // Works on the repository over `container` from now on; the roots shown are read again.
    void attach(ModelContainer &container, FileRepository &repository);

    // Loads the saved folder roots and what the store holds for them, then scans and watches
    // them. Nothing without a repository.
    QCoro::Task<> restoreFolders();
    // Asks for a folder and adds it; returns at once. Failures other than a cancelled choice
    // become the error text.
    void presentFolderPicker(bool suggestDownloads);
    // Stores a new root over the folder and starts its scan. Nothing without a repository;
    // store failures are thrown.
    QCoro::Task<> addFolder(const ResolvedFolder &folder);

    // Opens the root's folder, marks it scanning with a new generation and starts its scan;
    // returns once the scan has started. A root that cannot be opened needs reconnecting.
    QCoro::Task<> startAccessAndScan(std::shared_ptr<FolderRoot> root, bool isRefresh);
    // Stores and indexes one batch of a scan, shows its progress and, for the last batch,
    // settles the root's state; finishes once the batch is taken in, after the root's batches
    // handed in before it. Batches that come while the store may not be written yet are kept,
    // their files counted as found, and taken in their order once it may.
    QCoro::Task<> handle(IndexBatch batch);
    // The root's folder is gone: it needs reconnecting, its scan's access ends and its files
    // stay, unavailable; the error text says so. Store errors go to the caller.
    QCoro::Task<> loseFolder(std::shared_ptr<FolderRoot> root);
    // Marks every record of the root unavailable, in portions. Store errors go to the caller.
    QCoro::Task<> markUnavailableInPortions(QUuid rootID);

    // Points the folder watcher at the roots that are available or being scanned.
    void updateWatcher();
    // Queues changed paths that the folder watcher delivered and restarts the quiet period.
    void receive(const QStringList &changedPaths);
    // A watched root's folder went away (deleted, moved or unmounted): the root needs
    // reconnecting from now on and keeps its files, unavailable. A folder standing at its path
    // again is rescanned instead.
    QCoro::Task<> receiveGone(QString folder);
    // Turns the queued paths into removals and rescans.
    QCoro::Task<> applyPendingChanges();
    // Forgets every record at or under the paths: lists, selection, index, store.
    QCoro::Task<> applyRemovals(const QSet<QString> &paths);

    // isIndexing from the roots' states; the progress text goes once no root is scanning.
    void updateIndexingState();
    // "Scanning · 12 files found".
    static QString progressText(qint64 count);

    // Shows the roots the store holds. They are read again only when a root was written since
    // they were last read, as a scan's batches ask for them one after the other. Throws a store
    // failure.
    void showStoredRoots();
    // The same; a store failure becomes the error message, and the answer is false.
    bool showStoredRootsOrSay();
    // The stored root with this id, or none: taken from the roots shown while they are what the
    // store holds. Throws a store failure.
    std::shared_ptr<FolderRoot> storedRoot(const QUuid &id);

    // A root being removed takes no new scan, batch or reconnection.
    bool isRemoving(const QUuid &rootID) const { return m_removingRootIDs.contains(rootID); }
    // Marks the root's removal as running; false when it already runs.
    bool beginRemoving(const QUuid &rootID);
    // Finishes once a batch of the root being stored, if any, is stored and taken in; ready when
    // none is. A caller that waits for all of them asks again until it gets a ready one.
    QFuture<void> storing(const QUuid &rootID) const;
    void endRemoving(const QUuid &rootID) { m_removingRootIDs.remove(rootID); }
    // Drops the watch and forgets the paths watched, so that updateWatcher() renews it.
    void resetWatch();
    // The app is quitting: every scan is cancelled, the folders are no longer watched, and no
    // scan, batch or change is taken from now on. The batches already being stored go on.
    void shutDown();

    // How long the folders must be quiet before their changes are applied.
    static constexpr int changeDebounceMs = 1000;
    // How many of a root's index writes may be queued before a batch's handler waits for the
    // oldest: the index writes the batches waiting for it in one transaction.
    static constexpr std::size_t indexWritesAhead = 32;
    // How many of a root's batches a scan hands over before the oldest of them is taken in: the
    // store writes one while the GUI thread takes in the one before and the walk goes on.
    static constexpr qsizetype storesAhead = 4;

private:
    // A scanning root's running index write, with the documents it writes: they are freed beside
    // the GUI thread once the write is over.
    struct PendingIndexWrite
    {
        QCoro::Task<> write;
        QList<SearchIndexService::Document> documents;
    };
    // What the scan handlers are done with, kept until the queues and tasks that shared it have
    // let go too, then freed beside the GUI thread a bundle at a time: handing each batch's lists
    // to a thread on their own costs about as much as freeing them here.
    struct SpentLists
    {
        QList<QList<IndexedFile>> files;
        QList<QList<SearchIndexService::Document>> documents;
    };
    static constexpr qsizetype spentBundleLists = 16;

    // Starts the roots' scans while the store's pages are checked, keeping their batches until
    // the verdict: then takes the batches kept, or, for a damaged store, stops the scans and
    // leaves the roots as stored. Whether the store is sound.
    QCoro::Task<bool> scanBesideStoreCheck(QList<std::shared_ptr<FolderRoot>> roots);
    // The scans' handler: hands the batch on to be taken in behind the root's batches before it,
    // and returns once fewer than storesAhead of them are being taken in (kept batches as in
    // handle()).
    QCoro::Task<> admit(IndexBatch batch);
    // Keeps a batch that comes while the store may not be written yet, its files counted as
    // found; finishes at once, or once the batches kept are taken when there are too many.
    QCoro::Task<> keepBack(IndexBatch batch);
    // Starts taking the batch in behind the root's batches before it; the future finishes when
    // its handling has ended (also when the coordinator went meanwhile). What the handling throws
    // goes to `thrown`, or without it to the root's next admit().
    QFuture<void> begin(IndexBatch batch, std::shared_ptr<std::exception_ptr> thrown = nullptr);
    // The root's oldest batch being taken in while at least `beyond` are, else a finished future.
    QFuture<void> oldestTakingIn(const QUuid &rootID, qsizetype beyond);
    // handle() for a batch that is not kept: stored while `previous` (the handling of the root's
    // batch before) may still run, then its index write, settling and progress in their order.
    QCoro::Task<> take(IndexBatch batch, QFuture<void> previous);
    // Opens the root's folder and marks the root scanning under a new generation; the root is
    // saved unless the store's pages are still being checked. Throws what went wrong.
    FolderAccessService::Access openForScan(FolderRoot &root);
    // The root's folder could not be opened: it needs reconnecting, its files stay, unavailable.
    QCoro::Task<> failAccess(std::shared_ptr<FolderRoot> root, QString message);
    // Scans only the given folders of an available root, for the changes inside them: their
    // files are stored and indexed as a scan's, and nothing else of the root is touched.
    void startFolderScan(const std::shared_ptr<FolderRoot> &root, const FolderChangePlan::FolderScan &scan);
    // Whether the batch's root still takes it: a batch of a removed root, of a scan that a newer
    // one replaced, or of a root whose folder went away is dropped.
    bool takesBatch(const IndexBatch &batch);
    // Stores the batch's files (beside the GUI thread, see FileRepository::upsertSearchableAside())
    // and queues their index write, which goes to `write`; false on a store failure (then the
    // error text) or when the coordinator or its repository went meanwhile. The caller awaits it
    // at once: the references stay valid.
    QCoro::Task<bool> storeBatch(IndexBatch &batch, std::optional<PendingIndexWrite> &write);
    // Queues the index writes of a stored batch: the documents of the files it changed or added,
    // and those of the files it found unchanged, which the index writes only when it lacks them.
    QCoro::Task<> indexWrite(SearchIndexService &index, QList<SearchIndexService::Document> changed,
                             QList<SearchIndexService::Document> unchanged);
    // Closes the repository's store writer once no scan runs and no batch is being stored.
    void closeStoreWriterWhenIdle();
    // Queues the batch's write behind the root's others and waits for the oldest while too many
    // are queued; the last batch waits for them all. False when the coordinator went meanwhile.
    QCoro::Task<bool> awaitIndexWrites(QUuid rootID, bool complete, std::optional<PendingIndexWrite> write);
    // Settles the root after its last batch: an error, a folder gone, or the scan's end with the
    // records it did not see deleted. False when nothing more is to be done for the batch.
    QCoro::Task<bool> settleRoot(const IndexBatch &batch);
    // Lets go of a write that is over; its documents are set aside.
    void letGoOf(PendingIndexWrite &&done);
    // Hands the lists set aside to a thread once there are `fromLists` of them. Called before a
    // batch's handler sets anything aside: the lists of the batches before are no longer shared.
    void releaseSpent(qsizetype fromLists = spentBundleLists);
    // Whether the roots shown are the store's list, read with no root written since.
    bool rootsCurrent() const;

    LibraryState &m_state;
    Services m_services;
    const Hooks m_hooks;
    FileRepository *m_repository = nullptr;
    std::unique_ptr<LibraryChangeCounter> m_rootChanges; // the main context's writes to the roots
    SpentLists m_spent;
    // Each scanning root's queued index writes, oldest first.
    std::map<QUuid, std::deque<PendingIndexWrite>> m_pendingIndexWrites;
    // Each root's batches being taken in, oldest first (finished ones may linger at the front).
    std::map<QUuid, std::deque<QFuture<void>>> m_takingIn;
    // What the handling of a root's batch threw, for its scan.
    std::map<QUuid, std::exception_ptr> m_failedTakes;
    QSet<QUuid> m_removingRootIDs; // roots whose removal runs
    // The batches being stored, by the order they were handed in, with their roots.
    std::map<quint64, std::pair<QUuid, QFuture<void>>> m_storing;
    quint64 m_lastStoreKey = 0;
    HeldBatches m_held;            // the batches that come before the store may be written at opening
    QSet<QUuid> m_folderScanRootIDs; // roots whose running scan walks some of their folders only
    QStringList m_watchedPaths;
    QStringList m_pendingChangedPaths;
    ClockTimer *m_changeDebounce = nullptr; // the quiet period before the pending changes apply
    bool m_shutDown = false;
};
