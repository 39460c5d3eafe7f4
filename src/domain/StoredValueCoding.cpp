/*
 * Converts model values to the store's variant and back. Writers pick one alternative, with an
 * absent optional becoming NULL. Readers probe for the alternative they expect and otherwise
 * return an empty value or the caller's fallback. Reading and writing dates both go through
 * FileTimes, which decides which seconds form a date.
 */
#include "domain/StoredValueCoding.h"

#include "domain/UuidText.h"
#include "platform/core/FileTimes.h"

#include <cmath>

namespace StoredValueCoding {

StoredValue fromUuid(const QUuid &id)
{
    return UuidText::toString(id);
}

QUuid toUuid(const StoredValue &value)
{
    // Unparsable text and a value of another kind both end as the null id, just like a stored nil
    // UUID.
    if (const auto *text = std::get_if<QString>(&value))
        return UuidText::parse(*text).value_or(QUuid());
    return {};
}

StoredValue fromText(const QString &text)
{
    return text;
}

QString toText(const StoredValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return {};
}

StoredValue fromOptionalText(const std::optional<QString> &text)
{
    if (!text)
        return std::monostate{};
    return *text;
}

std::optional<QString> toOptionalText(const StoredValue &value)
{
    // Unlike toText(), this keeps NULL apart from a stored empty text.
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

qint64 toInteger(const StoredValue &value, qint64 fallback)
{
    if (const auto *i = std::get_if<qint64>(&value))
        return *i;
    return fallback;
}

bool toBoolean(const StoredValue &value, bool fallback)
{
    // Any nonzero integer counts as true, but a real such as 1.0 gives the fallback.
    if (const auto *i = std::get_if<qint64>(&value))
        return *i != 0;
    return fallback;
}

QByteArray toBytes(const StoredValue &value)
{
    if (const auto *bytes = std::get_if<QByteArray>(&value))
        return *bytes;
    // A text also reads as bytes, in its UTF-8 form.
    if (const auto *text = std::get_if<QString>(&value))
        return text->toUtf8();
    return {};
}

StoredValue fromSeconds(const std::optional<double> &seconds)
{
    if (!seconds)
        return std::monostate{};
    return *seconds;
}

std::optional<double> toSeconds(const StoredValue &value)
{
    double seconds = 0;
    if (const auto *d = std::get_if<double>(&value))
        seconds = *d;
    else if (const auto *i = std::get_if<qint64>(&value))
        seconds = static_cast<double>(*i);
    else
        return std::nullopt;
    // The converted date is discarded; the call only tests that the number can become one.
    if (!FileTimes::fromReferenceSeconds(seconds))
        return std::nullopt;
    return seconds;
}

double secondsOrZero(const StoredValue &value)
{
    return toSeconds(value).value_or(0.0);
}

double secondsFromDate(const QDateTime &date)
{
    // An invalid date becomes 0.0, which is also the value of the reference date itself.
    return date.isValid() ? FileTimes::toReferenceSeconds(date) : 0.0;
}

QDateTime dateFromSeconds(double seconds)
{
    // Seconds that form no date yield the reference date, so the result is a usable date.
    return FileTimes::fromReferenceSeconds(seconds).value_or(FileTimes::fromReferenceSeconds(0.0).value());
}

} // namespace StoredValueCoding
