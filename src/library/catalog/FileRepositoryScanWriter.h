#pragma once

#include "domain/IndexBatch.h"
#include "library/catalog/FileRepositoryState.h"
#include "library/catalog/SeenMemberships.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

class ModelContainer;
class ModelContext;
class ScanStoreWriter;
class StoredFileLookup;

// Writes what the scans find into the repository: a record and a membership per scanned file,
// stamped with the scan's generation, and after a complete scan of a root the removal of what it
// no longer holds. Synchronous unless said otherwise, over the state's main context on the GUI
// thread (or over the context of a store writer's own thread, see ScanStoreWriter); the store's
// SqliteError goes through unchanged.
//
// Each membership keeps the generation of its root's scan that last saw the file, so a root's
// reconcile judges staleness by its own scans alone, however roots overlap or however far apart
// their counters are. A batch that changes nothing in the store writes nothing, not even that
// generation: the memberships it saw are kept in memory for the reconcile (SeenMemberships), and
// an unchanged folder's rescan writes no row. A batch that writes anyway stamps its memberships
// as it goes.
class FileRepositoryScanWriter
{
public:
    using Records = FileRepositoryState::Records;

    // What the full-text index keeps of a record.
    struct Searchable
    {
        QUuid id;
        QString path;
        QString displayName;
        QString ocrText;        // empty when there is none
        QString downloadSource; // empty when there is none
        // The scan found the record as it was: what the index holds of it needs no write, only
        // to be there.
        bool unchanged = false;

        bool operator==(const Searchable &) const = default;
    };

    explicit FileRepositoryScanWriter(FileRepositoryState &state);
    // Over `context`, a context of the store at `storePath` on a thread of its own; only the
    // synchronous writes are used there.
    FileRepositoryScanWriter(ModelContext &context, QString storePath);
    ~FileRepositoryScanWriter();
    FileRepositoryScanWriter(const FileRepositoryScanWriter &) = delete;
    FileRepositoryScanWriter &operator=(const FileRepositoryScanWriter &) = delete;

    // Creates or updates one record per scanned file (found by path; id and recognised text
    // survive) and its membership in the batch's root, stamped with the batch's generation;
    // saves. A record the scan finds unchanged is not written: its own generation stays that of
    // the scan that last created or changed it. A batch that changes nothing writes nothing at
    // all: its memberships are noted as seen for the reconcile instead of stamped, and nothing
    // is saved. Returns the records in the batch's order. A
    // batch whose root is not in the store (removed while it was being scanned) is dropped:
    // nothing is changed and nothing returned.
    Records upsert(const IndexBatch &batch);
    // The same, returning what the index keeps of each of the records instead of the records,
    // so that no record is built for a file the scan finds unchanged.
    QList<Searchable> upsertSearchable(const IndexBatch &batch);
    // upsertSearchable() for a writer that keeps no sweep of its own (a store writer's): the
    // memberships the batch saw and left unwritten are appended to `unwritten`, for the owner's
    // sweep to note.
    QList<Searchable> upsertSearchable(const IndexBatch &batch, QList<QUuid> &unwritten);
    // The same, written beside the GUI thread by a store writer of the repository's own
    // (ScanStoreWriter) into a store file whose page check passed; the main context, and so the
    // catalogue and the records that are alive, then take in what it wrote. Batches handed in
    // one after another are written in that order. Written at once, as upsertSearchable(), for a
    // store in memory or not yet checked, or while the main context has pending work (which the
    // save then takes along), and for a batch whose files were all looked up unchanged (it writes
    // nothing). A batch the writer could not write is written at once as well; throws what that
    // write threw.
    QCoro::Task<QList<Searchable>> upsertSearchableAside(IndexBatch batch);
    // Closes the store writer's connection and thread, once no batch is on its way: no connection
    // outlives the work it serves. A later batch opens them again. A batch being written gets
    // until `deadline`, and is then left to commit on its own (ScanStoreWriter::stop()): false.
    // Waits for the writers let go before as well.
    bool closeAside(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Closes the store writer as closeAside() does, when the scans are over, without waiting for
    // its thread to end: closing its connection waits for a checkpoint of the log that may still
    // be copying a large scan's last pages.
    void releaseAside();
    // Looks scanned files up in the store on the scan's threads, over read connections of its
    // own, for the scan to hand to upsertSearchable() with its batches (IndexBatch::unchanged):
    // a file found unchanged then costs its batch no read of the store. What was looked up is
    // used only when no save since could have changed it; anything else takes the usual way.
    // None for a store in memory, or for a root with no files stored yet. It may outlive the
    // repository.
    std::shared_ptr<StoredFileLookup> storedFileLookup(const QUuid &rootID);
    // After a complete scan of `rootID` at `generation`: deletes the root's memberships that
    // the scan did not see (neither stamped with its generation nor noted as seen) and the
    // records left in no root; saves when anything was stale. Returns the ids of the deleted
    // records. When some of the scan's batches were lost unnoted, nothing is deleted: the next
    // scan sweeps.
    QList<QUuid> reconcile(const QUuid &rootID, qint64 generation);
    // The same, with the stale memberships of a store file read beside the GUI thread over a
    // read connection of their own: a large root's memberships take longer to read than a turn
    // of the event loop should. Reads from the context, as reconcile() does, when memberships
    // have pending work, the store is in memory, or a save lands while the read runs.
    QCoro::Task<QList<QUuid>> reconcileAside(QUuid rootID, qint64 generation);
    // The root is gone from the library: what its scans saw is let go.
    void forgetScans(const QUuid &rootID) { m_seen.forget(rootID); }

private:
    using Sweep = SeenMemberships::Sweep;

    ModelContext &context() const { return m_context; }
    // reconcile() by what the sweep says the scan saw.
    QList<QUuid> reconcile(const QUuid &rootID, qint64 generation, const Sweep &sweep);
    // A reconcile that deletes stale memberships writes the seen ones' generation along.
    void stampSeen(qint64 generation, const Sweep &sweep);
    // Whether the batch's root is gone from the store, in which case the batch is dropped.
    bool batchRootIsGone(const IndexBatch &batch);
    // upsertSearchable() for a batch whose every file was looked up as unchanged, with nothing
    // saved since that could have changed what was found, and no file twice: writes nothing,
    // and appends the memberships whose generation is older than the batch's to `unwritten`.
    // Nothing, changing nothing, for any other batch.
    std::optional<QList<Searchable>> upsertLookedUp(const IndexBatch &batch, QList<QUuid> &unwritten);
    // Whether the batch names a file whose membership an earlier batch of its scan saw: such a
    // file is named twice in the scan, and takes the usual way.
    bool namesSeenFile(const IndexBatch &batch) const;

    ModelContext &m_context;
    ModelContainer *m_container = nullptr;
    // Empty for a store in memory.
    QString m_storePath;
    std::shared_ptr<ScanStoreWriter> m_aside;
    // Writers let go by releaseAside() whose threads may not have ended yet.
    std::vector<std::shared_ptr<ScanStoreWriter>> m_released;
    // What the scans saw and left unwritten, for their reconciles (the GUI thread's writer only).
    SeenMemberships m_seen;
    // Held weakly by work that resumes after a wait, which then finds the writer gone.
    std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);
};
