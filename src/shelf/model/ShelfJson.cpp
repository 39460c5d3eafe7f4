/*
 * Converts between nlohmann JSON values and the Qt and domain types of the shelf files. Readers
 * look a key up through find(), check the JSON type and only then convert, so a bad value surfaces
 * as ShelfDecodingError and not as a library exception. Required readers reach find() through
 * required(), which turns an absent value into keyNotFound; optional readers return nullopt
 * instead. The writers at the end produce the text and number forms that the readers accept.
 */
#include "shelf/model/ShelfJson.h"

#include "domain/UuidText.h"
#include "platform/core/FileTimes.h"
#include "shelf/model/ShelfDecodingError.h"

namespace ShelfJson {

namespace {

[[noreturn]] void mismatch(const char *key, const char *expected)
{
    throw ShelfDecodingError(
        ShelfDecodingError::Kind::typeMismatch,
        QStringLiteral("Expected to decode %1 for \"%2\".").arg(QLatin1String(expected), QLatin1String(key)));
}

const Json &required(const Json &object, const char *key)
{
    // A null value comes back from find() as absent, so a required key holding null is reported as
    // keyNotFound, not as a type mismatch.
    const Json *value = find(object, key);
    if (!value)
        throw ShelfDecodingError(ShelfDecodingError::Kind::keyNotFound,
                                 QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(key)));
    return *value;
}

} // namespace

Json parse(const QByteArray &bytes)
{
    try {
        // The two pointers bound the text, so no terminating zero is needed. Empty input is not
        // JSON and throws as well.
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception &error) {
        throw ShelfDecodingError(ShelfDecodingError::Kind::dataCorrupted,
                                 QStringLiteral("The data isn’t valid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
}

std::string toStd(const QString &text)
{
    return text.toStdString();
}

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

const Json *find(const Json &object, const char *key)
{
    // A value that is not an object has no keys, so a required reader given an array reports a
    // missing key. Call requireObject() first to get the type error.
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into the caller's object, so it holds only while that object lives and is not
    // changed.
    return &*it;
}

QString requiredString(const Json &object, const char *key)
{
    const Json &value = required(object, key);
    // Checked before get(), which would otherwise throw a Json exception that callers catching
    // ShelfDecodingError would miss.
    if (!value.is_string())
        mismatch(key, "a string");
    return fromStd(value.get<std::string>());
}

std::optional<QString> optionalString(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        mismatch(key, "a string");
    return fromStd(value->get<std::string>());
}

bool requiredBool(const Json &object, const char *key)
{
    const Json &value = required(object, key);
    if (!value.is_boolean())
        mismatch(key, "a Boolean");
    return value.get<bool>();
}

QUuid requiredUuid(const Json &object, const char *key)
{
    const QString text = requiredString(object, key);
    const std::optional<QUuid> id = UuidText::parse(text);
    if (!id)
        throw ShelfDecodingError(ShelfDecodingError::Kind::dataCorrupted,
                                 QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return *id;
}

std::optional<QByteArray> optionalBase64(const Json &object, const char *key)
{
    const std::optional<QString> text = optionalString(object, key);
    if (!text)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Qt's decoder accepts text whose padding was left off: "QUI" decodes to "AB". Its length 3 is
    // no multiple of 4, so it is refused here, while "QUI=" passes. An empty string gives empty
    // data, which differs from nullopt.
    if (!decoded || text->size() % 4 != 0)
        throw ShelfDecodingError(ShelfDecodingError::Kind::dataCorrupted,
                                 QStringLiteral("Encountered Data is not valid Base64."));
    return *decoded;
}

std::optional<QDateTime> optionalDate(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    // Accepts whole numbers as well as fractions; get() converts either to double.
    if (!value->is_number())
        mismatch(key, "a number");
    const std::optional<QDateTime> date = FileTimes::fromReferenceSeconds(value->get<double>());
    if (!date)
        throw ShelfDecodingError(ShelfDecodingError::Kind::dataCorrupted,
                                 QStringLiteral("The date for \"%1\" is out of range.").arg(QLatin1String(key)));
    return date;
}

ShelfColor requiredColor(const Json &object, const char *key)
{
    const QString text = requiredString(object, key);
    if (const std::optional<ShelfColor> color = fromCaseName<ShelfColor>(text))
        return *color;
    throw ShelfDecodingError(ShelfDecodingError::Kind::dataCorrupted,
                             QStringLiteral("Cannot initialize ShelfColor from invalid String value %1").arg(text));
}

void requireObject(const Json &value, const char *what)
{
    // The name stands where mismatch() puts a key, so "kind" gives: Expected to decode an object
    // for "kind".
    if (!value.is_object())
        mismatch(what, "an object");
}

void requireArray(const Json &value, const char *what)
{
    if (!value.is_array())
        mismatch(what, "an array");
}

Json uuid(const QUuid &id)
{
    return toStd(UuidText::toString(id));
}

Json date(const QDateTime &dateTime)
{
    return FileTimes::toReferenceSeconds(dateTime);
}

Json color(ShelfColor color)
{
    return toStd(caseName(color));
}

} // namespace ShelfJson
