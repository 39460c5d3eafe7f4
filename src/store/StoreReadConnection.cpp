/*
 * Builds the SELECT statements that read a type's saved rows, taking table and column names from
 * its schema, and runs them on one read-only connection. selectRows() fixes the column layout that
 * visitRows() relies on: the id first, then the requested attributes.
 */
#include "store/StoreReadConnection.h"

#include "domain/ModelSchema.h"
#include "domain/StoredValueCoding.h"
#include "store/SqliteDatabase.h"

#include <QStringList>
#include <sqlite3.h>

namespace {

// Quoted, a name that is also an SQL keyword, such as "order" or "group", still reads as an
// identifier.
QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

} // namespace

// Used by one thread at a time, so sqlite need not lock it at every call.
StoreReadConnection::StoreReadConnection(const QString &path)
    : m_database(std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX))
{ }

StoreReadConnection::~StoreReadConnection() = default;

qint64 StoreReadConnection::rowCount(const ModelSchema &schema)
{
    return m_database->queryInt(QStringLiteral("SELECT count(*) FROM ") + quoted(schema.entityName));
}

// max() over an empty table is NULL, which coalesce turns into 0.
qint64 StoreReadConnection::rowIdCeiling(const ModelSchema &schema)
{
    return m_database->queryInt(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM ") + quoted(schema.entityName));
}

SqliteStatement StoreReadConnection::selectRows(const ModelSchema &schema, const QList<int> &attributes)
{
    // Attribute 0 of the schema holds the row's id. With `attributes` {3, 1}, the result columns
    // are attribute 0, attribute 3 and attribute 1.
    QStringList columns{quoted(schema.attributes.at(0).name)};
    for (const int attribute : attributes)
        columns.append(quoted(schema.attributes.at(attribute).name));
    return m_database->prepare(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                               + quoted(schema.entityName) + QStringLiteral(" ORDER BY rowid"));
}

void StoreReadConnection::visitRows(const ModelSchema &schema, const QList<int> &attributes,
                                    const std::function<bool(const QUuid &, const QList<StoredValue> &)> &onRow)
{
    // One statement is one read transaction, so the rows are one snapshot.
    SqliteStatement query = selectRows(schema, attributes);
    // One list is refilled for every row, so `onRow` must copy what it wants to keep after it
    // returns.
    QList<StoredValue> values(attributes.size());
    while (query.step()) {
        const QUuid id = StoredValueCoding::toUuid(query.value(0));
        // Shifted by one because column 0 is the id.
        for (qsizetype i = 0; i < attributes.size(); ++i)
            values[i] = query.value(int(i) + 1);
        if (!onRow(id, values))
            break;
    }
}

// The ids come in no promised order, and an id held by several matching rows appears once for each
// of them.
QList<QUuid> StoreReadConnection::idsWhere(const ModelSchema &schema, int column, int attribute, const QUuid &value)
{
    SqliteStatement query =
        m_database->prepare(QStringLiteral("SELECT ") + quoted(schema.attributes.at(column).name)
                            + QStringLiteral(" FROM ") + quoted(schema.entityName) + QStringLiteral(" WHERE ")
                            + quoted(schema.attributes.at(attribute).name) + QStringLiteral(" = ?"));
    query.bindValue(1, StoredValueCoding::fromUuid(value));
    QList<QUuid> ids;
    while (query.step()) {
        if (const QUuid id = query.uuid(0); !id.isNull())
            ids.append(id);
    }
    return ids;
}

SqliteStatement StoreReadConnection::prepare(const QString &sql)
{
    return m_database->prepare(sql);
}
