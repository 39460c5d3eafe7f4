#include "library/catalog/FileRepositoryScanWriter.h"

#include "library/catalog/RootMembershipSweep.h"
#include "library/catalog/ScanStoreWriter.h"
#include "library/catalog/ScannedAttributes.h"
#include "library/catalog/StoreFileLookup.h"

#include "domain/FileRecord.h"
#include "domain/FolderRoot.h"
#include "domain/RootMembership.h"
#include "domain/StoredValueCoding.h"
#include "domain/TimeOrderedUuid.h"
#include "platform/core/Logging.h"
#include "platform/core/WorkerPool.h"
#include "store/ModelContainer.h"
#include "store/ModelContext.h"
#include "store/SqliteStatement.h"
#include "store/StoreReadConnection.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace {

using Records = FileRepositoryScanWriter::Records;
using Searchable = FileRepositoryScanWriter::Searchable;
using MembershipFetch = FetchDescriptor<RootMembership>;

Searchable searchableOf(const FileRecord &record)
{
    return {record.id(), record.normalizedPath(), record.displayName(), record.ocrText().value_or(QString()),
            record.downloadSource().value_or(QString())};
}

// The whole of the joined select for `paths`, with its bindings.
QString scannedQuery(const QUuid &rootID, const QStringList &paths, QList<StoredValue> &bindings)
{
    bindings = {StoredValueCoding::fromUuid(rootID)};
    const QString where =
        Predicate::in(FileRecord::normalizedPathAttribute, paths).sql(FileRecord::modelSchema(), bindings);
    return ScannedAttributes::joinedSelect() + where + QStringLiteral(" ORDER BY r.rowid, m.rowid");
}

// A stored record as the joined select reads it, and its first membership in the root.
struct ScannedRow
{
    QUuid id;
    QList<StoredValue> values; // of ScannedAttributes::list()
    std::optional<QUuid> membershipID;
    QString relativePath;
    qint64 generation = 0;
    qint64 rowid = -1;
};

// Takes one row of the joined select into `rows` (by path): the first record of each path in
// the store's order, and that record's first membership.
void takeScannedRow(const SqliteStatement &row, QHash<QString, ScannedRow> &rows)
{
    const qsizetype columns = ScannedAttributes::list().size();
    const QUuid id = row.uuid(0);
    const QString path = row.text(1);
    auto known = rows.find(path);
    if (known == rows.end()) {
        ScannedRow stored;
        stored.id = id;
        stored.values.reserve(columns);
        stored.values.append(path);
        for (qsizetype a = 1; a < columns; ++a)
            stored.values.append(row.value(int(a) + 1));
        known = rows.insert(path, std::move(stored));
    } else if (known->id != id) {
        return;
    }
    const int membership = int(columns) + 1;
    if (!row.isNull(membership) && !known->membershipID) {
        known->membershipID = row.uuid(membership);
        known->relativePath = row.text(membership + 1);
        known->generation = row.int64(membership + 2);
        known->rowid = row.int64(membership + 3);
    }
}

// Whether the scan would change nothing of the stored record: judged on `scratch` loaded with
// its values, as the record's own setters take it.
bool scanChanges(FileRecord &scratch, const QList<StoredValue> &values, const IndexedFile &file)
{
    const QList<int> &attributes = ScannedAttributes::list();
    for (qsizetype a = 0; a < attributes.size(); ++a)
        scratch.loadStoredValue(attributes[a], values[a]);
    const quint64 revision = scratch.revision();
    ScannedAttributes::apply(scratch, file);
    return scratch.revision() != revision;
}

// A stored record's first membership in the batch's root, read as values.
struct StoredMembership
{
    QUuid id;
    QString relativePath;
    qint64 generation = 0;
    qint64 rowid = -1; // when read by the joined statement
};

// What the store holds of a batch's files, read as values: the first record with each path in
// the store's order, and each of those records' first membership in the batch's root.
struct StoredBatch
{
    QHash<QString, ScannedRow> rowsByPath;
    QHash<QUuid, StoredMembership> membershipsByFile;
};

// Reads `stored` by one statement that joins records and memberships; false, reading nothing,
// while either type has pending work.
bool readStoredJoined(ModelContext &ctx, const IndexBatch &batch, const QStringList &paths, StoredBatch &stored)
{
    QList<StoredValue> bindings;
    const QString query = scannedQuery(batch.rootID, paths, bindings);
    const bool joined =
        ctx.visitSavedRows({&FileRecord::modelSchema(), &RootMembership::modelSchema()}, query, bindings,
                           [&](const SqliteStatement &row) { takeScannedRow(row, stored.rowsByPath); });
    if (joined) {
        for (const ScannedRow &row : std::as_const(stored.rowsByPath)) {
            if (row.membershipID)
                stored.membershipsByFile.insert(row.id,
                                                {*row.membershipID, row.relativePath, row.generation, row.rowid});
        }
    }
    return joined;
}

// Reads `stored` through the context: the records by path, then their memberships by file.
void readStoredSeparately(ModelContext &ctx, const IndexBatch &batch, const QStringList &paths, StoredBatch &stored)
{
    ctx.visitValues<FileRecord>(Predicate::in(FileRecord::normalizedPathAttribute, paths), ScannedAttributes::list(),
                                [&](const QUuid &id, const QList<StoredValue> &values) {
                                    const QString path = StoredValueCoding::toText(values[0]);
                                    if (!stored.rowsByPath.contains(path)) {
                                        ScannedRow row;
                                        row.id = id;
                                        row.values = values;
                                        stored.rowsByPath.insert(path, std::move(row));
                                    }
                                });
    QList<QUuid> storedIDs;
    for (const ScannedRow &row : std::as_const(stored.rowsByPath))
        storedIDs.append(row.id);
    if (storedIDs.isEmpty())
        return;
    ctx.visitValues<RootMembership>(
        Predicate::in(RootMembership::fileIDAttribute, storedIDs),
        {RootMembership::rootIDAttribute, RootMembership::fileIDAttribute, RootMembership::relativePathAttribute,
         RootMembership::lastSeenGenerationAttribute},
        [&](const QUuid &id, const QList<StoredValue> &values) {
            if (StoredValueCoding::toUuid(values[0]) != batch.rootID)
                return;
            const QUuid fileID = StoredValueCoding::toUuid(values[1]);
            if (!stored.membershipsByFile.contains(fileID))
                stored.membershipsByFile.insert(
                    fileID, {id, StoredValueCoding::toText(values[2]), StoredValueCoding::toInteger(values[3])});
        });
}

// Only records that were there before can have memberships. Their files have few, their root may
// have very many: they are looked up by file, keeping this root's. Both are read by one statement
// while neither type has pending work. Several records with one path: the first in the store's
// order. A record's memberships in this root: the first in the store's order.
StoredBatch readStored(ModelContext &ctx, const IndexBatch &batch, const QStringList &paths)
{
    StoredBatch stored;
    if (paths.isEmpty())
        return stored;
    stored.rowsByPath.reserve(paths.size());
    if (!readStoredJoined(ctx, batch, paths, stored))
        readStoredSeparately(ctx, batch, paths, stored);
    return stored;
}

// The stored records the scan changes, as objects, keyed by path.
QHash<QString, std::shared_ptr<FileRecord>> changedRecords(ModelContext &ctx, const IndexBatch &batch,
                                                           const QHash<QString, ScannedRow> &rowsByPath)
{
    QHash<QString, std::shared_ptr<FileRecord>> objectsByPath;
    FileRecord scratch{QUuid()};
    QList<QUuid> changing;
    QSet<QUuid> marked;
    for (const IndexedFile &file : batch.files) {
        const auto row = rowsByPath.constFind(file.path);
        if (row == rowsByPath.constEnd() || marked.contains(row->id))
            continue;
        if (scanChanges(scratch, row->values, file)) {
            marked.insert(row->id);
            changing.append(row->id);
        }
    }
    for (const auto &record : ctx.objects<FileRecord>(changing))
        objectsByPath.insert(record->normalizedPath(), record);
    return objectsByPath;
}

// A new record of a scanned file, inserted into the context.
std::shared_ptr<FileRecord> insertRecord(ModelContext &ctx, const IndexedFile &file, qint64 generation)
{
    FileRecord::Values values;
    values.normalizedPath = file.path;
    values.resourceIdentifier = file.resourceIdentifier;
    values.volumeIdentifier = file.volumeIdentifier;
    values.displayName = file.displayName;
    values.pathExtension = file.pathExtension;
    values.contentTypeIdentifier = file.contentTypeIdentifier;
    values.category = file.category;
    values.byteSize = file.byteSize;
    values.createdAt = file.createdAt;
    values.modifiedAt = file.modifiedAt;
    values.availability = file.availability;
    values.lastSeenGeneration = generation;
    values.downloadSource = file.downloadSource;
    values.isScreenshot = file.isScreenshot;
    values.lastUsedAt = file.lastUsedAt;
    values.downloadAgent = file.downloadAgent;
    // Not make_shared(): the context's identity map keeps a weak reference, which would hold the
    // record's memory after it is let go.
    std::shared_ptr<FileRecord> record(new FileRecord(values));
    ctx.insert(record);
    return record;
}

// Writes the records of the batch's files: the changed ones (in `objectsByPath`) take the scan,
// and the generation when it changed them; new ones are inserted and join `objectsByPath`.
// Returns what the index keeps of each file's record, in the batch's order.
QList<Searchable> writeRecords(ModelContext &ctx, const IndexBatch &batch, const QHash<QString, ScannedRow> &rowsByPath,
                               QHash<QString, std::shared_ptr<FileRecord>> &objectsByPath)
{
    QList<Searchable> result;
    result.reserve(batch.files.size());
    for (const IndexedFile &file : batch.files) {
        std::shared_ptr<FileRecord> record = objectsByPath.value(file.path);
        const auto row = rowsByPath.constFind(file.path);
        if (!record && row != rowsByPath.constEnd()) {
            // Found as it was: what the index keeps of it is in the stored values.
            result.append(
                {row->id, file.path, StoredValueCoding::toText(row->values[ScannedAttributes::displayName]),
                 StoredValueCoding::toOptionalText(row->values[ScannedAttributes::ocrText]).value_or(QString()),
                 StoredValueCoding::toOptionalText(row->values[ScannedAttributes::downloadSource]).value_or(QString()),
                 true});
            continue;
        }
        if (record) {
            const quint64 revision = record->revision();
            ScannedAttributes::apply(*record, file);
            if (record->revision() != revision)
                record->setLastSeenGeneration(batch.generation);
        } else {
            record = insertRecord(ctx, file, batch.generation);
            objectsByPath.insert(file.path, record);
        }
        result.append(searchableOf(*record));
    }
    return result;
}

// The stored memberships that the batch changes, as objects, by file: those whose path changed
// and those whose file comes more than once.
QHash<QUuid, std::shared_ptr<RootMembership>> changedMemberships(ModelContext &ctx, const IndexBatch &batch,
                                                                 const QList<Searchable> &written,
                                                                 const QHash<QUuid, StoredMembership> &storedByFile)
{
    QHash<QUuid, std::shared_ptr<RootMembership>> byFile;
    if (storedByFile.isEmpty())
        return byFile;
    QHash<QUuid, int> occurrences;
    for (const Searchable &file : written)
        occurrences[file.id] += 1;
    QList<QUuid> changing;
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const QUuid fileID = written[i].id;
        const auto found = storedByFile.constFind(fileID);
        if (found != storedByFile.constEnd()
            && (occurrences.value(fileID) > 1 || found->relativePath != batch.files[i].relativePath)
            && !changing.contains(found->id))
            changing.append(found->id);
    }
    for (const auto &membership : ctx.objects<RootMembership>(changing))
        byFile.insert(membership->fileID(), membership);
    return byFile;
}

// Gives each written record its membership in the batch's root, with the batch's generation: the
// changed ones as objects, those found as they were by one stamp of their rows, and new ones
// inserted. A batch that writes nothing else leaves the memberships found as they were unwritten,
// and appends them to `unwritten` instead.
void writeMemberships(ModelContext &ctx, const IndexBatch &batch, const QList<Searchable> &written,
                      const QHash<QUuid, StoredMembership> &storedByFile,
                      QHash<QUuid, std::shared_ptr<RootMembership>> &byFile, QList<QUuid> &unwritten)
{
    QList<std::shared_ptr<RootMembership>> membershipsSeen;
    QSet<const RootMembership *> membershipsStamped;
    QList<QUuid> rowsSeen;
    QList<qint64> rowidsSeen;
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const QUuid fileID = written[i].id;
        if (const auto membership = byFile.value(fileID)) {
            const quint64 revision = membership->revision();
            membership->setRelativePath(batch.files[i].relativePath);
            if (membership->revision() != revision)
                membership->setLastSeenGeneration(batch.generation);
            else if (membership->lastSeenGeneration() != batch.generation
                     && !membershipsStamped.contains(membership.get())) {
                membershipsStamped.insert(membership.get());
                membershipsSeen.append(membership);
            }
        } else if (const auto found = storedByFile.constFind(fileID); found != storedByFile.constEnd()) {
            if (found->generation != batch.generation) {
                rowsSeen.append(found->id);
                if (found->rowid >= 0)
                    rowidsSeen.append(found->rowid);
            }
        } else {
            std::shared_ptr<RootMembership> created(new RootMembership(TimeOrderedUuid::create(), batch.rootID, fileID,
                                                                       batch.files[i].relativePath, batch.generation));
            ctx.insert(created);
            byFile.insert(fileID, created);
        }
    }
    if (!ctx.hasChanges()) {
        // Nothing of the batch is written: its memberships are seen, not stamped.
        for (const auto &membership : std::as_const(membershipsSeen))
            unwritten.append(membership->id());
        unwritten.append(rowsSeen);
        return;
    }
    ctx.stamp(membershipsSeen, RootMembership::lastSeenGenerationAttribute, batch.generation);
    // The rows just read are written by rowid: nothing was saved since.
    if (rowidsSeen.size() == rowsSeen.size())
        ctx.stampRows<RootMembership>(rowsSeen, rowidsSeen, RootMembership::lastSeenGenerationAttribute,
                                      batch.generation);
    else
        ctx.stampRows<RootMembership>(rowsSeen, RootMembership::lastSeenGenerationAttribute, batch.generation);
}

// The first and last rowid of a root's memberships, (1, 0) when it has none; nothing when the
// store cannot be read.
std::optional<std::pair<qint64, qint64>> membershipRowids(const QString &storePath, const QUuid &rootID)
{
    const ModelSchema &schema = RootMembership::modelSchema();
    const QString rootColumn = schema.attributes.at(RootMembership::rootIDAttribute).name;
    try {
        StoreReadConnection reader(storePath);
        std::pair<qint64, qint64> bounds;
        for (const bool first : {true, false}) {
            SqliteStatement select = reader.prepare(
                QStringLiteral("SELECT rowid FROM \"%1\" WHERE \"%2\" = ?1 ORDER BY rowid %3 LIMIT 1")
                    .arg(schema.entityName, rootColumn, first ? QStringLiteral("ASC") : QStringLiteral("DESC")));
            select.bindValue(1, StoredValueCoding::fromUuid(rootID));
            if (!select.step())
                return std::pair<qint64, qint64>(1, 0);
            (first ? bounds.first : bounds.second) = select.int64(0);
        }
        return bounds;
    } catch (const std::exception &error) {
        qCWarning(lcLibrary) << "Could not read the stale files of a folder aside:" << error.what();
        return std::nullopt;
    }
}

// A membership of a root that its scan neither stamped nor saw.
struct StaleRow
{
    QUuid membershipID;
    QUuid fileID;
};

// The stale memberships of a root among the rowids from `from` to `to`, in rowid order; nothing
// when the store cannot be read.
std::optional<QList<StaleRow>> staleRows(const QString &storePath, const QUuid &rootID, qint64 generation,
                                         const SeenMemberships::Sweep &sweep, qint64 from, qint64 to)
{
    const ModelSchema &schema = RootMembership::modelSchema();
    const auto column = [&schema](int attribute) { return u'"' + schema.attributes.at(attribute).name + u'"'; };
    try {
        StoreReadConnection reader(storePath);
        SqliteStatement select = reader.prepare(
            QStringLiteral("SELECT %1, %2 FROM \"%3\" WHERE %4 = ?1 AND %5 < ?2 AND rowid BETWEEN ?3 AND ?4")
                .arg(column(RootMembership::idAttribute), column(RootMembership::fileIDAttribute), schema.entityName,
                     column(RootMembership::rootIDAttribute), column(RootMembership::lastSeenGenerationAttribute)));
        select.bindValue(1, StoredValueCoding::fromUuid(rootID));
        select.bindValue(2, StoredValue(generation));
        select.bind(3, from);
        select.bind(4, to);
        QList<StaleRow> rows;
        while (select.step()) {
            const QUuid membershipID = select.uuid(0);
            if (!sweep.saw(membershipID))
                rows.append({membershipID, select.uuid(1)});
        }
        return rows;
    } catch (const std::exception &error) {
        qCWarning(lcLibrary) << "Could not read the stale files of a folder aside:" << error.what();
        return std::nullopt;
    }
}

} // namespace

FileRepositoryScanWriter::FileRepositoryScanWriter(FileRepositoryState &state)
    : m_context(state.context()), m_container(&state.container()),
      m_storePath(state.container().isInMemory() ? QString() : state.container().path())
{ }

FileRepositoryScanWriter::FileRepositoryScanWriter(ModelContext &context, QString storePath)
    : m_context(context), m_storePath(std::move(storePath))
{ }

FileRepositoryScanWriter::~FileRepositoryScanWriter() = default;

std::shared_ptr<StoredFileLookup> FileRepositoryScanWriter::storedFileLookup(const QUuid &rootID)
{
    if (m_storePath.isEmpty())
        return nullptr;
    // A root with no files yet (its first scan) has nothing to find unchanged: its scan opens no
    // read connections, whose caches would only add to the memory a first scan leaves behind.
    if (context().fetchCount(MembershipFetch(Predicate::equal(RootMembership::rootIDAttribute, rootID), {}, 1)) == 0)
        return nullptr;
    return std::make_shared<StoreFileLookup>(m_storePath, context().commitCounter());
}

std::optional<QList<FileRepositoryScanWriter::Searchable>> FileRepositoryScanWriter::upsertLookedUp(
    const IndexBatch &batch, QList<QUuid> &unwritten)
{
    if (batch.files.isEmpty() || batch.unchanged.size() != batch.files.size())
        return std::nullopt;
    ModelContext &ctx = context();
    // Pending work would make the store's rows differ from what the context gives.
    if (ctx.hasPendingWork(FileRecord::modelSchema()) || ctx.hasPendingWork(RootMembership::modelSchema()))
        return std::nullopt;
    QSet<QString> paths;
    paths.reserve(batch.files.size());
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const std::optional<IndexBatch::Unchanged> &found = batch.unchanged[i];
        // A save since the lookup that wrote the record or the membership, or that added or
        // changed any record (one may have taken the path), makes what was found doubtful.
        if (!found
            || !ctx.untouchedSince(found->commitSequence, {found->recordID, found->membershipID},
                                   &FileRecord::modelSchema()))
            return std::nullopt;
        // A file named twice is left to the usual way, which gives each place its record.
        if (paths.contains(batch.files[i].path))
            return std::nullopt;
        paths.insert(batch.files[i].path);
    }
    QList<Searchable> result;
    result.reserve(batch.files.size());
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const IndexBatch::Unchanged &found = *batch.unchanged[i];
        // Found unchanged: the stored name and download source are the file's.
        const IndexedFile &file = batch.files[i];
        result.append({found.recordID, file.path, file.displayName, found.ocrText,
                       file.downloadSource.value_or(QString()), true});
        // Nothing is written: the memberships are seen, not stamped.
        if (found.lastSeenGeneration != batch.generation)
            unwritten.append(found.membershipID);
    }
    return result;
}

bool FileRepositoryScanWriter::namesSeenFile(const IndexBatch &batch) const
{
    for (const std::optional<IndexBatch::Unchanged> &found : batch.unchanged) {
        if (found && m_seen.saw(batch.rootID, batch.generation, found->membershipID))
            return true;
    }
    return false;
}

Records FileRepositoryScanWriter::upsert(const IndexBatch &batch)
{
    const QList<Searchable> stored = upsertSearchable(batch);
    QList<QUuid> ids;
    ids.reserve(stored.size());
    for (const Searchable &file : stored)
        ids.append(file.id);
    // A batch may name one file twice; each place gets its record.
    QHash<QUuid, std::shared_ptr<FileRecord>> byID;
    for (const auto &record : context().objects<FileRecord>(ids))
        byID.insert(record->id(), record);
    Records result;
    result.reserve(ids.size());
    for (const QUuid &id : std::as_const(ids)) {
        if (const auto record = byID.value(id))
            result.append(record);
    }
    return result;
}

bool FileRepositoryScanWriter::batchRootIsGone(const IndexBatch &batch)
{
    // A scan's batches can still arrive after its root was removed. What they would add
    // belongs to no root that any reconcile visits, so it would stay for good. The root is
    // looked up among the live objects first (a scanned root is mostly held), without a read.
    if (!context().objects<FolderRoot>({batch.rootID}).isEmpty())
        return false;
    qCInfo(lcLibrary, "Dropped a scan batch of %lld files for a folder that is no longer in the library",
           qint64(batch.files.size()));
    return true;
}

QList<FileRepositoryScanWriter::Searchable> FileRepositoryScanWriter::upsertSearchable(const IndexBatch &batch)
{
    QList<QUuid> unwritten;
    QList<Searchable> result;
    if (namesSeenFile(batch)) {
        IndexBatch plain = batch;
        plain.unchanged.clear();
        result = upsertSearchable(plain, unwritten);
    } else {
        result = upsertSearchable(batch, unwritten);
    }
    m_seen.note(batch, unwritten);
    return result;
}

QList<FileRepositoryScanWriter::Searchable> FileRepositoryScanWriter::upsertSearchable(const IndexBatch &batch,
                                                                                      QList<QUuid> &unwritten)
{
    if (batchRootIsGone(batch))
        return {};
    if (std::optional<QList<Searchable>> lookedUp = upsertLookedUp(batch, unwritten))
        return *std::move(lookedUp);
    ModelContext &ctx = context();
    QStringList paths;
    paths.reserve(batch.files.size());
    for (const IndexedFile &file : batch.files)
        paths.append(file.path);

    // A rescan mostly finds files as they were. Stored records are read as values, without an
    // object: a file whose values the scan would not change leaves its record as it is (nothing
    // of it is written, and the catalogue is not told), and only its membership takes the scan's
    // generation, stamped by one statement for the batch. Objects are built only for the records
    // the scan changes, which are written as usual, with the generation. The scan is judged on a
    // scratch record loaded with the stored values, so "unchanged" means exactly what the
    // record's own setters take for it.
    //
    // A rescan mostly finds the memberships as they were too, and only their generation changes:
    // it is written by id, and objects are built only for memberships whose path changed or whose
    // file comes more than once.
    const StoredBatch stored = readStored(ctx, batch, paths);
    QHash<QString, std::shared_ptr<FileRecord>> objectsByPath = changedRecords(ctx, batch, stored.rowsByPath);
    QList<Searchable> result = writeRecords(ctx, batch, stored.rowsByPath, objectsByPath);
    QHash<QUuid, std::shared_ptr<RootMembership>> byFile =
        changedMemberships(ctx, batch, result, stored.membershipsByFile);
    writeMemberships(ctx, batch, result, stored.membershipsByFile, byFile, unwritten);
    ctx.save();
    return result;
}

QCoro::Task<QList<FileRepositoryScanWriter::Searchable>> FileRepositoryScanWriter::upsertSearchableAside(
    IndexBatch batch)
{
    if (!m_container || !m_container->acceptsOtherWriters() || context().hasChanges())
        co_return upsertSearchable(batch);
    if (namesSeenFile(batch))
        batch.unchanged.clear();
    // A batch found as it was writes nothing: it needs no trip to the writer's thread, as long as
    // no write of the writer's is on its way (which could have changed what was looked up).
    if (!context().commitLog()->writesToTakeIn() && !batch.unchanged.isEmpty()) {
        QList<QUuid> unwritten;
        if (batchRootIsGone(batch))
            co_return QList<Searchable>();
        if (std::optional<QList<Searchable>> lookedUp = upsertLookedUp(batch, unwritten)) {
            m_seen.note(batch, unwritten);
            co_return *std::move(lookedUp);
        }
    }
    if (!m_aside) {
        releaseAside(); // forgets the writers let go whose threads have ended
        m_aside = std::make_shared<ScanStoreWriter>(m_storePath, context().commitLog());
    }
    // The writer goes with the repository, which may go while the batch is written.
    const std::weak_ptr<ScanStoreWriter> aside = m_aside;
    const std::shared_ptr<ModelCommitLog> commits = context().commitLog();
    commits->expectWrite();
    QFuture<ScanStoreWriter::Written> writing = m_aside->upsert(batch);
    // Awaited without its result, which a cancelled future does not have.
    QFuture<void> finished(writing);
    co_await finished;
    if (writing.isCanceled() || writing.resultCount() == 0) {
        commits->writeTakenIn(); // dropped unwritten
        if (!aside.expired())
            m_seen.markPartial(batch.rootID, batch.generation);
        co_return QList<Searchable>();
    }
    // Written, perhaps, for a repository that is gone: it stays counted, and the catalogue
    // keeps no copy of what it holds.
    if (aside.expired())
        co_return QList<Searchable>();
    ScanStoreWriter::Written written = writing.takeResult();
    if (written.failure) {
        // Nothing of it was written: the batch is written here instead, where a failure leaves
        // its work pending for the next save rather than losing it.
        commits->writeTakenIn();
        qCWarning(lcStore, "A scan batch could not be written beside the GUI thread: %s",
                  qUtf8Printable(*written.failure));
        co_return upsertSearchable(batch);
    }
    ModelContext &ctx = context();
    ctx.adoptWritten<FileRecord>(written.records);
    ctx.adoptWritten<RootMembership>(written.memberships);
    commits->writeTakenIn();
    m_seen.note(batch, written.unwritten);
    co_return std::move(written.searchable);
}

bool FileRepositoryScanWriter::closeAside(QDeadlineTimer deadline)
{
    releaseAside();
    bool ended = true;
    for (const std::shared_ptr<ScanStoreWriter> &writer : std::exchange(m_released, {}))
        ended = writer->stop(deadline) && ended;
    return ended;
}

void FileRepositoryScanWriter::releaseAside()
{
    if (m_aside) {
        m_aside->close();
        m_released.push_back(std::exchange(m_aside, nullptr));
    }
    std::erase_if(m_released,
                  [](const std::shared_ptr<ScanStoreWriter> &writer) { return writer->ended(QDeadlineTimer(0)); });
}

QList<QUuid> FileRepositoryScanWriter::reconcile(const QUuid &rootID, qint64 generation)
{
    return reconcile(rootID, generation, m_seen.sweep(rootID, generation));
}

QList<QUuid> FileRepositoryScanWriter::reconcile(const QUuid &rootID, qint64 generation, const Sweep &sweep)
{
    if (sweep.kind == Sweep::Kind::partial) {
        qCInfo(lcLibrary, "A folder's scan lost a batch on its way to the store: nothing is swept until its next scan");
        return {};
    }
    if (sweep.kind == Sweep::Kind::swept)
        return {};
    // Stale for this root: memberships its scan at `generation` neither stamped nor saw. Other
    // roots' scans never make a file stale here, whatever generation they stamp on the record.
    ModelContext &ctx = context();
    QList<QUuid> staleIDs, fileIDs;
    RootMembershipSweep::collect(
        ctx,
        Predicate::both(Predicate::equal(RootMembership::rootIDAttribute, rootID),
                        Predicate::less(RootMembership::lastSeenGenerationAttribute, generation)),
        staleIDs, fileIDs, [&sweep](const QUuid &membershipID) { return sweep.saw(membershipID); });
    if (staleIDs.isEmpty()) {
        m_seen.markSwept(rootID, generation);
        return {};
    }
    ctx.removeByID(RootMembership::modelSchema(), staleIDs);
    const QList<QUuid> deleted = RootMembershipSweep::deleteOrphans(ctx, fileIDs);
    stampSeen(generation, sweep);
    ctx.save();
    m_seen.markSwept(rootID, generation);
    return deleted;
}

void FileRepositoryScanWriter::stampSeen(qint64 generation, const Sweep &sweep)
{
    if (!sweep.ids || sweep.ids->isEmpty())
        return;
    // The sweep writes anyway: the memberships seen take the generation along, by one statement,
    // so that the store alone tells what the scan saw from now on.
    context().stampRows<RootMembership>(sweep.ids->values(), RootMembership::lastSeenGenerationAttribute, generation);
}

QCoro::Task<QList<QUuid>> FileRepositoryScanWriter::reconcileAside(QUuid rootID, qint64 generation)
{
    ModelContext &ctx = context();
    const Sweep sweep = m_seen.sweep(rootID, generation);
    if (m_storePath.isEmpty() || ctx.hasPendingWork(RootMembership::modelSchema())
        || sweep.kind == Sweep::Kind::partial || sweep.kind == Sweep::Kind::swept)
        co_return reconcile(rootID, generation, sweep);
    // Counted before the read begins: while the count stays, what the read found is what the
    // store holds.
    const std::shared_ptr<const ModelContext::CommitCounter> commits = ctx.commitCounter();
    const qint64 sequence = commits->load(std::memory_order_acquire);
    struct Stale
    {
        QList<QUuid> membershipIDs;
        QList<QUuid> fileIDs;
    };
    // A root's memberships mostly lie in one stretch of rowids: several readers each take a part
    // of it, so each touches a part of the table's pages and parses and looks up a part of the
    // ids. Each reads its own snapshot; the commit count tells below that they all read the same.
    const int parts = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    WorkerPool pool(parts);
    QFuture<std::optional<std::pair<qint64, qint64>>> bounding =
        pool.run([path = m_storePath, rootID] { return membershipRowids(path, rootID); });
    // The writer may go while the store is read: nothing of it is touched then.
    const std::weak_ptr<const bool> alive = m_lifetime;
    // Awaited as named futures (see rootFileIDs()).
    const std::optional<std::pair<qint64, qint64>> bounds = co_await bounding;
    if (alive.expired())
        co_return QList<QUuid>();
    std::optional<Stale> stale;
    if (bounds) {
        const auto [low, high] = *bounds;
        QList<QFuture<std::optional<QList<StaleRow>>>> reads;
        if (high >= low) {
            const qint64 span = (high - low) / parts + 1;
            for (qint64 from = low; from <= high; from += span) {
                const qint64 to = std::min(high, from + span - 1);
                reads.append(pool.run([path = m_storePath, rootID, generation, sweep, from, to] {
                    return staleRows(path, rootID, generation, sweep, from, to);
                }));
            }
        }
        // The parts follow one another in rowid order, as one read of the whole would go.
        stale.emplace();
        QSet<QUuid> seenFiles;
        for (QFuture<std::optional<QList<StaleRow>>> &read : reads) {
            const std::optional<QList<StaleRow>> rows = co_await read;
            if (alive.expired())
                co_return QList<QUuid>();
            if (!rows)
                stale.reset();
            if (!stale)
                continue;
            for (const StaleRow &row : *rows) {
                stale->membershipIDs.append(row.membershipID);
                if (!seenFiles.contains(row.fileID)) {
                    seenFiles.insert(row.fileID);
                    stale->fileIDs.append(row.fileID);
                }
            }
        }
    }
    // Batches taken in meanwhile may have seen more without writing (then the sweep reads again).
    const Sweep now = m_seen.sweep(rootID, generation);
    if (!stale || commits->load(std::memory_order_acquire) != sequence
        || ctx.hasPendingWork(RootMembership::modelSchema()) || now.kind != sweep.kind || now.ids != sweep.ids)
        co_return reconcile(rootID, generation, now);
    if (stale->membershipIDs.isEmpty()) {
        m_seen.markSwept(rootID, generation);
        co_return QList<QUuid>();
    }
    ctx.removeByID(RootMembership::modelSchema(), stale->membershipIDs);
    const QList<QUuid> deleted = RootMembershipSweep::deleteOrphans(ctx, stale->fileIDs);
    stampSeen(generation, now);
    ctx.save();
    m_seen.markSwept(rootID, generation);
    co_return deleted;
}
