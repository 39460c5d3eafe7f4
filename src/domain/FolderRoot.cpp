/*
 * Keeps a chosen folder's record and turns it to and from the values the store writes, one
 * attribute index at a time. The schema, storedValue() and loadStoredValue() all follow the
 * Attribute enum, so an attribute added to one must be added to the others at the same position.
 * The access state is held as its case name and the scan date as seconds, and the typed accessors
 * convert on the way in and out. Setters go through assign(), which notifies the observer, while
 * loading does not.
 */
#include "domain/FolderRoot.h"

#include "domain/StoredValueCoding.h"
#include "domain/TimeOrderedUuid.h"

using namespace StoredValueCoding;

FolderRoot::FolderRoot(const QUuid &id, const QByteArray &bookmarkData, const QString &displayName,
                       const QString &lastKnownPath, AccessState accessState)
    : PersistentModel(id), m_bookmarkData(bookmarkData), m_displayName(displayName), m_lastKnownPath(lastKnownPath),
      m_accessStateRaw(caseName(accessState))
{ }

FolderRoot::FolderRoot(const QByteArray &bookmarkData, const QString &displayName, const QString &lastKnownPath,
                       AccessState accessState)
    : FolderRoot(TimeOrderedUuid::create(), bookmarkData, displayName, lastKnownPath, accessState)
{ }

// Sets the id alone; the other fields keep their defaults until loadStoredValue() has been called
// for each attribute.
FolderRoot::FolderRoot(const QUuid &id) : PersistentModel(id)
{ }

const ModelSchema &FolderRoot::modelSchema()
{
    // Built on the first call and shared by every FolderRoot after that. An entry's position is
    // its attribute index, so the order must match the enum; the trailing `true` marks the two
    // attributes that may be absent.
    static const ModelSchema schema{QStringLiteral("FolderRoot"),
                                    {
                                        {QStringLiteral("id"), AttributeType::uuid},
                                        {QStringLiteral("bookmarkData"), AttributeType::bytes},
                                        {QStringLiteral("displayName"), AttributeType::text},
                                        {QStringLiteral("lastKnownPath"), AttributeType::text},
                                        {QStringLiteral("accessStateRaw"), AttributeType::text},
                                        {QStringLiteral("lastCompletedScanAt"), AttributeType::date, true},
                                        {QStringLiteral("lastScanError"), AttributeType::text, true},
                                        {QStringLiteral("lastScanGeneration"), AttributeType::integer},
                                    }};
    return schema;
}

StoredValue FolderRoot::storedValue(int index) const
{
    switch (index) {
    case idAttribute:
        return fromUuid(m_id);
    case bookmarkDataAttribute:
        return m_bookmarkData;
    case displayNameAttribute:
        return m_displayName;
    case lastKnownPathAttribute:
        return m_lastKnownPath;
    case accessStateRawAttribute:
        return m_accessStateRaw;
    case lastCompletedScanAtAttribute:
        return fromSeconds(m_lastCompletedScanAt);
    case lastScanErrorAttribute:
        return fromOptionalText(m_lastScanError);
    case lastScanGenerationAttribute:
        return m_lastScanGeneration;
    }
    // Reached only for an index outside the enum, which gives a default StoredValue.
    return {};
}

void FolderRoot::loadStoredValue(int index, const StoredValue &value)
{
    // Writes the fields directly, not through assign(), so loading a record doesn't raise its
    // revision or report it as changed. An unknown index is ignored.
    switch (index) {
    case idAttribute:
        m_id = toUuid(value);
        break;
    case bookmarkDataAttribute:
        m_bookmarkData = toBytes(value);
        break;
    case displayNameAttribute:
        m_displayName = toText(value);
        break;
    case lastKnownPathAttribute:
        m_lastKnownPath = toText(value);
        break;
    case accessStateRawAttribute:
        m_accessStateRaw = toText(value);
        break;
    case lastCompletedScanAtAttribute:
        m_lastCompletedScanAt = toSeconds(value);
        break;
    case lastScanErrorAttribute:
        m_lastScanError = toOptionalText(value);
        break;
    case lastScanGenerationAttribute:
        m_lastScanGeneration = toInteger(value);
        break;
    }
}

std::optional<QDateTime> FolderRoot::lastCompletedScanAt() const
{
    if (!m_lastCompletedScanAt)
        return std::nullopt;
    return dateFromSeconds(*m_lastCompletedScanAt);
}

void FolderRoot::setLastCompletedScanAt(const std::optional<QDateTime> &value)
{
    // Converted before the comparison in assign(), so two dates that give the same seconds count
    // as no change and notify nobody.
    assign(m_lastCompletedScanAt, value ? std::optional(secondsFromDate(*value)) : std::nullopt);
}

AccessState FolderRoot::accessState() const
{
    // The fallback leaves the stored name alone: accessStateRaw() and storedValue() still give the
    // unknown name until a setter replaces it.
    return fromCaseName<AccessState>(m_accessStateRaw).value_or(AccessState::available);
}

void FolderRoot::setAccessState(AccessState state)
{
    assign(m_accessStateRaw, caseName(state));
}
