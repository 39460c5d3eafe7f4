/*
 * Runs sqlite's quick check on a worker thread and turns its outcome into one verdict that other
 * threads can wait for or poll. The constructor starts the thread, which reads through its own
 * connection and ends in State::finish(), where the verdict is stored and the waiters and the
 * future are released. guardWrites() installs authorize() on the writing connection, and sqlite
 * calls it while compiling a statement, so a write blocks there until the verdict is known. The
 * mutex in State covers the verdict, the stop flag and the connection handle that the destructor
 * interrupts.
 */
#include "store/StorePageCheck.h"

#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"

#include <QPromise>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

struct StorePageCheck::State
{
    mutable std::mutex mutex;
    mutable std::condition_variable ended;
    bool done = false;
    std::optional<QString> damage;
    // Set only for a sound store, so waitForVerdict() can skip the mutex for every write after a
    // good verdict. False means either still checking or damaged, and the locked path tells the
    // two apart.
    std::atomic<bool> passed = false;
    bool stopped = false;
    sqlite3 *connection = nullptr; // while the check reads, for interrupting it
    QPromise<void> promise;
    QFuture<void> future;

    void finish(std::optional<QString> found)
    {
        {
            const std::lock_guard lock(mutex);
            damage = std::move(found);
            done = true;
            passed = !damage.has_value();
        }
        // Waiters are woken after the lock is released, so they can take the mutex at once. The
        // verdict is already stored by then, so whoever the future wakes finds it ready.
        ended.notify_all();
        promise.finish();
    }

    // True when the store may be written.
    bool waitForVerdict() const
    {
        if (passed.load(std::memory_order_acquire))
            return true;
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return done; });
        return !damage.has_value();
    }
};

StorePageCheck::StorePageCheck(const QString &path, QFuture<void> startAfter) : m_state(std::make_shared<State>())
{
    m_state->future = m_state->promise.future();
    m_state->promise.start();
    m_thread = std::thread([state = m_state, path, startAfter]() mutable {
        std::optional<QString> found;
        // A default-constructed future is not valid, and then the check begins at once.
        if (startAfter.isValid())
            startAfter.waitForFinished();
        try {
            SqliteDatabase database(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
            {
                const std::lock_guard lock(state->mutex);
                // The destructor may have run before there was a connection to interrupt. The flag
                // ends the check here, and the error thrown becomes its verdict.
                if (state->stopped)
                    throw SqliteError(SQLITE_INTERRUPT, QStringLiteral("interrupted"));
                state->connection = database.handle();
            }
            // The handle must be cleared under the lock before `database` closes it at the end of
            // the outer try block; otherwise the destructor could interrupt a closed connection.
            // Both the normal and the throwing path call this.
            const auto forget = [&state] {
                const std::lock_guard lock(state->mutex);
                state->connection = nullptr;
            };
            try {
                SqliteStatement check = database.prepare(QStringLiteral("PRAGMA quick_check(1)"));
                const QString verdict = check.step() ? check.text(0) : QString();
                if (verdict != QLatin1String("ok"))
                    found = verdict;
            } catch (...) {
                forget();
                throw;
            }
            forget();
        } catch (const SqliteError &error) {
            found = error.message();
        }
        if (found)
            found = QStringLiteral("The library store is damaged: ") + *found;
        state->finish(std::move(found));
    });
}

StorePageCheck::~StorePageCheck()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
        if (m_state->connection)
            sqlite3_interrupt(m_state->connection);
    }
    // Joining after the lock is released matters: the worker needs the same mutex to clear its
    // handle and to finish.
    m_thread.join();
}

std::optional<QString> StorePageCheck::damage() const
{
    m_state->waitForVerdict();
    const std::lock_guard lock(m_state->mutex);
    return m_state->damage;
}

QFuture<void> StorePageCheck::finished() const
{
    return m_state->future;
}

bool StorePageCheck::passed() const
{
    return m_state->passed.load(std::memory_order_acquire);
}

void StorePageCheck::guardWrites(sqlite3 *writer)
{
    sqlite3_set_authorizer(writer, &StorePageCheck::authorize, m_state.get());
}

int StorePageCheck::authorize(void *state, int action, const char *first, const char *second, const char *,
                              const char *)
{
    bool writes = false;
    switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        break;
    case SQLITE_PRAGMA:
        // A pragma that sets a value may write the header; these write pages without one.
        writes = second != nullptr || std::strcmp(first, "wal_checkpoint") == 0
            || std::strcmp(first, "incremental_vacuum") == 0 || std::strcmp(first, "optimize") == 0;
        break;
    default:
        // Inserts, updates, deletes and every change of the schema.
        writes = true;
        break;
    }
    if (!writes)
        return SQLITE_OK;
    return static_cast<State *>(state)->waitForVerdict() ? SQLITE_OK : SQLITE_DENY;
}
