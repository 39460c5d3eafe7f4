#pragma once

#include "domain/IndexBatch.h"
#include "domain/StoredFileLookup.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class WorkerPool;

// Walks library folders and reports every file the library keeps, in batches of at most 150.
//
// One scan runs per root; a new scan of a root cancels the earlier one. The walking happens on
// the walks' queue given to the indexer, a batch at a time, so on a serial queue the scans of
// several roots take turns between batches. Batches are handed to the caller's handler on the thread that started the
// scan (the GUI thread), strictly in order and one at a time: the next batch is handed over
// only once the handler's task for the last one has finished. While the handler works, the
// worker walks the next batch (never more than that one ahead, so a slow handler holds at most
// two batches in memory). Every scan hands over at least one batch: the last one of a complete
// walk, the one after a cancellation, or the error batch of a folder that cannot be read.
// A scan cancelled while the handler has a batch hands over one more, empty and incomplete,
// and nothing of what was walked ahead; one cancelled while a stretch is being walked hands
// over what that stretch found, as incomplete. A handler that throws (a store that cannot save
// the batch) is logged, and the scan then ends as a cancelled one would, with an empty
// incomplete batch: a complete scan would claim that the files it walked were all handed over.
// Nothing here writes to the files it walks.
class FileIndexer
{
public:
    // Takes one batch; the scan waits for the returned task before it hands over the next.
    using BatchHandler = std::function<QCoro::Task<>(IndexBatch batch)>;

    static constexpr int kBatchSize = 150;
    // How many threads `attributes` should have: a core fewer than the machine for the walk, and
    // one more for the thread that takes the batches in. Reads on every core would leave those
    // two, on which the whole scan waits, to wait for a core now and then.
    static int attributeThreads();
    // The error of the one batch of a folder that cannot be read.
    static QString unreadableFolderMessage();

    // Walks on `walks` (meant to be a serial queue: one walk thread, whose jobs take turns) and
    // reads the attributes of the files found on `attributes`. A walk never waits for the
    // attribute reads it queued (the scan collects them), so the two may even be one pool.
    // Both must outlive the indexer. Once a pool has shut down, the scans that need it end as
    // cancelled ones do.
    FileIndexer(WorkerPool &walks, WorkerPool &attributes);
    // Cancels every scan, without waiting for the jobs under way (they end on their own, owning
    // what they use); from then on no batch reaches any handler, whose owners may be gone.
    ~FileIndexer();
    FileIndexer(const FileIndexer &) = delete;
    FileIndexer &operator=(const FileIndexer &) = delete;

    // Cancels the root's earlier scan and starts a new one; returns at once, before any batch.
    // With `lookup`, the files are also looked up in the store as they are read, beside the
    // walk, and each batch carries what was found (IndexBatch::unchanged); the lookup is kept
    // until the scan's last job is over.
    void scan(const QUuid &rootID, const QUrl &rootURL, qint64 generation, BatchHandler onBatch,
              std::shared_ptr<StoredFileLookup> lookup = nullptr);
    // A folder below a root, walked with or without the folders below it.
    struct Folder
    {
        QString path;
        bool wholeTree = false;
    };
    // Like scan(), but walks only the given folders of the root, one after the other (those that
    // cannot be read are passed over): the batches hold their files as a scan of the root would,
    // and the last one is complete when every folder was walked. Nothing when `folders` is empty.
    void scanFolders(const QUuid &rootID, const QUrl &rootURL, qint64 generation, QList<Folder> folders,
                     BatchHandler onBatch, std::shared_ptr<StoredFileLookup> lookup = nullptr);
    // Cancels the root's scan, if any, and forgets it.
    void cancel(const QUuid &rootID);
    // Cancels and forgets every scan.
    void cancelAll();

    // The host of the first text that parses as an address with a host, with every "www."
    // taken out of it; nothing when no text qualifies.
    static std::optional<QString> primaryHost(const QStringList &whereFroms);

private:
    struct ScanTask;
    // Shared with every scan, which holds it weakly: expired once the indexer is gone.
    struct Lifetime
    { };

    // Cancels the root's scan and starts a new one, of the whole root or of `folders` only.
    void start(const QUuid &rootID, const QUrl &rootURL, qint64 generation, BatchHandler onBatch,
               std::shared_ptr<StoredFileLookup> lookup, QList<Folder> folders);
    // Drives one scan on the thread that started it: walks a batch on the pool, hands it over
    // while the pool walks the next, waits for the handler, and so on until the walk ends, the
    // scan is cancelled or the indexer is gone.
    static QCoro::Task<> runScan(std::shared_ptr<ScanTask> task, std::weak_ptr<const Lifetime> indexer,
                                 WorkerPool *pool, WorkerPool *attributePool, QUuid rootID, QUrl rootURL,
                                 qint64 generation, BatchHandler onBatch, std::shared_ptr<StoredFileLookup> lookup,
                                 QList<Folder> folders = {});

    std::shared_ptr<const Lifetime> m_lifetime;
    QHash<QUuid, std::shared_ptr<ScanTask>> m_tasks; // the last scan started for each root
    WorkerPool &m_pool;                              // walks
    WorkerPool &m_attributePool;                     // reads the attributes of a stretch's files for the walk
};
