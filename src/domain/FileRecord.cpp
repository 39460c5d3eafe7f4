/*
 * Keeps the values of one file record and translates them between their typed form and the form in
 * which they are stored: enums as case names, dates as seconds, and the flag as an integer. The
 * schema, storedValue() and loadStoredValue() describe the same attributes by index and have to
 * change together. Loading writes the fields directly, while the setters go through assign() or
 * assignRare(). Values that may be absent in many records sit in a separate block that is
 * allocated when the first of them is given.
 */
#include "domain/FileRecord.h"

#include "domain/StoredValueCoding.h"
#include "platform/core/ContentTypes.h"

using namespace StoredValueCoding;

// The initializers follow the order in which the members are declared, which is the order C++ runs
// them in; the flag comes first for that reason.
FileRecord::FileRecord(const Values &v)
    : PersistentModel(v.id), m_isScreenshot(v.isScreenshot), m_normalizedPath(v.normalizedPath),
      m_resourceIdentifier(v.resourceIdentifier), m_volumeIdentifier(v.volumeIdentifier), m_displayName(v.displayName),
      m_pathExtension(v.pathExtension), m_contentTypeIdentifier(v.contentTypeIdentifier),
      m_categoryRaw(caseName(v.category)), m_byteSize(v.byteSize), m_createdAt(secondsFromDate(v.createdAt)),
      m_modifiedAt(secondsFromDate(v.modifiedAt)), m_availabilityRaw(caseName(v.availability)),
      m_lastSeenGeneration(v.lastSeenGeneration)
{
    // These go through loadRare(), so a record given none of the four allocates no block for them.
    loadRare(&Rare::downloadSource, v.downloadSource);
    loadRare(&Rare::ocrText, v.ocrText);
    loadRare(&Rare::lastUsedAt, v.lastUsedAt ? std::optional(secondsFromDate(*v.lastUsedAt)) : std::nullopt);
    loadRare(&Rare::downloadAgent, v.downloadAgent);
}

// Until values are loaded, the texts are empty and the numbers zero, and category() and
// availability() return their fallbacks.
FileRecord::FileRecord(const QUuid &id) : PersistentModel(id)
{ }

const ModelSchema &FileRecord::modelSchema()
{
    // The entries stand in the order of the Attribute enum, so that a position here means the same
    // value as in the two switches below: byteSize is entry 8 and byteSizeAttribute is 8. A new
    // attribute needs the same place in both, plus a case in each switch. The entries marked true
    // are those the record holds as std::optional.
    static const ModelSchema schema{QStringLiteral("FileRecord"),
                                    {
                                        {QStringLiteral("id"), AttributeType::uuid},
                                        {QStringLiteral("normalizedPath"), AttributeType::text},
                                        {QStringLiteral("resourceIdentifier"), AttributeType::text, true},
                                        {QStringLiteral("volumeIdentifier"), AttributeType::text, true},
                                        {QStringLiteral("displayName"), AttributeType::text},
                                        {QStringLiteral("pathExtension"), AttributeType::text},
                                        {QStringLiteral("contentTypeIdentifier"), AttributeType::text},
                                        {QStringLiteral("categoryRaw"), AttributeType::text},
                                        {QStringLiteral("byteSize"), AttributeType::integer},
                                        {QStringLiteral("createdAt"), AttributeType::date},
                                        {QStringLiteral("modifiedAt"), AttributeType::date},
                                        {QStringLiteral("availabilityRaw"), AttributeType::text},
                                        {QStringLiteral("lastSeenGeneration"), AttributeType::integer},
                                        {QStringLiteral("downloadSource"), AttributeType::text, true},
                                        {QStringLiteral("ocrText"), AttributeType::text, true},
                                        {QStringLiteral("isScreenshot"), AttributeType::boolean},
                                        {QStringLiteral("lastUsedAt"), AttributeType::date, true},
                                        {QStringLiteral("downloadAgent"), AttributeType::text, true},
                                    }};
    return schema;
}

StoredValue FileRecord::storedValue(int index) const
{
    // Both constructors set the id, so it can be read without fire(); the other attributes call it
    // first.
    if (index != idAttribute)
        fire();
    switch (index) {
    case idAttribute:
        return fromUuid(m_id);
    case normalizedPathAttribute:
        return m_normalizedPath;
    case resourceIdentifierAttribute:
        return fromOptionalText(m_resourceIdentifier);
    case volumeIdentifierAttribute:
        return fromOptionalText(m_volumeIdentifier);
    case displayNameAttribute:
        return m_displayName;
    case pathExtensionAttribute:
        return m_pathExtension;
    case contentTypeIdentifierAttribute:
        return m_contentTypeIdentifier;
    case categoryRawAttribute:
        return m_categoryRaw;
    case byteSizeAttribute:
        return m_byteSize;
    case createdAtAttribute:
        return m_createdAt;
    case modifiedAtAttribute:
        return m_modifiedAt;
    case availabilityRawAttribute:
        return m_availabilityRaw;
    case lastSeenGenerationAttribute:
        return m_lastSeenGeneration;
    case downloadSourceAttribute:
        return fromOptionalText(rare(&Rare::downloadSource));
    case ocrTextAttribute:
        return fromOptionalText(rare(&Rare::ocrText));
    case isScreenshotAttribute:
        // The cast picks the integer form of the stored value.
        return qint64(m_isScreenshot ? 1 : 0);
    case lastUsedAtAttribute:
        return fromSeconds(rare(&Rare::lastUsedAt));
    case downloadAgentAttribute:
        return fromOptionalText(rare(&Rare::downloadAgent));
    }
    // An index outside the enum yields a default-constructed value.
    return {};
}

// Fills one field from its stored form. It calls neither fire() nor didChange(), so loading isn't
// reported as an edit. An unknown index is ignored.
void FileRecord::loadStoredValue(int index, const StoredValue &value)
{
    switch (index) {
    case idAttribute:
        m_id = toUuid(value);
        break;
    case normalizedPathAttribute:
        m_normalizedPath = toText(value);
        break;
    case resourceIdentifierAttribute:
        m_resourceIdentifier = toOptionalText(value);
        break;
    case volumeIdentifierAttribute:
        m_volumeIdentifier = toOptionalText(value);
        break;
    case displayNameAttribute:
        m_displayName = toText(value);
        break;
    case pathExtensionAttribute:
        m_pathExtension = toText(value);
        break;
    case contentTypeIdentifierAttribute:
        m_contentTypeIdentifier = toText(value);
        break;
    case categoryRawAttribute:
        m_categoryRaw = toText(value);
        break;
    case byteSizeAttribute:
        m_byteSize = toInteger(value);
        break;
    case createdAtAttribute:
        m_createdAt = secondsOrZero(value);
        break;
    case modifiedAtAttribute:
        m_modifiedAt = secondsOrZero(value);
        break;
    case availabilityRawAttribute:
        m_availabilityRaw = toText(value);
        break;
    case lastSeenGenerationAttribute:
        m_lastSeenGeneration = toInteger(value);
        break;
    case downloadSourceAttribute:
        // An absent value clears the field if the rare block exists and otherwise does nothing, so
        // loading a record without rare values allocates no block.
        loadRare(&Rare::downloadSource, toOptionalText(value));
        break;
    case ocrTextAttribute:
        loadRare(&Rare::ocrText, toOptionalText(value));
        break;
    case isScreenshotAttribute:
        m_isScreenshot = toBoolean(value);
        break;
    case lastUsedAtAttribute:
        loadRare(&Rare::lastUsedAt, toSeconds(value));
        break;
    case downloadAgentAttribute:
        loadRare(&Rare::downloadAgent, toOptionalText(value));
        break;
    }
}

QDateTime FileRecord::createdAt() const
{
    fire();
    // QDateTime holds whole milliseconds, so passing this result back to setCreatedAt() can drop a
    // finer fraction. Code that copies dates exactly uses createdAtSeconds() and
    // setCreatedAtSeconds().
    return dateFromSeconds(m_createdAt);
}

void FileRecord::setCreatedAt(const QDateTime &value)
{
    assign(m_createdAt, secondsFromDate(value));
}

QDateTime FileRecord::modifiedAt() const
{
    fire();
    return dateFromSeconds(m_modifiedAt);
}

void FileRecord::setModifiedAt(const QDateTime &value)
{
    assign(m_modifiedAt, secondsFromDate(value));
}

std::optional<QDateTime> FileRecord::lastUsedAt() const
{
    fire();
    // The reference points into the rare block or, when there is none, to a shared empty value.
    const std::optional<double> &seconds = rare(&Rare::lastUsedAt);
    if (!seconds)
        return std::nullopt;
    return dateFromSeconds(*seconds);
}

void FileRecord::setLastUsedAt(const std::optional<QDateTime> &value)
{
    // No date clears the value. The comparison in assignRare() is made in seconds, and an equal
    // value returns before didChange().
    assignRare(&Rare::lastUsedAt, value ? std::optional(secondsFromDate(*value)) : std::nullopt);
}

FileCategory FileRecord::category() const
{
    fire();
    // The fallback affects the result only. If the stored name were "fonts", this would give
    // documents while categoryRaw() still returned "fonts".
    return fromCaseName<FileCategory>(m_categoryRaw).value_or(FileCategory::documents);
}

void FileRecord::setCategory(FileCategory category)
{
    assign(m_categoryRaw, caseName(category));
}

AvailabilityState FileRecord::availability() const
{
    fire();
    // As with the category, the stored text stays as it is and availabilityRaw() still shows it.
    return fromCaseName<AvailabilityState>(m_availabilityRaw).value_or(AvailabilityState::available);
}

void FileRecord::setAvailability(AvailabilityState state)
{
    assign(m_availabilityRaw, caseName(state));
}

QString FileRecord::contentType() const
{
    fire();
    // An unknown identifier is replaced in the result but kept in the field, where
    // contentTypeIdentifier() returns it.
    return ContentTypes::isKnown(m_contentTypeIdentifier) ? m_contentTypeIdentifier : ContentTypes::genericType();
}

QString FileRecord::kindLabel() const
{
    fire();
    // This describes the result of contentType(), so an unknown type gets the generic type's
    // description, and the extension is used only when that is empty.
    const QString description = ContentTypes::description(contentType());
    return description.isEmpty() ? m_pathExtension.toUpper() : description;
}

QDateTime FileRecord::lastTouchedAt() const
{
    fire();
    // The last use wins even when it is older: with lastUsedAt at 500 and modifiedAt at 800
    // seconds, the result is the date for 500.
    return dateFromSeconds(rare(&Rare::lastUsedAt).value_or(m_modifiedAt));
}
