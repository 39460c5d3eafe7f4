#include "store/WalCheckpointer.h"

#include "platform/core/Logging.h"
#include "store/SqliteDatabase.h"

#include <sqlite3.h>

WalCheckpointer::WalCheckpointer(sqlite3 *writer, const QString &path, int threshold)
    : m_writer(writer), m_threshold(threshold),
      m_connection(std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE))
{
    // A first read makes this connection open the log; until then it cannot checkpoint it.
    m_connection->queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    // Replaces the writer's automatic checkpoints.
    sqlite3_wal_hook(m_writer, &WalCheckpointer::walHook, this);
}

WalCheckpointer::~WalCheckpointer()
{
    sqlite3_wal_hook(m_writer, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(m_writer, m_threshold);
    m_pool.waitForDone();
    m_connection.reset();
}

void WalCheckpointer::waitForIdle()
{
    m_pool.waitForDone();
}

int WalCheckpointer::walHook(void *context, sqlite3 *, const char *, int frames)
{
    auto *self = static_cast<WalCheckpointer *>(context);
    // A log that the writer started again from its beginning holds fewer frames than before.
    if (frames < self->m_framesAtQueue)
        self->m_framesAtQueue = 0;
    // Counted from the last checkpoint queued rather than from the log's start: while the writer
    // keeps committing, a checkpoint rarely copies the whole log, so the log is not started again,
    // and its length alone would queue a checkpoint (and its syncs) after nearly every commit.
    // Only a log grown long is checkpointed after every commit until one catches up with it and
    // the writer can start it again.
    const bool due = frames - self->m_framesAtQueue >= self->m_threshold || frames >= 4 * self->m_threshold;
    if (due && !self->m_queued.exchange(true)) {
        self->m_framesAtQueue = frames;
        self->m_pool.start([self] { self->checkpoint(); });
    }
    return SQLITE_OK;
}

void WalCheckpointer::checkpoint()
{
    m_queued = false;
    int logged = 0, copied = 0;
    const int rc =
        sqlite3_wal_checkpoint_v2(m_connection->handle(), "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        qCWarning(lcStore, "Checkpoint of %s failed: %s", sqlite3_db_filename(m_connection->handle(), "main"),
                  sqlite3_errstr(rc));
}
