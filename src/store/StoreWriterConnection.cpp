#include "store/StoreWriterConnection.h"

#include "domain/StandardOrder.h"
#include "store/ModelContext.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"
#include "store/WalCheckpointer.h"

#include <sqlite3.h>

StoreWriterConnection::StoreWriterConnection(const QString &path, std::shared_ptr<ModelCommitLog> commits)
    : m_database(std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX))
{
    if (sqlite3_db_readonly(m_database->handle(), "main") == 1)
        throw SqliteError(SQLITE_READONLY, QStringLiteral("The library store is read-only."));
    m_database->createCollation(QStringLiteral("kavvo_standard"),
                                [](const QString &a, const QString &b) { return StandardOrder::compare(a, b); });
    // As the main connection: the log is synced at checkpoints, not at every commit, and the
    // page cache holds the trees' inner pages and the leaves a batch touches.
    m_database->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    m_database->execute(QStringLiteral("PRAGMA cache_size = -2048"));
    try {
        m_checkpointer = std::make_unique<WalCheckpointer>(m_database->handle(), path);
    } catch (const SqliteError &) {
        // sqlite's automatic checkpoints on this connection stay in place.
    }
    m_context = std::make_unique<ModelContext>(*m_database, std::move(commits));
}

StoreWriterConnection::~StoreWriterConnection()
{
    m_context.reset();
    m_checkpointer.reset();
}
