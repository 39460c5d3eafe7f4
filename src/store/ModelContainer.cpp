#include "store/ModelContainer.h"

#include "domain/ModelSchema.h"
#include "domain/StandardOrder.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"
#include "store/StorePageCheck.h"
#include "store/WalCheckpointer.h"

#include <QSet>
#include <sqlite3.h>

namespace {

// Marks the files this store writes ("KAVV"), so that a foreign database is never touched.
constexpr qint64 kApplicationID = 0x4B415656;

QString columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::uuid:
    case AttributeType::text:
        return QStringLiteral("TEXT");
    case AttributeType::integer:
    case AttributeType::boolean:
        return QStringLiteral("INTEGER");
    case AttributeType::real:
    case AttributeType::date:
        return QStringLiteral("REAL");
    case AttributeType::bytes:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

// Lookups the library makes often: records by path, memberships by root and by file. A
// membership's seen generation is left out of the root's index: every scan writes it anew on
// each of the root's memberships, and an index that held it would move an entry for each.
const char *const kIndexes[] = {
    R"(CREATE INDEX IF NOT EXISTS "FileRecord_normalizedPath" ON "FileRecord" ("normalizedPath"))",
    R"(CREATE INDEX IF NOT EXISTS "RootMembership_rootID" ON "RootMembership" ("rootID"))",
    R"(DROP INDEX IF EXISTS "RootMembership_rootID_lastSeenGeneration")",
    R"(CREATE INDEX IF NOT EXISTS "RootMembership_fileID" ON "RootMembership" ("fileID"))",
};

} // namespace

ModelContainer::ModelContainer(std::unique_ptr<SqliteDatabase> database, const QString &path, bool inMemory)
    : m_database(std::move(database)), m_path(path), m_inMemory(inMemory)
{
    m_context = std::make_unique<ModelContext>(*m_database);
}

ModelContainer::~ModelContainer()
{
    m_context.reset();
    m_checkpointer.reset();
    if (m_pageCheck) {
        // Closing copies the log into the file: not into a store that may be damaged.
        if (!m_pageCheck->passed())
            sqlite3_db_config(m_database->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_set_authorizer(m_database->handle(), nullptr, nullptr);
        m_pageCheck.reset();
    }
}

std::unique_ptr<ModelContainer> ModelContainer::onDisk(const QString &path, const QList<const ModelSchema *> &schemas,
                                                      QFuture<void> checkAfter)
{
    // The context that writes is used on one thread only: its connection needs no lock of its own.
    auto database =
        std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (sqlite3_db_readonly(database->handle(), "main") == 1)
        throw SqliteError(SQLITE_READONLY, QStringLiteral("The library store is read-only."));
    std::unique_ptr<ModelContainer> container(new ModelContainer(std::move(database), path, false));
    container->prepareSchema(schemas, checkAfter);
    try {
        // Saves never wait for the log to be copied back into the file.
        container->m_checkpointer = std::make_unique<WalCheckpointer>(container->m_database->handle(), path);
    } catch (const SqliteError &) {
        // sqlite's automatic checkpoints on the writing connection stay in place.
    }
    return container;
}

void ModelContainer::setUpConnection(SqliteDatabase &database, bool onDisk)
{
    database.createCollation(QStringLiteral("kavvo_standard"),
                             [](const QString &a, const QString &b) { return StandardOrder::compare(a, b); });
    // The log is synced at checkpoints, not at every commit.
    if (onDisk)
        database.execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // The library's queries read the repository's catalogue, not the tables: the store's
    // own reads are lookups by path and id, which a small page cache serves (the tree's inner
    // pages and the few leaves a batch touches; a rescan over 100,000 files ran no slower with
    // 2 MB than with 16). Pages are not mapped, so the process's memory does not grow with the
    // file.
    database.execute(QStringLiteral("PRAGMA cache_size = -2048"));
}

bool ModelContainer::acceptsOtherWriters() const
{
    return !m_inMemory && (!m_pageCheck || (m_pageCheck->finished().isFinished() && m_pageCheck->passed()));
}

std::unique_ptr<ModelContainer> ModelContainer::inMemory(const QList<const ModelSchema *> &schemas)
{
    auto database = std::make_unique<SqliteDatabase>(SqliteDatabase::inMemoryPath());
    std::unique_ptr<ModelContainer> container(new ModelContainer(std::move(database), QString(), true));
    container->prepareSchema(schemas);
    return container;
}

void ModelContainer::prepareSchema(const QList<const ModelSchema *> &schemas, const QFuture<void> &checkAfter)
{
    SqliteDatabase &db = *m_database;
    // Reading the header fails here for a file that is not a database.
    const qint64 applicationID = db.queryInt(QStringLiteral("PRAGMA application_id"));
    const qint64 tableCount = db.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (applicationID != kApplicationID && (applicationID != 0 || tableCount != 0))
        throw SqliteError(SQLITE_NOTADB, QStringLiteral("The library store belongs to another application."));
    // A page damaged past the header shows only when it is read, perhaps long after opening:
    // every page is checked before anything is written. The check reads beside this
    // connection, which meanwhile serves reads; a store still in rollback mode is checked here
    // first, since switching it to the log below writes its header.
    if (!m_inMemory && tableCount != 0) {
        bool logged = false;
        {
            SqliteStatement mode = db.prepare(QStringLiteral("PRAGMA journal_mode"));
            logged = mode.step() && mode.text(0) == QLatin1String("wal");
        }
        m_pageCheck = std::make_unique<StorePageCheck>(m_path, checkAfter);
        if (!logged) {
            if (const std::optional<QString> damage = m_pageCheck->damage())
                throw SqliteError(SQLITE_CORRUPT, *damage);
        }
    }
    if (!m_inMemory)
        db.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    setUpConnection(db, !m_inMemory);

    db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const qint64 schemaVersion = db.queryInt(QStringLiteral("PRAGMA schema_version"));
        // Written only to a new store: setting it rewrites the header page, and opening a
        // store should leave its file as it was.
        if (applicationID != kApplicationID)
            db.execute(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationID));
        for (const ModelSchema *schema : schemas) {
            QStringList columns;
            for (const AttributeInfo &attribute : schema->attributes) {
                QString column = quoted(attribute.name) + u' ' + columnType(attribute.type);
                if (attribute.name == QLatin1String("id"))
                    column += QStringLiteral(" NOT NULL UNIQUE");
                columns.append(column);
            }
            db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(schema->entityName) + QStringLiteral(" (")
                       + columns.join(QStringLiteral(", ")) + u')');
            // A store written by an older build lacks newer attributes: add them (NULL reads
            // as the attribute's default).
            QSet<QString> existing;
            SqliteStatement info = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
            info.bind(1, schema->entityName);
            while (info.step())
                existing.insert(info.text(0));
            for (const AttributeInfo &attribute : schema->attributes) {
                if (!existing.contains(attribute.name)) {
                    db.execute(QStringLiteral("ALTER TABLE ") + quoted(schema->entityName)
                               + QStringLiteral(" ADD COLUMN ") + quoted(attribute.name) + u' '
                               + columnType(attribute.type));
                }
            }
        }
        for (const char *index : kIndexes) {
            try {
                db.execute(QString::fromLatin1(index));
            } catch (const SqliteError &) {
                // The table is not part of this container's schema.
            }
        }
        // Tables or indexes that had to change wait for the verdict on the pages.
        if (m_pageCheck && db.queryInt(QStringLiteral("PRAGMA schema_version")) != schemaVersion) {
            if (const std::optional<QString> damage = m_pageCheck->damage())
                throw SqliteError(SQLITE_CORRUPT, *damage);
        }
        db.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        if (db.inTransaction())
            db.execute(QStringLiteral("ROLLBACK"));
        throw;
    }
    if (m_pageCheck)
        m_pageCheck->guardWrites(db.handle());
}
