/*
 * Opens a writing connection and builds a checkpointer and a context on it, each using the same
 * open database. A store without a checkpointer still works.
 */
#include "store/StoreWriterConnection.h"

#include "store/ModelContainer.h"
#include "store/ModelContext.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"
#include "store/WalCheckpointer.h"

#include <sqlite3.h>

StoreWriterConnection::StoreWriterConnection(const QString &path, std::shared_ptr<ModelCommitLog> commits)
    : m_database(std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX))
{
    // sqlite can fall back to read-only access when the file permits no writing, so a successful
    // open is not enough.
    if (sqlite3_db_readonly(m_database->handle(), "main") == 1)
        throw SqliteError(SQLITE_READONLY, QStringLiteral("The library store is read-only."));
    ModelContainer::setUpConnection(*m_database, true);
    try {
        m_checkpointer = std::make_unique<WalCheckpointer>(m_database->handle(), path);
    } catch (const SqliteError &) {
        // sqlite's automatic checkpoints on this connection stay in place.
    }
    m_context = std::make_unique<ModelContext>(*m_database, std::move(commits));
}

StoreWriterConnection::~StoreWriterConnection()
{
    // Both use the database, so they go before it. The checkpointer outlives the context and still
    // needs the open handle to remove its hook.
    m_context.reset();
    m_checkpointer.reset();
}
