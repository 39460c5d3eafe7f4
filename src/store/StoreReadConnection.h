#pragma once

#include "domain/StoredValue.h"
#include "store/SqliteStatement.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class SqliteDatabase;
struct ModelSchema;

// A read-only connection to a store file, for reading what was saved on a thread other than
// the main context's, without holding up its writes. One visit reads one consistent snapshot:
// the saves committed before it began, none of those committed while it runs. Use one
// connection on one thread at a time. Errors throw SqliteError.
class StoreReadConnection
{
public:
    // Opens the store file at `path` for reading; throws SqliteError when it cannot.
    explicit StoreReadConnection(const QString &path);
    ~StoreReadConnection();
    StoreReadConnection(const StoreReadConnection &) = delete;
    StoreReadConnection &operator=(const StoreReadConnection &) = delete;

    // The number of saved rows of the type.
    qint64 rowCount(const ModelSchema &schema);
    // The highest row id of the type's table, found without counting: at least the number of
    // its rows, and as many when none was ever deleted from its end.
    qint64 rowIdCeiling(const ModelSchema &schema);
    // Visits every saved row of the type in its table's order, with the stored values of
    // `attributes`, until `onRow` returns false.
    void visitRows(const ModelSchema &schema, const QList<int> &attributes,
                   const std::function<bool(const QUuid &id, const QList<StoredValue> &values)> &onRow);
    // A statement over every saved row of the type in its table's order, for reading the
    // columns directly: the id in column 0, then the columns of `attributes` in their order.
    // Stepping it reads one snapshot.
    SqliteStatement selectRows(const ModelSchema &schema, const QList<int> &attributes);
    // The values of `column` of the saved rows of the type whose attribute `attribute` holds
    // `value`, read as ids by one statement (rows whose column is not an id are left out).
    QList<QUuid> idsWhere(const ModelSchema &schema, int column, int attribute, const QUuid &value);
    // A statement of the caller's over the saved rows, to keep and run again; each run (from its
    // first step to its reset) reads one snapshot.
    SqliteStatement prepare(const QString &sql);

private:
    std::unique_ptr<SqliteDatabase> m_database;
};
