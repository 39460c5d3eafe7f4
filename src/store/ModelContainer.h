#pragma once

#include "store/ModelContext.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <memory>

class SqliteDatabase;
class StorePageCheck;
class WalCheckpointer;
struct ModelSchema;

// The object store over sqlite: one database with a table per model type and the main
// context over it. Open a file with onDisk(), or inMemory() for the same schema without a
// file. A store file of another application, or one that is not a database, is never
// written: opening it fails. Every page of a store file is checked beside the opening
// (pageCheck()); the store is written only once the check passes, and never after it found
// damage. Opening a sound store writes nothing unless its tables need to change.
class ModelContainer
{
public:
    ~ModelContainer();
    ModelContainer(const ModelContainer &) = delete;
    ModelContainer &operator=(const ModelContainer &) = delete;

    // Throws SqliteError when the file cannot be opened, read or written, belongs to another
    // application, or is found damaged before opening ends (its header, its schema, or any page
    // when its tables must change).
    // The page check starts once `checkAfter` has finished, when it is given.
    static std::unique_ptr<ModelContainer> onDisk(const QString &path, const QList<const ModelSchema *> &schemas,
                                                  QFuture<void> checkAfter = {});
    static std::unique_ptr<ModelContainer> inMemory(const QList<const ModelSchema *> &schemas);

    ModelContext &mainContext() { return *m_context; }
    bool isInMemory() const { return m_inMemory; }
    QString path() const { return m_path; }
    // Sets up a connection to a store as the main one is: the collation its sorts use, and for a
    // store file a log synced at checkpoints only; a small page cache.
    static void setUpConnection(SqliteDatabase &database, bool onDisk);
    // Whether another connection may write the store beside the main context (see
    // StoreWriterConnection): a store file whose page check passed, or a new one. Nothing but
    // the main context writes a store in memory, or one whose check has not passed.
    bool acceptsOtherWriters() const;
    // The check of every page of the store file; null in memory and for a new file.
    const StorePageCheck *pageCheck() const { return m_pageCheck.get(); }

private:
    ModelContainer(std::unique_ptr<SqliteDatabase> database, const QString &path, bool inMemory);
    void prepareSchema(const QList<const ModelSchema *> &schemas, const QFuture<void> &checkAfter = {});

    std::unique_ptr<SqliteDatabase> m_database;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<StorePageCheck> m_pageCheck;
    QString m_path;
    bool m_inMemory;
};
