/*
 * Keeps in one place which record attributes a scan covers, how they are set, and the select that
 * reads them back. The three must agree: StoreFileLookup applies a scanned file to an empty
 * record, then compares its values with the selected row, column by column, in the order of
 * list().
 */
#include "library/catalog/ScannedAttributes.h"

#include "domain/FileRecord.h"
#include "domain/IndexedFile.h"

const QList<int> &ScannedAttributes::list()
{
    // The order fixes both the places named in the header and the columns of joinedSelect(), so an
    // attribute added or moved here means changing those constants as well.
    static const QList<int> attributes{
        FileRecord::normalizedPathAttribute,   FileRecord::resourceIdentifierAttribute,
        FileRecord::volumeIdentifierAttribute, FileRecord::displayNameAttribute,
        FileRecord::pathExtensionAttribute,    FileRecord::contentTypeIdentifierAttribute,
        FileRecord::categoryRawAttribute,      FileRecord::byteSizeAttribute,
        FileRecord::createdAtAttribute,        FileRecord::modifiedAtAttribute,
        FileRecord::availabilityRawAttribute,  FileRecord::downloadSourceAttribute,
        FileRecord::isScreenshotAttribute,     FileRecord::lastUsedAtAttribute,
        FileRecord::downloadAgentAttribute,    FileRecord::ocrTextAttribute,
    };
    return attributes;
}

void ScannedAttributes::apply(FileRecord &record, const IndexedFile &file)
{
    // The path and the recognised text are in list() but not set here, so a record keeps the ones
    // it has.
    record.setDisplayName(file.displayName);
    record.setPathExtension(file.pathExtension);
    record.setContentTypeIdentifier(file.contentTypeIdentifier);
    record.setCategory(file.category);
    record.setByteSize(file.byteSize);
    record.setCreatedAt(file.createdAt);
    record.setModifiedAt(file.modifiedAt);
    record.setResourceIdentifier(file.resourceIdentifier);
    record.setVolumeIdentifier(file.volumeIdentifier);
    record.setDownloadSource(file.downloadSource);
    record.setDownloadAgent(file.downloadAgent);
    record.setAvailability(file.availability);
    record.setIsScreenshot(file.isScreenshot);
    record.setLastUsedAt(file.lastUsedAt);
}

const QString &ScannedAttributes::joinedSelect()
{
    static const QString select = [] {
        QString columns = QStringLiteral("r.\"id\"");
        // The id is column 0, so the attribute at place n lands in column n + 1: the recognised
        // text, at 15, is column 16, and the membership's id follows at 17.
        for (const int attribute : list())
            columns += QStringLiteral(", r.\"") + FileRecord::modelSchema().attributes.at(attribute).name + u'"';
        // The root's term is kept off its index ("+"): a root's memberships are many, a file's few.
        return QStringLiteral("SELECT ") + columns
            + QStringLiteral(
                   ", m.\"id\", m.\"relativePath\", m.\"lastSeenGeneration\", m.rowid FROM \"FileRecord\" AS r "
                   "LEFT JOIN \"RootMembership\" AS m ON m.\"fileID\" = r.\"id\" AND +m.\"rootID\" = ?1 "
                   "WHERE ");
    }();
    return select;
}
