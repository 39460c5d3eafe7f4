#pragma once

#include <QByteArray>
#include <QString>
#include <variant>

// The value of one persisted attribute as the store keeps it: NULL, an integer (also Booleans),
// a real (dates, as seconds since 1 January 2001), a text (also UUIDs and enumeration case
// names) or bytes.
using StoredValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// Orders two stored values of the same column the way sqlite's BINARY collation does: NULL
// first, numbers by value, texts by their UTF-8 bytes, blobs by their bytes.
int compareStoredValues(const StoredValue &a, const StoredValue &b);
