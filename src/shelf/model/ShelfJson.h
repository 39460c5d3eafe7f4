#pragma once

#include "domain/ShelfColor.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>
#include <optional>

// Reading and writing the values of the shelf files. Readers throw ShelfDecodingError for a
// value of the wrong type; a missing key or null counts as absent for optional values.
namespace ShelfJson {

using Json = nlohmann::ordered_json;

// Parses the whole text; throws ShelfDecodingError when it is not JSON.
Json parse(const QByteArray &bytes);

std::string toStd(const QString &text);
QString fromStd(const std::string &text);

// The object's value under key, or nothing when the key is missing or null.
const Json *find(const Json &object, const char *key);

QString requiredString(const Json &object, const char *key);
std::optional<QString> optionalString(const Json &object, const char *key);
bool requiredBool(const Json &object, const char *key);
QUuid requiredUuid(const Json &object, const char *key);
// Standard base64 with padding; anything else is corrupted data.
std::optional<QByteArray> optionalBase64(const Json &object, const char *key);
// Seconds since 2001 with their fraction.
std::optional<QDateTime> optionalDate(const Json &object, const char *key);
// A colour by its case name: anything but one of the eight names (exact case) is corrupted data.
ShelfColor requiredColor(const Json &object, const char *key);

// Throws a type mismatch unless the value is an object (or an array).
void requireObject(const Json &value, const char *what);
void requireArray(const Json &value, const char *what);

Json uuid(const QUuid &id);
Json date(const QDateTime &dateTime);
Json color(ShelfColor color);

} // namespace ShelfJson
