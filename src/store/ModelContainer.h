#pragma once

#include "store/ModelContext.h"

#include <QList>
#include <QString>
#include <memory>

class SqliteDatabase;
class WalCheckpointer;
struct ModelSchema;

// The object store over sqlite: one database with a table per model type and the main
// context over it. Open a file with onDisk(), or inMemory() for the same schema without a
// file. A store file of another application, one that is not a database, or one with a
// damaged page is never written: opening it fails. Opening a sound store writes nothing
// unless its tables need to change.
class ModelContainer
{
public:
    ~ModelContainer();
    ModelContainer(const ModelContainer &) = delete;
    ModelContainer &operator=(const ModelContainer &) = delete;

    // Throws SqliteError when the file cannot be opened, read or written, is damaged, or
    // belongs to another application.
    static std::unique_ptr<ModelContainer> onDisk(const QString &path, const QList<const ModelSchema *> &schemas);
    static std::unique_ptr<ModelContainer> inMemory(const QList<const ModelSchema *> &schemas);

    ModelContext &mainContext() { return *m_context; }
    bool isInMemory() const { return m_inMemory; }
    QString path() const { return m_path; }

private:
    ModelContainer(std::unique_ptr<SqliteDatabase> database, const QString &path, bool inMemory);
    void prepareSchema(const QList<const ModelSchema *> &schemas);

    std::unique_ptr<SqliteDatabase> m_database;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    std::unique_ptr<ModelContext> m_context;
    QString m_path;
    bool m_inMemory;
};
