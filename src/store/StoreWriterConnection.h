#pragma once

#include <QString>
#include <memory>

class ModelCommitLog;
class ModelContext;
class SqliteDatabase;
class WalCheckpointer;

// A second connection that writes a store file, with a context of its own over it, for writes
// that run beside the GUI thread. Made, used and destroyed on one thread of its own. Its saves
// are counted with those of the store's main context (one commit log), its log is checkpointed
// beside it, and it reads and writes as the main connection does. Throws SqliteError when the
// file cannot be opened for writing.
class StoreWriterConnection
{
public:
    StoreWriterConnection(const QString &path, std::shared_ptr<ModelCommitLog> commits);
    ~StoreWriterConnection();
    StoreWriterConnection(const StoreWriterConnection &) = delete;
    StoreWriterConnection &operator=(const StoreWriterConnection &) = delete;

    ModelContext &context() { return *m_context; }

private:
    std::unique_ptr<SqliteDatabase> m_database;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    std::unique_ptr<ModelContext> m_context;
};
