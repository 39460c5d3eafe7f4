#pragma once

#include "domain/IndexBatch.h"
#include "library/catalog/FileRepositoryScanWriter.h"
#include "store/ModelContext.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ModelCommitLog;
class QObject;
class QThread;

// Writes the scans' batches into a store file on a thread and a connection of its own (see
// StoreWriterConnection), one batch after another in the order they are handed in, each in one
// write transaction: what a batch reads of the store is what it writes over. What a batch wrote
// comes back for the store's main context to take in (ModelContext::adoptWritten()).
class ScanStoreWriter
{
public:
    using Searchable = FileRepositoryScanWriter::Searchable;

    // What one batch wrote: what the index keeps of each of its files, in the batch's order, and
    // the rows written of records and memberships; or why it failed, having written nothing.
    struct Written
    {
        QList<Searchable> searchable;
        ModelContext::WrittenRows records;
        ModelContext::WrittenRows memberships;
        // The memberships the batch saw and left unwritten (see SeenMemberships).
        QList<QUuid> unwritten;
        std::optional<QString> failure;
    };

    ScanStoreWriter(QString storePath, std::shared_ptr<ModelCommitLog> commits);
    // stop() with WorkerPool::shutdownGrace, unless stopped before.
    ~ScanStoreWriter();
    ScanStoreWriter(const ScanStoreWriter &) = delete;
    ScanStoreWriter &operator=(const ScanStoreWriter &) = delete;

    QFuture<Written> upsert(IndexBatch batch);

    // Takes no batch from now on, without waiting: the batch being written commits whole, those
    // queued behind it are not written and their futures are cancelled, and the thread then
    // closes the connection (which waits for a checkpoint of the log still running) and ends.
    void close();
    // Waits until `deadline` for the thread to end after close(): true once it has.
    bool ended(QDeadlineTimer deadline);
    // close(), then ended(deadline). False when the batch was still being written at the
    // deadline: the thread is then left to end on its own, closing the connection after it (were
    // the process to end first, the store rolls the unfinished transaction back when next opened).
    bool stop(QDeadlineTimer deadline);

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    // Lives on the thread: the batches are handed to it as events.
    QObject *m_receiver = nullptr;
    bool m_closed = false;
};
