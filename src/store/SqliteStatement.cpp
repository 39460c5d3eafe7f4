/*
 * Owns one prepared sqlite statement and moves values between it and Qt types. Values are bound
 * first, step() then moves to a row, and the column readers look at that row until the next step()
 * or reset(). Parameter indexes count from 1, columns from 0. Binding errors go through check()
 * and stepping errors through step(), both ending in SqliteError. A statement can be run again
 * after reset(), but its parameters have to be bound anew.
 */
#include "store/SqliteStatement.h"

#include "domain/UuidText.h"
#include "store/SqliteError.h"

#include <QAnyStringView>
#include <QStringDecoder>
#include <cstring>
#include <sqlite3.h>
#include <utility>

// The source is left with null pointers, so its destructor finalizes nothing: sqlite3_finalize()
// ignores null.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{ }

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    // Without this test, moving a statement onto itself would finalize it and then keep the dead
    // pointer.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

QString SqliteStatement::decodeText(const char *utf8, qsizetype size)
{
    // Only a text that starts with the mark needs the slower decoder that keeps it.
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    if (size < 3 || std::memcmp(utf8, kMark, 3) != 0)
        return QString::fromUtf8(utf8, size);
    // QString::fromUtf8() drops a leading byte order mark, so a stored text would change by being
    // read. With this flag the bytes EF BB BF 61 give two characters, U+FEFF and a, rather than a
    // alone.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8, size));
}

// NULL, a column of another type and text that does not parse all give the null QUuid; a caller
// that must tell them apart has to look at the column itself.
QUuid SqliteStatement::uuid(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return UuidText::parse(QByteArrayView(text, sqlite3_column_bytes(m_stmt, column))).value_or(QUuid());
}

// The message belongs to the connection's latest call, so this has to run right after the call
// that returned rc.
void SqliteStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void SqliteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index));
}

void SqliteStatement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
}

void SqliteStatement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
}

void SqliteStatement::bind(int index, const QString &value)
{
    bindText(index, value.toUtf8());
}

// SQLITE_TRANSIENT makes sqlite copy the bytes during the call, so the array may be a temporary,
// as it is in bind() for strings.
void SqliteStatement::bindText(int index, const QByteArray &utf8)
{
    check(sqlite3_bind_text64(m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqliteStatement::bindBlob(int index, const QByteArray &bytes)
{
    // An empty QByteArray still binds an empty blob, never NULL.
    static const char empty = 0;
    const char *data = bytes.isEmpty() ? &empty : bytes.constData();
    check(sqlite3_bind_blob64(m_stmt, index, data, static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT));
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is copied before the reset, which is a further call on the connection. The reset
    // leaves the statement ready to run again, with its bindings still in place.
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    throw SqliteError(rc, message);
}

// Rows are stepped over and discarded. If step() throws, reset() is not reached and the bindings
// stay.
void SqliteStatement::execute()
{
    while (step()) { }
    reset();
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset() alone keeps the old values. Once cleared, a parameter that is not bound
    // again reads as NULL instead of a leftover from the previous run.
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // Asked for after the text, since sqlite3_column_text() may convert the value and the size has
    // to be that of the UTF-8 form. Using the size also keeps texts with embedded zero characters
    // whole.
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? decodeText(data, size) : QString();
}

// Compares the UTF-8 bytes with the string directly, without building a QString for each row. NULL
// counts as equal to an empty text here; valueEquals() checks the type first and does tell them
// apart.
bool SqliteStatement::textEquals(int column, QStringView text) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    if (!data)
        return text.isEmpty();
    // A text that starts with the mark is decoded as text() decodes it.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        return decodeText(data, size) == text;
    return QAnyStringView::equal(QUtf8StringView(data, size), text);
}

QByteArray SqliteStatement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    // sqlite returns a null pointer for a zero-length blob as well as for NULL, so both come out
    // empty; isNull() tells them apart.
    return data ? QByteArray(data, size) : QByteArray();
}

std::optional<QString> SqliteStatement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

// The type comes from the value in this row, not from the column's declaration: one column can
// give a qint64 for 5 and a double for 5.5.
StoredValue SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return static_cast<qint64>(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_TEXT:
        return text(column);
    case SQLITE_BLOB:
        return blob(column);
    default:
        return std::monostate{};
    }
}

// The indexes are the positions of the types in StoredValue: 0 null, 1 qint64, 2 double, 3
// QString, 4 QByteArray. Types must match too, so a stored integer 1 does not equal the double
// 1.0. Reordering the variant would break this and bindValue().
bool SqliteStatement::valueEquals(int column, const StoredValue &value) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return value.index() == 1 && std::get<qint64>(value) == sqlite3_column_int64(m_stmt, column);
    case SQLITE_FLOAT:
        return value.index() == 2 && std::get<double>(value) == sqlite3_column_double(m_stmt, column);
    case SQLITE_TEXT:
        return value.index() == 3 && textEquals(column, std::get<QString>(value));
    case SQLITE_BLOB:
        return value.index() == 4 && std::get<QByteArray>(value) == blob(column);
    default:
        return value.index() == 0;
    }
}

void SqliteStatement::bindValue(int index, const StoredValue &value)
{
    switch (value.index()) {
    case 1:
        bind(index, std::get<qint64>(value));
        break;
    case 2:
        bind(index, std::get<double>(value));
        break;
    case 3:
        bind(index, std::get<QString>(value));
        break;
    case 4:
        bindBlob(index, std::get<QByteArray>(value));
        break;
    default:
        bindNull(index);
        break;
    }
}
