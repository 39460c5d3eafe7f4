#pragma once

#include "domain/StoredValue.h"

#include <QDateTime>
#include <QUuid>
#include <optional>

// Conversions between model values and their stored form. A stored value of the wrong kind
// reads as the given fallback, so a damaged row never fails a read.
namespace StoredValueCoding {

StoredValue fromUuid(const QUuid &id);
QUuid toUuid(const StoredValue &value);

StoredValue fromText(const QString &text);
QString toText(const StoredValue &value);
StoredValue fromOptionalText(const std::optional<QString> &text);
std::optional<QString> toOptionalText(const StoredValue &value);

qint64 toInteger(const StoredValue &value, qint64 fallback = 0);
bool toBoolean(const StoredValue &value, bool fallback = false);
QByteArray toBytes(const StoredValue &value);

// Dates are kept as seconds since 1 January 2001.
StoredValue fromSeconds(const std::optional<double> &seconds);
std::optional<double> toSeconds(const StoredValue &value);
double secondsOrZero(const StoredValue &value);
double secondsFromDate(const QDateTime &date);
QDateTime dateFromSeconds(double seconds);

} // namespace StoredValueCoding
