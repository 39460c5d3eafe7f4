/*
 * Links one file record to one folder root by their ids and turns that link to and from the values
 * the store writes. The schema, storedValue() and loadStoredValue() share the index order of the
 * Attribute enum and must change together. Only ids are held, so nothing here checks that the root
 * or the file exists.
 */
#include "domain/RootMembership.h"

#include "domain/StoredValueCoding.h"
#include "domain/TimeOrderedUuid.h"

using namespace StoredValueCoding;

RootMembership::RootMembership(const QUuid &id, const QUuid &rootID, const QUuid &fileID, const QString &relativePath,
                               qint64 lastSeenGeneration)
    : PersistentModel(id), m_rootID(rootID), m_fileID(fileID), m_relativePath(relativePath),
      m_lastSeenGeneration(lastSeenGeneration)
{ }

// Makes a new link with a fresh id; the generation takes its default of 0 until a scan's number is
// set.
RootMembership::RootMembership(const QUuid &rootID, const QUuid &fileID, const QString &relativePath)
    : RootMembership(TimeOrderedUuid::create(), rootID, fileID, relativePath)
{ }

RootMembership::RootMembership(const QUuid &id) : PersistentModel(id)
{ }

const ModelSchema &RootMembership::modelSchema()
{
    // Built once and shared; each entry sits at the index its enum value names, and none is
    // optional.
    static const ModelSchema schema{QStringLiteral("RootMembership"),
                                    {
                                        {QStringLiteral("id"), AttributeType::uuid},
                                        {QStringLiteral("rootID"), AttributeType::uuid},
                                        {QStringLiteral("fileID"), AttributeType::uuid},
                                        {QStringLiteral("relativePath"), AttributeType::text},
                                        {QStringLiteral("lastSeenGeneration"), AttributeType::integer},
                                    }};
    return schema;
}

StoredValue RootMembership::storedValue(int index) const
{
    switch (index) {
    case idAttribute:
        return fromUuid(m_id);
    case rootIDAttribute:
        return fromUuid(m_rootID);
    case fileIDAttribute:
        return fromUuid(m_fileID);
    case relativePathAttribute:
        return m_relativePath;
    case lastSeenGenerationAttribute:
        return m_lastSeenGeneration;
    }
    return {};
}

void RootMembership::loadStoredValue(int index, const StoredValue &value)
{
    // Sets the fields without assign(), so loading leaves the revision alone and tells no
    // observer; an index outside the enum changes nothing.
    switch (index) {
    case idAttribute:
        m_id = toUuid(value);
        break;
    case rootIDAttribute:
        m_rootID = toUuid(value);
        break;
    case fileIDAttribute:
        m_fileID = toUuid(value);
        break;
    case relativePathAttribute:
        m_relativePath = toText(value);
        break;
    case lastSeenGenerationAttribute:
        m_lastSeenGeneration = toInteger(value);
        break;
    }
}
