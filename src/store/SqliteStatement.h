#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include "domain/StoredValue.h"
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement. Parameters are 1-based, as in sqlite; columns are 0-based. Texts are
// bound and read as UTF-8. step() returns true while a row is available and throws
// SqliteError on failure; reset() makes the statement reusable and clears its bindings.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) { }
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, int value) { bind(index, static_cast<qint64>(value)); }
    void bind(int index, double value);
    void bind(int index, const QString &value);
    void bindText(int index, const QByteArray &utf8);
    void bindBlob(int index, const QByteArray &bytes);

    bool step();
    // Runs a statement that yields no rows, then resets it.
    void execute();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    std::optional<QString> optionalText(int column) const;
    // Whether text(column) would equal `text`, found without decoding the column into a text of
    // its own.
    bool textEquals(int column, QStringView text) const;
    // The column's value by its stored type.
    StoredValue value(int column) const;
    // Whether value(column) would equal `value` (of the same type, with the same contents),
    // found without reading the column out.
    bool valueEquals(int column, const StoredValue &value) const;
    // The column's text read as an id in the store's form (UuidText); the null id for a value of
    // any other form. Reads the stored bytes without decoding them into a text first.
    QUuid uuid(int column) const;
    // Binds a stored value: NULL, integer, real, text or blob.
    void bindValue(int index, const StoredValue &value);

    sqlite3_stmt *handle() const { return m_stmt; }

    // Text as the store holds it, decoded from UTF-8. A leading U+FEFF is part of the text
    // and is kept (QString::fromUtf8 would take it for a byte order mark and drop it).
    static QString decodeText(const char *utf8, qsizetype size);

private:
    void check(int rc) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};
