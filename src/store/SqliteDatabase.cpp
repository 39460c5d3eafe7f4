/*
 * Opens and owns one sqlite connection, prepares statements on it, runs plain SQL and registers
 * collations. Failures of these calls are thrown as SqliteError, with the message copied out
 * before the call that would release it. Statements from prepare() hold the raw connection pointer
 * and read their own error messages through it.
 */
#include "store/SqliteDatabase.h"

#include "store/SqliteError.h"

#include <QFile>
#include <sqlite3.h>

namespace {

struct Collation
{
    std::function<int(const QString &, const QString &)> compare;
};

int collate(void *context, int lengthA, const void *a, int lengthB, const void *b)
{
    const auto *collation = static_cast<Collation *>(context);
    return collation->compare(SqliteStatement::decodeText(static_cast<const char *>(a), lengthA),
                              SqliteStatement::decodeText(static_cast<const char *>(b), lengthB));
}

void destroyCollation(void *context)
{
    delete static_cast<Collation *>(context);
}

// sqlite counts every allocation of every connection under one process-wide lock unless told
// not to before its first use; the store's writer, the index's thread and the checkpointer
// would take turns at it. Nothing here reads the counts.
void configureOnce()
{
    // A local static is initialized once, even when several threads open databases together.
    // sqlite refuses this setting after its own initialization, so the constructor calls this
    // before opening anything.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

} // namespace

SqliteDatabase::SqliteDatabase(const QString &path, int flags)
{
    configureOnce();
    if (flags == 0)
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const QByteArray encoded = path == inMemoryPath() ? path.toUtf8() : QFile::encodeName(path);
    const int rc = sqlite3_open_v2(encoded.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite usually hands back a connection even when opening fails, and that connection
        // holds the message; it is null when there was no memory for one. The destructor does not
        // run for a constructor that throws, so the connection is closed here.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(rc, message);
    }
    // Errors now carry their detailed codes, for instance 517 (SQLITE_BUSY_SNAPSHOT) instead of 5
    // (SQLITE_BUSY). Code that wants the primary code has to mask with 0xFF.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 2000);
}

SqliteDatabase::~SqliteDatabase()
{
    // With statements still open, this form puts off the release until the last one is finalized,
    // where sqlite3_close() would refuse with SQLITE_BUSY.
    sqlite3_close_v2(m_db);
}

SqliteStatement SqliteDatabase::prepare(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    return SqliteStatement(m_db, stmt);
}

void SqliteDatabase::execute(const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(rc, message);
    }
}

qint64 SqliteDatabase::queryInt(const QString &sql)
{
    SqliteStatement statement = prepare(sql);
    return statement.step() ? statement.int64(0) : 0;
}

void SqliteDatabase::createCollation(const QString &name, std::function<int(const QString &, const QString &)> compare)
{
    auto *context = new Collation{std::move(compare)};
    const int rc =
        sqlite3_create_collation_v2(m_db, name.toUtf8().constData(), SQLITE_UTF8, context, collate, destroyCollation);
    if (rc != SQLITE_OK) {
        // sqlite does not call destroyCollation when the registration itself fails, so the context
        // is still ours to delete.
        delete context;
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

bool SqliteDatabase::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}
