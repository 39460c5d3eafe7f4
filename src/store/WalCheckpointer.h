#pragma once

#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

class SqliteDatabase;
struct sqlite3;

// Copies a database's write-ahead log back into the database file on a thread of its own, so
// that the connection that writes never pauses for it. Takes over from sqlite's automatic
// checkpoints on that connection: once commits have added `threshold` frames to the log since
// the last checkpoint was queued (or after any commit that leaves four times that in it), a
// passive checkpoint runs on the worker's own connection, concurrently with further reads and
// writes. Stops (waiting for a running checkpoint) when destroyed, and hands checkpoints
// back to the writing connection then.
class WalCheckpointer
{
public:
    // Opens a second connection to the database at `path`; throws SqliteError when it can't.
    WalCheckpointer(sqlite3 *writer, const QString &path, int threshold = 1000);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Waits until no checkpoint is queued or running.
    void waitForIdle();

private:
    static int walHook(void *context, sqlite3 *db, const char *database, int frames);
    void checkpoint();

    sqlite3 *m_writer;
    int m_threshold;
    std::unique_ptr<SqliteDatabase> m_connection; // used on the pool's thread only
    std::atomic<bool> m_queued = false;
    int m_framesAtQueue = 0; // the log's length when the last checkpoint was queued (writer's thread)
    // A thread of the checkpointer's own rather than a queue of the executors: its job uses the
    // checkpointer and its connection, which it does not own, so the destructor waits for it;
    // that wait is short and bounded, as a passive checkpoint never waits for a lock, only for
    // the frames it copies. The stores that keep one (the library's containers, the full-text
    // index, the scans' writer) are made below the executors' owners, some before them.
    QThreadPool m_pool;
};
