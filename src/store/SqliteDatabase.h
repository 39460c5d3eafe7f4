#pragma once

#include "store/SqliteStatement.h"

#include <QString>
#include <functional>

struct sqlite3;

// One sqlite connection, closed on destruction. Errors throw SqliteError.
class SqliteDatabase
{
public:
    // Flags as for sqlite3_open_v2; defaults to read-write, create.
    explicit SqliteDatabase(const QString &path, int flags = 0);
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;
    ~SqliteDatabase();

    static QString inMemoryPath() { return QStringLiteral(":memory:"); }

    SqliteStatement prepare(const QString &sql);
    // Runs one or more statements that yield no rows.
    void execute(const QString &sql);
    // Runs a query whose first row's first column is an integer; 0 when it yields no row.
    qint64 queryInt(const QString &sql);

    // Registers a collation named `name` that orders UTF-8 texts with `compare`.
    void createCollation(const QString &name, std::function<int(const QString &, const QString &)> compare);

    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};
