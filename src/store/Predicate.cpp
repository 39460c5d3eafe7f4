/*
 * Holds a condition as a small tree and evaluates it in two ways: matches() tests an object in
 * memory, while sql() writes a WHERE clause with placeholders and appends the values to bind in
 * the same order. The factories set the operator and its operands; both evaluators switch on that
 * operator, and a conjunction recurses into its terms. The two are meant to agree on the same
 * data, so a change to an operator in one belongs in the other as well.
 */
#include "store/Predicate.h"

#include "domain/ModelSchema.h"
#include "domain/PersistentModel.h"
#include "domain/StoredValueCoding.h"

#include <QLocale>

namespace {

// The quotes make the name an SQL identifier, so an attribute called like a keyword still names a
// column. The index must be one of the schema's; the -1 of a conjunction never gets here.
QString column(const ModelSchema &schema, int attribute)
{
    return u'"' + schema.attributes.at(attribute).name + u'"';
}

// The smallest text that sorts (bytewise) after every text beginning with `prefix`, or
// nothing when there is none.
std::optional<QByteArray> upperBound(QByteArray prefix)
{
    // Raising the last byte is enough: "ab" gives "ac". 0xFF cannot be raised, so it is dropped
    // and the byte before it is tried: 61 FF gives 62. The result can be invalid UTF-8, as when C2
    // BF becomes C2 C0, which is why it stays a byte array.
    while (!prefix.isEmpty()) {
        auto last = static_cast<unsigned char>(prefix.back());
        if (last < 0xFF) {
            prefix.back() = static_cast<char>(last + 1);
            return prefix;
        }
        prefix.chop(1);
    }
    return std::nullopt;
}

// Appends `text` as a JSON string. Only the quote, the backslash and control characters need
// escaping; everything else stands as it is.
void appendJsonString(QString &json, const QString &text)
{
    static constexpr char16_t hex[] = u"0123456789abcdef";
    json += u'"';
    // Runs of characters that need no escape, which is nearly every path, go in whole.
    const QChar *const data = text.constData();
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = data[i].unicode();
        if (u != u'"' && u != u'\\' && u >= 0x20)
            continue;
        // Flushes the run before the escaped character and starts the next run just past it. For
        // a"b, the a goes in here, then the escaped quote, and the b follows after the loop.
        json.append(data + plain, i - plain);
        plain = i + 1;
        if (u == u'"' || u == u'\\') {
            json += u'\\';
            json += QChar(u);
        } else {
            // Only characters below 0x20 get here, so two hex digits are enough: 0x1F ends in 1f.
            json += QStringLiteral("\\u00");
            json += QChar(hex[u >> 4]);
            json += QChar(hex[u & 0xF]);
        }
    }
    json.append(data + plain, text.size() - plain);
    json += u'"';
}

} // namespace

Predicate Predicate::equal(int attribute, const QUuid &value)
{
    return {Op::equal, attribute, StoredValueCoding::fromUuid(value)};
}

Predicate Predicate::equal(int attribute, const QString &value)
{
    return {Op::equal, attribute, value};
}

Predicate Predicate::equal(int attribute, qint64 value)
{
    return {Op::equal, attribute, value};
}

Predicate Predicate::notEqual(int attribute, const QUuid &value)
{
    return {Op::notEqual, attribute, StoredValueCoding::fromUuid(value)};
}

Predicate Predicate::notEqual(int attribute, const QString &value)
{
    return {Op::notEqual, attribute, value};
}

Predicate Predicate::notNull(int attribute)
{
    return {Op::notEqual, attribute, StoredValue{}};
}

Predicate Predicate::less(int attribute, qint64 value)
{
    return {Op::less, attribute, value};
}

Predicate Predicate::atOrAfter(int attribute, const QDateTime &value)
{
    return {Op::greaterOrEqual, attribute, StoredValueCoding::secondsFromDate(value)};
}

Predicate Predicate::in(int attribute, const QList<QUuid> &values)
{
    Predicate p(Op::in, attribute, {});
    p.m_list.reserve(values.size());
    for (const QUuid &id : values)
        p.m_list.append(StoredValueCoding::fromUuid(id));
    return p;
}

Predicate Predicate::in(int attribute, const QList<QString> &values)
{
    Predicate p(Op::in, attribute, {});
    p.m_list.reserve(values.size());
    for (const QString &text : values)
        p.m_list.append(text);
    return p;
}

Predicate Predicate::startsWith(int attribute, const QString &prefix)
{
    return {Op::startsWith, attribute, prefix};
}

Predicate Predicate::both(Predicate a, Predicate b)
{
    Predicate p(Op::conjunction, -1, {});
    p.m_terms.push_back(std::move(a));
    p.m_terms.push_back(std::move(b));
    return p;
}

bool Predicate::matches(const PersistentModel &model) const
{
    switch (m_op) {
    case Op::all:
        return true;
    case Op::equal:
        return compareStoredValues(model.storedValue(m_attribute), m_value) == 0;
    case Op::notEqual:
        return compareStoredValues(model.storedValue(m_attribute), m_value) != 0;
    case Op::less: {
        const StoredValue value = model.storedValue(m_attribute);
        // A missing value is never less, just as NULL < 5 is not true in SQL. Without the index
        // test, the place compareStoredValues() gives to nulls would decide.
        return value.index() != 0 && compareStoredValues(value, m_value) < 0;
    }
    case Op::greaterOrEqual: {
        const StoredValue value = model.storedValue(m_attribute);
        return value.index() != 0 && compareStoredValues(value, m_value) >= 0;
    }
    case Op::in: {
        const StoredValue value = model.storedValue(m_attribute);
        for (const StoredValue &candidate : m_list) {
            if (compareStoredValues(value, candidate) == 0)
                return true;
        }
        return false;
    }
    case Op::startsWith: {
        const StoredValue value = model.storedValue(m_attribute);
        const auto *text = std::get_if<QString>(&value);
        return text && text->startsWith(std::get<QString>(m_value));
    }
    case Op::conjunction:
        for (const Predicate &term : m_terms) {
            if (!term.matches(model))
                return false;
        }
        return true;
    }
    return false;
}

QString Predicate::sql(const ModelSchema &schema, QList<StoredValue> &bindings) const
{
    switch (m_op) {
    case Op::all:
        return QStringLiteral("1");
    case Op::equal:
        // In SQL "= NULL" is never true, so a null value needs IS NULL, and no placeholder or
        // binding goes with it.
        if (m_value.index() == 0)
            return column(schema, m_attribute) + QStringLiteral(" IS NULL");
        bindings.append(m_value);
        return column(schema, m_attribute) + QStringLiteral(" = ?");
    case Op::notEqual:
        bindings.append(m_value);
        // IS NOT compares NULL like an ordinary value, where <> would yield NULL and drop the row.
        // So a row without a value passes notEqual(), and the null bound for notNull() leaves just
        // the rows that hold something.
        return column(schema, m_attribute) + QStringLiteral(" IS NOT ?");
    case Op::less:
        bindings.append(m_value);
        return column(schema, m_attribute) + QStringLiteral(" < ?");
    case Op::greaterOrEqual:
        bindings.append(m_value);
        return column(schema, m_attribute) + QStringLiteral(" >= ?");
    case Op::in: {
        // One JSON array parameter, whatever the list's length: no limit on bound variables.
        QString json;
        json.reserve(m_list.size() * 48 + 2);
        json += u'[';
        for (const StoredValue &value : m_list) {
            // A length of 1 means that only the bracket is there, so the first element gets no
            // comma. An empty list gives [], from which IN matches nothing, like the loop in
            // matches().
            if (json.size() > 1)
                json += u',';
            if (const auto *text = std::get_if<QString>(&value))
                appendJsonString(json, *text);
            else if (const auto *number = std::get_if<qint64>(&value))
                json += QString::number(*number);
            else if (const auto *real = std::get_if<double>(&value))
                json += QString::number(*real, 'g', QLocale::FloatingPointShortest);
            else
                json += QStringLiteral("null");
        }
        json += u']';
        bindings.append(json);
        return column(schema, m_attribute) + QStringLiteral(" IN (SELECT value FROM json_each(?))");
    }
    case Op::startsWith: {
        // A range on the column lets sqlite use an index; substr() is the exact test, so
        // characters such as % and _ mean nothing special.
        const QString &prefix = std::get<QString>(m_value);
        const QString col = column(schema, m_attribute);
        if (prefix.isEmpty())
            return col + QStringLiteral(" IS NOT NULL");
        QString clause;
        const QByteArray utf8 = prefix.toUtf8();
        if (const auto bound = upperBound(utf8)) {
            bindings.append(prefix);
            // sqlite sorts a blob after every text, so if these bytes were bound as a blob, the
            // range would have no upper end.
            bindings.append(*bound);
            clause = col + QStringLiteral(" >= ? AND ") + col + QStringLiteral(" < ? AND ");
        }
        // One for length(), one for the comparison. The list has to follow the placeholders: for
        // "ab" it gets ab, ac, ab, ab.
        bindings.append(prefix);
        bindings.append(prefix);
        return u'(' + clause + QStringLiteral("substr(") + col + QStringLiteral(", 1, length(?)) = ?)");
    }
    case Op::conjunction: {
        QStringList parts;
        // Each term appends its bindings as its text is made, so values and placeholders line up
        // from left to right.
        for (const Predicate &term : m_terms)
            parts.append(u'(' + term.sql(schema, bindings) + u')');
        return parts.join(QStringLiteral(" AND "));
    }
    }
    return QStringLiteral("0");
}
