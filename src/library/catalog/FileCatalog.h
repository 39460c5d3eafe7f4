#pragma once

#include "library/catalog/FileCatalogTable.h"
#include "store/ModelChangeListener.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QUuid>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class FileRecord;
class ModelContext;
class QTimer;
class WorkerPool;
template <typename T>
class QFutureWatcher;

// A compact copy of what the library's queries read of every file record (FileCatalogTable).
// It follows the main context as its fetches do (saved rows and pending work alike), kept
// current by the context's change notices, so a query filters and orders every file in one pass
// without building an object per record, and only the records it returns are built.
//
// It is built from the saved rows once: either on a worker thread over a read connection of its
// own (buildInBackground(), when the library opens), or on the calling thread at first use.
// While a build runs in the background the changes the context makes are kept aside, and are
// applied when the finished table is taken over on the catalogue's thread, after the rows it
// read: whatever the build's snapshot already holds of them, each record ends up as the context
// sees it. Used on the context's thread only.
//
// It can keep a copy of itself in a file beside the store (FileCatalogCopy, keepCopyAt()), so
// that the next opening reads that instead of every row. The copy is written on the worker
// thread from a table that holds exactly the saved rows (no pending work), labelled with the
// store's save token: when the catalogue goes, and once it has taken many changes (a scan) and
// then stayed unchanged a while.
//
// The table can be lent to readers on other threads (lend()): the copy writer, and the queries
// that run beside the GUI thread. While a loan is out the table does not change: the changes
// the context saves meanwhile are kept aside, as during a build, and applied on the
// catalogue's thread once the last loan has come back, so a reader sees the library whole as it
// was when the table was lent, never half of a save. Only a use of the table on the catalogue's
// thread that must first apply changes waits for the loans: it asks the loans that can stop
// short to stop, then blocks until every loan is back.
class FileCatalog final : private ModelChangeListener
{
public:
    using Entry = FileCatalogTable::Entry;
    using Build = QFuture<std::shared_ptr<FileCatalogTable>>;

    // The table lent to a reader on another thread, until the last copy of `table` goes.
    struct Loan
    {
        std::shared_ptr<const FileCatalogTable> table;
        // Set when the catalogue asks for the table back (see lend()), or by the borrower's
        // owner: a reader that sees it set stops and lets the table go.
        std::shared_ptr<std::atomic_bool> stop;
    };

    // The worker is `queue`, a serial queue that outlives the catalogue (the catalogue then
    // waits for none of its jobs, which own what they use), or without one a thread of the
    // catalogue's own, whose jobs it gives WorkerPool::shutdownGrace when it goes.
    explicit FileCatalog(ModelContext &context, WorkerPool *queue = nullptr);
    ~FileCatalog() override;
    FileCatalog(const FileCatalog &) = delete;
    FileCatalog &operator=(const FileCatalog &) = delete;

    // The saved records of the store file at `storePath`, read on the calling thread over a read
    // connection of its own; nothing once `stop` is set. Throws SqliteError when the file cannot
    // be read.
    static std::shared_ptr<FileCatalogTable> readStore(const QString &storePath,
                                                       const std::atomic_bool *stop = nullptr);

    // Keeps the catalogue's copy in the file at `copyPath` from now on; see the class comment.
    // Call before buildInBackground(), which then reads the copy when it matches the store.
    void keepCopyAt(const QString &copyPath);
    // Starts building the catalogue on a worker thread: from its copy when one is kept and
    // matches the store exactly, else from the store file at `storePath`. Does nothing once the
    // catalogue is built or being built, or while the context has pending work (which the file
    // does not hold): the catalogue is then built at first use.
    void buildInBackground(const QString &storePath);
    // Starts writing the copy on the worker thread, when one is kept, the catalogue is built,
    // the context has no pending work and the copy in the file was not made at the store's
    // current save token.
    void saveCopy();
    // Takes the catalogue from `build` (readStore() run elsewhere, begun after this call) once it
    // finishes. A build that fails or is cancelled leaves the catalogue to be built at first use.
    void buildFrom(Build build);
    bool isBuilding() const { return m_state == State::building; }
    // Resumes once no build is under way, without blocking the event loop.
    QCoro::Task<> ready();
    // Ends a build under way at its next row: the catalogue is then built at first use.
    void stopBuilding();

    // The table, brought up to date first: a build under way is waited for (blocking), a
    // catalogue never built is built here; with changes waiting while the table is lent, the
    // loans are asked back and waited for (blocking).
    const FileCatalogTable &table();

    // The table brought up to date as table() brings it, lent to a reader on another thread
    // that only reads it. A loan that may `stopShort` is asked back when the catalogue's thread
    // needs the table to change (its stop is set); the others are waited for.
    Loan lend(bool stopShort = true);
    // Resumes, without blocking the event loop, once lend() would not block: no build is under
    // way, and no loan is out while changes wait to be applied (such loans are asked back and
    // awaited). The catalogue may be gone when it resumes.
    QCoro::Task<> readyToLend();
    // The number of records the table held when last brought up to date (0 before it is built).
    qsizetype size() const { return m_table ? m_table->size() : 0; }

private:
    enum class State { unbuilt, building, built };
    struct Lending;

    void modelTouched(const std::shared_ptr<PersistentModel> &model) override;
    void modelRemoved(const QUuid &id) override;
    void modelSaved(const PersistentModel &model) override;

    void build();
    // Takes over the finished build's table and applies the changes kept aside meanwhile.
    void adopt();
    // The queue given, or the catalogue's own thread.
    WorkerPool &worker();
    void refresh();
    // Whether a loan of the table is out.
    bool lent() const;
    // Whether the table must change before it is read as the context sees the library.
    bool changesWaiting() const { return !m_keptAside.isEmpty() || !m_touched.isEmpty(); }
    // Asks the loans that may stop short to stop; the lending's mutex is held.
    void askLoansBack();
    // Asks the loans that may stop short to stop, and blocks until every loan is back.
    void takeBack();
    // The last loan came back: the changes kept aside meanwhile are applied.
    void loanReturned();
    // Applies the saved changes kept aside, in the order they came.
    void applyKeptAside();
    // Keeps the saved values of a record, or none for a removed one, to be applied later.
    void keepAside(const QUuid &id, std::optional<FileCatalogTable::Values> values);
    // Counts a saved change towards the next write of the copy.
    void noteSavedChange();

    ModelContext &m_context;
    // The context may go before the catalogue (its repository may outlive the container).
    QPointer<ModelContext> m_listenedTo;
    State m_state = State::unbuilt;
    std::shared_ptr<FileCatalogTable> m_table;
    // Records written and not saved since the last refresh, read again before the next use;
    // saved ones are read when they are saved, while the context still holds them.
    QHash<QUuid, std::weak_ptr<PersistentModel>> m_touched;
    // The touched ids in the order first touched, so that new records take their places in the
    // order they were inserted, as their rows will; ids no longer in m_touched are skipped.
    std::vector<QUuid> m_touchedOrder;

    // While building or lent: the last saved values of each record saved since (what the table
    // keeps of it), or none for a removed record, in the order of first change.
    QHash<QUuid, std::optional<FileCatalogTable::Values>> m_keptAside;
    std::vector<QUuid> m_keptAsideOrder;
    Build m_build;
    std::unique_ptr<QFutureWatcher<std::shared_ptr<FileCatalogTable>>> m_watcher;
    std::shared_ptr<std::atomic_bool> m_stop;
    WorkerPool *const m_queue;          // the worker given, if any
    std::unique_ptr<WorkerPool> m_pool; // the worker of its own, without one; made at first use

    QString m_copyPath;
    // The save token of the copy in the file as far as the catalogue knows (0 when it does not):
    // set on the worker once a copy is read or written.
    std::shared_ptr<std::atomic<qint64>> m_copyToken = std::make_shared<std::atomic<qint64>>(0);
    qsizetype m_changesSinceCopy = 0;
    std::unique_ptr<QTimer> m_copyTimer;

    // Shared with the loans out, which tell it when they come back.
    std::shared_ptr<Lending> m_lending;
    // Lives on the catalogue's thread: loans that come back are told to the catalogue through it.
    std::unique_ptr<QObject> m_loanDesk;
    // Those waiting in readyToLend() for the loans to come back.
    std::vector<std::shared_ptr<QPromise<void>>> m_loanWaiters;
};
