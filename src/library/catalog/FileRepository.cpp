#include "library/catalog/FileRepository.h"

#include "library/catalog/FileCatalog.h"
#include "library/catalog/FileCatalogCopy.h"
#include "library/catalog/FileCatalogRootFiles.h"

#include "domain/RootMembership.h"
#include "domain/StandardOrder.h"
#include "domain/StoredFileLookup.h"
#include "domain/StoredValueCoding.h"
#include "domain/TextFolding.h"
#include "domain/TimeOrderedUuid.h"
#include "domain/UuidText.h"
#include "platform/core/FileTimes.h"
#include "platform/core/Logging.h"
#include "platform/core/WorkerPool.h"
#include "store/ModelContainer.h"
#include "store/ModelContext.h"
#include "store/SqliteStatement.h"
#include "store/StorePageCheck.h"
#include "store/StoreReadConnection.h"

#include <QCollatorSortKey>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Records = FileRepository::Records;
using RecordFetch = FetchDescriptor<FileRecord>;
using MembershipFetch = FetchDescriptor<RootMembership>;

Predicate notMissing()
{
    return Predicate::notEqual(FileRecord::availabilityRawAttribute, caseName(AvailabilityState::missing));
}

template <typename T>
QList<QList<T>> slices(const QList<T> &list, qsizetype size)
{
    QList<QList<T>> result;
    for (qsizetype start = 0; start < list.size(); start += size)
        result.append(list.mid(start, size));
    return result;
}

// Whether the text is plain ASCII, whose folding is just lower-casing.
bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString fold(const QString &text)
{
    return isAscii(text) ? text.toLower() : TextFolding::fold(text);
}

// UTF-8 byte order, which is code-point order.
bool codePointLess(const QString &a, const QString &b)
{
    return a.toUtf8() < b.toUtf8();
}

using Entry = FileCatalog::Entry;

// The id's upper-case text order: the text is the id's bytes in hex, so their order is the same.
int compareIDs(const QUuid &a, const QUuid &b)
{
    if (a.data1 != b.data1)
        return a.data1 < b.data1 ? -1 : 1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2 ? -1 : 1;
    if (a.data3 != b.data3)
        return a.data3 < b.data3 ? -1 : 1;
    return std::memcmp(a.data4, b.data4, sizeof a.data4);
}

// The value of an entry that the date and size orders compare first; see Sortable.
double orderKey(const Entry &entry, SortOption sort)
{
    switch (sort) {
    case SortOption::modifiedDescending:
        return -entry.modifiedAt;
    case SortOption::modifiedAscending:
        return entry.modifiedAt;
    case SortOption::sizeDescending:
        return -double(entry.byteSize);
    case SortOption::sizeAscending:
        return double(entry.byteSize);
    case SortOption::nameAscending:
    case SortOption::nameDescending:
        break;
    }
    return 0;
}

// A record to order: its slot in the catalogue, its place in front of the sort order (a ranked
// position or a name-match rank; equal places fall to the sort order) and the value that the
// date and size orders compare first, as a number that ascends in the order: numbers that differ
// decide as compare() would, equal ones leave it to compare(). Kept small, as a broad search
// holds thousands of them.
struct Sortable
{
    quint32 slot = 0;
    quint32 place = 0;
    double key = 0;
};

// A place as Sortable keeps it: ranked positions are far below the largest, which stands for
// every place beyond them.
quint32 sortablePlace(qint64 place)
{
    return quint32(std::clamp<qint64>(place, 0, std::numeric_limits<quint32>::max()));
}

// True when a belongs before b in `sort` order; ties go to the names in localized standard
// order, then to the ids' upper-case texts, so the order is total.
bool compare(const FileCatalogTable &table, const Entry &a, const Entry &b, SortOption sort)
{
    switch (sort) {
    case SortOption::modifiedDescending:
        if (a.modifiedAt != b.modifiedAt)
            return a.modifiedAt > b.modifiedAt;
        break;
    case SortOption::modifiedAscending:
        if (a.modifiedAt != b.modifiedAt)
            return a.modifiedAt < b.modifiedAt;
        break;
    case SortOption::nameAscending:
    case SortOption::nameDescending:
        // The standard order is total: names it calls the same are identical, and the ids decide.
        if (const int c = StandardOrder::compare(table.displayName(a), table.displayName(b)))
            return sort == SortOption::nameAscending ? c < 0 : c > 0;
        return compareIDs(a.id, b.id) < 0;
    case SortOption::sizeDescending:
        if (a.byteSize != b.byteSize)
            return a.byteSize > b.byteSize;
        break;
    case SortOption::sizeAscending:
        if (a.byteSize != b.byteSize)
            return a.byteSize < b.byteSize;
        break;
    }
    if (const int c = StandardOrder::compare(table.displayName(a), table.displayName(b)))
        return c < 0;
    return compareIDs(a.id, b.id) < 0;
}

// Orders records by place, then by key, then by compare(); see Sortable.
auto orderFor(const FileCatalogTable &table, SortOption sort)
{
    return [&table, sort](const Sortable &a, const Sortable &b) {
        if (a.place != b.place)
            return a.place < b.place;
        if (a.key != b.key)
            return a.key < b.key;
        return compare(table, table.entries()[a.slot], table.entries()[b.slot], sort);
    };
}

// Keeps in `best` the first `limit` of the items offered, in the order `before` (total, so they
// are the same however they come): until it holds `limit` items it takes every one, then it is a
// heap whose top is the last of them, which a better item replaces.
template <typename T, typename Before>
void keepBest(std::vector<T> &best, size_t limit, const T &item, const Before &before)
{
    if (best.size() < limit) {
        best.push_back(item);
        if (best.size() == limit)
            std::make_heap(best.begin(), best.end(), before);
    } else if (limit > 0 && before(item, best.front())) {
        std::pop_heap(best.begin(), best.end(), before);
        best.back() = item;
        std::push_heap(best.begin(), best.end(), before);
    }
}

// The ids of the first `limit` records offered, in `sort` order after their places. The date and
// size orders keep at most twice `limit` as records come: when that many are held, the best
// `limit` are picked out and the last of them becomes a bound that a later record must beat to be
// kept at all, which most records of a broad search fail at the first comparison. So a query over
// a million records neither holds nor sorts them all, and each costs a comparison or two. The
// name orders collate every name once into a key: keys that differ decide as the standard order
// would, and only names with equal keys are compared in full.
class Selection
{
public:
    Selection(const FileCatalogTable &table, SortOption sort, qint64 limit = std::numeric_limits<qint64>::max())
        : m_table(table), m_sort(sort), m_limit(size_t(std::max<qint64>(limit, 0))),
          m_byName(sort == SortOption::nameAscending || sort == SortOption::nameDescending),
          m_pickAt(m_limit <= maxPickedLimit ? std::max<size_t>(2 * m_limit, minPickAt) : 0)
    {
        // Made room for once: growing it step by step would copy it and touch new memory each time.
        if (!m_byName && m_pickAt > 0)
            m_items.reserve(std::min(m_pickAt, maxReserved));
    }

    // Offers the record in `slot` of the table's entries.
    void offer(size_t slot, qint64 place = 0)
    {
        const Sortable item{quint32(slot), sortablePlace(place), orderKey(m_table.entries()[slot], m_sort)};
        if (m_byName) {
            m_items.push_back(item);
            return;
        }
        if (m_limit == 0 || (m_bounded && !orderFor(m_table, m_sort)(item, m_bound)))
            return;
        m_items.push_back(item);
        if (m_items.size() == m_pickAt)
            pickBest();
    }

    // Takes what `other` kept too, to be picked from when ids() sorts; offer() is not called after.
    void absorb(const Selection &other) { m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end()); }

    QList<QUuid> ids()
    {
        const size_t count = std::min(m_limit, m_items.size());
        QList<QUuid> ids;
        ids.reserve(qsizetype(count));
        if (!m_byName) {
            const auto before = orderFor(m_table, m_sort);
            const auto end = m_items.begin() + qsizetype(count);
            if (end != m_items.end())
                std::nth_element(m_items.begin(), end, m_items.end(), before);
            std::sort(m_items.begin(), end, before);
            for (auto it = m_items.begin(); it != end; ++it)
                ids.append(m_table.entries()[it->slot].id);
            return ids;
        }
        struct Collated
        {
            Sortable item;
            QCollatorSortKey key;
        };
        std::vector<Collated> keyed;
        keyed.reserve(m_items.size());
        for (const Sortable &item : m_items)
            keyed.push_back(
                {item, StandardOrder::sortKey(m_table.displayName(m_table.entries()[item.slot]).toString())});
        const auto before = [this](const Collated &a, const Collated &b) {
            if (a.item.place != b.item.place)
                return a.item.place < b.item.place;
            if (const int c = a.key.compare(b.key))
                return m_sort == SortOption::nameAscending ? c < 0 : c > 0;
            return compare(m_table, m_table.entries()[a.item.slot], m_table.entries()[b.item.slot], m_sort);
        };
        const auto end = keyed.begin() + qsizetype(count);
        if (end != keyed.end())
            std::nth_element(keyed.begin(), end, keyed.end(), before);
        std::sort(keyed.begin(), end, before);
        for (size_t i = 0; i < count; ++i)
            ids.append(m_table.entries()[keyed[i].item.slot].id);
        return ids;
    }

private:
    // Limits above this keep every record offered, to be picked from at the end.
    static constexpr size_t maxPickedLimit = size_t(1) << 40;
    // The fewest records held before the best are picked out, so that a small limit does not pick
    // every few records.
    static constexpr size_t minPickAt = 256;
    // The most records room is made for at the start.
    static constexpr size_t maxReserved = 65536;

    // Keeps only the best `limit` of the records held, and the last of them as the bound.
    void pickBest()
    {
        const auto before = orderFor(m_table, m_sort);
        const auto last = m_items.begin() + qsizetype(m_limit) - 1;
        std::nth_element(m_items.begin(), last, m_items.end(), before);
        m_bound = *last;
        m_bounded = true;
        m_items.resize(m_limit);
    }

    const FileCatalogTable &m_table;
    SortOption m_sort;
    size_t m_limit;
    bool m_byName;
    // The number of records held at which the best are picked out; 0 for never.
    size_t m_pickAt;
    // Once set, the last of the best `limit` records picked so far: a record that does not come
    // before it cannot be among the best.
    Sortable m_bound;
    bool m_bounded = false;
    std::vector<Sortable> m_items;
};

// The order of the tool pages: `sort`'s own value alone (dates to the millisecond), so that
// records it ranks the same keep the order they come in.
bool smartLess(SortOption sort, qint64 modifiedA, QStringView nameA, qint64 sizeA, qint64 modifiedB, QStringView nameB,
               qint64 sizeB)
{
    switch (sort) {
    case SortOption::modifiedDescending:
        return modifiedA > modifiedB;
    case SortOption::modifiedAscending:
        return modifiedA < modifiedB;
    case SortOption::nameAscending:
        return StandardOrder::compare(nameA, nameB) < 0;
    case SortOption::nameDescending:
        return StandardOrder::compare(nameA, nameB) > 0;
    case SortOption::sizeDescending:
        return sizeA > sizeB;
    case SortOption::sizeAscending:
        return sizeA < sizeB;
    }
    return false;
}

} // namespace

FileRepository::FileRepository(ModelContainer &container)
    : m_container(&container), m_catalog(std::make_unique<FileCatalog>(container.mainContext())),
      m_rootFiles(std::make_unique<FileCatalogRootFiles>(container.mainContext(),
                                                         container.isInMemory() ? QString() : container.path()))
{
    // The catalogue of a library in a file is read beside the GUI thread from the start, so the
    // first query finds it ready or nearly: from the copy kept beside the store when it matches
    // the store, else from the store's rows. A repository made on another thread (a reader of
    // its own) builds it there at first use, and keeps no copy.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!container.isInMemory() && app && QThread::currentThread() == app->thread()) {
        m_catalog->keepCopyAt(FileCatalogCopy::pathFor(container.path()));
        m_catalog->buildInBackground(container.path());
    }
}

QCoro::Task<> FileRepository::catalogReady()
{
    return m_catalog->ready();
}

QFuture<void> FileRepository::storeChecked() const
{
    if (const StorePageCheck *check = m_container->pageCheck())
        return check->finished();
    return QtFuture::makeReadyFuture();
}

bool FileRepository::storeDamaged() const
{
    const StorePageCheck *check = m_container->pageCheck();
    return check && check->finished().isFinished() && !check->passed();
}

FileRepository::~FileRepository() = default;

Records FileRepository::recordsInOrder(const QList<QUuid> &ids)
{
    // A result list of thousands is mostly never looked at: its records read their values from
    // the store when first used, the neighbours of one together.
    return context().faults<FileRecord>(ids);
}

ModelContext &FileRepository::context() const
{
    return m_container->mainContext();
}

// Roots and records

QList<std::shared_ptr<FolderRoot>> FileRepository::allRoots()
{
    return context().fetch(FetchDescriptor<FolderRoot>(
        Predicate(),
        {SortDescriptor::forward(FolderRoot::displayNameAttribute, SortDescriptor::Comparator::localizedStandard)}));
}

std::shared_ptr<FolderRoot> FileRepository::root(const QUuid &id)
{
    const auto found =
        context().fetch(FetchDescriptor<FolderRoot>(Predicate::equal(FolderRoot::idAttribute, id), {}, 1));
    return found.isEmpty() ? nullptr : found.first();
}

void FileRepository::insertRoot(const std::shared_ptr<FolderRoot> &root)
{
    context().insert(root);
    context().save();
}

void FileRepository::save()
{
    context().save();
}

QList<QUuid> FileRepository::removeRoot(const std::shared_ptr<FolderRoot> &root)
{
    ModelContext &ctx = context();
    QList<QUuid> membershipIDs, fileIDs;
    rootMemberships(Predicate::equal(RootMembership::rootIDAttribute, root->id()), membershipIDs, fileIDs);
    ctx.removeByID(RootMembership::modelSchema(), membershipIDs);
    const QList<QUuid> deleted = deleteOrphans(fileIDs);
    ctx.remove(root);
    ctx.save();
    return deleted;
}

std::shared_ptr<FileRecord> FileRepository::file(const QUuid &id)
{
    const auto found = context().fetch(RecordFetch(Predicate::equal(FileRecord::idAttribute, id), {}, 1));
    return found.isEmpty() ? nullptr : found.first();
}

void FileRepository::deleteFile(const std::shared_ptr<FileRecord> &record)
{
    removeRecordsAndMemberships({record});
    context().save();
}

void FileRepository::deleteFiles(const Records &records)
{
    removeRecordsAndMemberships(records);
    context().save();
}

void FileRepository::removeRecordsAndMemberships(const Records &records)
{
    ModelContext &ctx = context();
    QList<QUuid> ids;
    ids.reserve(records.size());
    for (const auto &record : records)
        ids.append(record->id());
    for (const QList<QUuid> &slice : slices(ids, inClauseChunk)) {
        QList<QUuid> membershipIDs, fileIDs;
        rootMemberships(Predicate::in(RootMembership::fileIDAttribute, slice), membershipIDs, fileIDs);
        ctx.removeByID(RootMembership::modelSchema(), membershipIDs);
    }
    for (const auto &record : records)
        ctx.remove(record);
}

void FileRepository::rootMemberships(const Predicate &predicate, QList<QUuid> &membershipIDs, QList<QUuid> &fileIDs)
{
    // Only ids are needed: a root can hold hundreds of thousands of files.
    QSet<QUuid> seen;
    context().visitValues<RootMembership>(predicate, {RootMembership::fileIDAttribute},
                                          [&](const QUuid &id, const QList<StoredValue> &values) {
                                              membershipIDs.append(id);
                                              const QUuid fileID = StoredValueCoding::toUuid(values[0]);
                                              if (!seen.contains(fileID)) {
                                                  seen.insert(fileID);
                                                  fileIDs.append(fileID);
                                              }
                                          });
}

QList<QUuid> FileRepository::deleteOrphans(const QList<QUuid> &fileIDs)
{
    // Memberships already deleted in the context are not found again.
    ModelContext &ctx = context();
    QList<QUuid> deleted;
    for (const QList<QUuid> &slice : slices(fileIDs, inClauseChunk)) {
        QSet<QUuid> held;
        ctx.visitValues<RootMembership>(Predicate::in(RootMembership::fileIDAttribute, slice),
                                        {RootMembership::fileIDAttribute},
                                        [&](const QUuid &, const QList<StoredValue> &values) {
                                            held.insert(StoredValueCoding::toUuid(values[0]));
                                        });
        QList<QUuid> orphans;
        for (const QUuid &id : slice) {
            if (!held.contains(id))
                orphans.append(id);
        }
        if (orphans.isEmpty())
            continue;
        QSet<QUuid> stored;
        ctx.visitValues<FileRecord>(Predicate::in(FileRecord::idAttribute, orphans), {},
                                    [&](const QUuid &id, const QList<StoredValue> &) { stored.insert(id); });
        QList<QUuid> removed;
        for (const QUuid &id : std::as_const(orphans)) {
            if (stored.contains(id))
                removed.append(id);
        }
        ctx.removeByID(FileRecord::modelSchema(), removed);
        deleted.append(removed);
    }
    return deleted;
}

Records FileRepository::filesAtPathsOrUnder(const QSet<QString> &paths)
{
    if (paths.isEmpty())
        return {};
    ModelContext &ctx = context();

    if (paths.size() > pathPrefixFetchLimit) {
        // One pass over every record: a record matches when its path, or the part of it before
        // one of its "/", is among the paths.
        Records result;
        for (const auto &record : ctx.fetch(RecordFetch())) {
            const QString path = record->normalizedPath();
            bool matches = paths.contains(path);
            for (qsizetype slash = path.indexOf(u'/'); !matches && slash >= 0; slash = path.indexOf(u'/', slash + 1))
                matches = paths.contains(path.left(slash));
            if (matches)
                result.append(record);
        }
        return result;
    }

    QStringList sorted = paths.values();
    std::sort(sorted.begin(), sorted.end());
    Records result;
    QSet<QUuid> found;
    const auto gather = [&](const Records &records) {
        for (const auto &record : records) {
            if (!found.contains(record->id())) {
                found.insert(record->id());
                result.append(record);
            }
        }
    };
    gather(ctx.fetch(RecordFetch(Predicate::in(FileRecord::normalizedPathAttribute, sorted))));
    for (const QString &path : std::as_const(sorted))
        gather(ctx.fetch(RecordFetch(Predicate::startsWith(FileRecord::normalizedPathAttribute, path + u'/'))));
    return result;
}

// Scan results

namespace {

// The attributes a scan sets on a record, besides its generation, the path first; and its
// recognised text, which the index keeps.
const QList<int> &scannedAttributes()
{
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

// Places in scannedAttributes().
constexpr qsizetype scannedDisplayName = 3;
constexpr qsizetype scannedDownloadSource = 11;
constexpr qsizetype scannedOcrText = 15;

// Gives the record what the scan found of its file.
void applyScan(FileRecord &record, const IndexedFile &file)
{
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

FileRepository::Searchable searchableOf(const FileRecord &record)
{
    return {record.id(), record.normalizedPath(), record.displayName(), record.ocrText().value_or(QString()),
            record.downloadSource().value_or(QString())};
}

// The stored records at some paths, each joined with its memberships in one root: ?1 is the
// root's id, the paths are bound after it (see scannedWhere()). Columns: the record's id, its
// scannedAttributes(), then the membership's id, relative path, seen generation and rowid (NULL
// without one). Ordered by the store's order of records, then of memberships.
const QString &scannedSelect()
{
    static const QString select = [] {
        QString columns = QStringLiteral("r.\"id\"");
        for (const int attribute : scannedAttributes())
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

// The whole of scannedSelect() for `paths`, with its bindings.
QString scannedQuery(const QUuid &rootID, const QStringList &paths, QList<StoredValue> &bindings)
{
    bindings = {StoredValueCoding::fromUuid(rootID)};
    const QString where =
        Predicate::in(FileRecord::normalizedPathAttribute, paths).sql(FileRecord::modelSchema(), bindings);
    return scannedSelect() + where + QStringLiteral(" ORDER BY r.rowid, m.rowid");
}

// A stored record as scannedSelect() reads it, and its first membership in the root.
struct ScannedRow
{
    QUuid id;
    QList<StoredValue> values; // of scannedAttributes()
    std::optional<QUuid> membershipID;
    QString relativePath;
    qint64 generation = 0;
    qint64 rowid = -1;
};

// Takes one row of scannedSelect() into `rows` (by path): the first record of each path in the
// store's order, and that record's first membership.
void takeScannedRow(const SqliteStatement &row, QHash<QString, ScannedRow> &rows)
{
    const qsizetype columns = scannedAttributes().size();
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
    const QList<int> &attributes = scannedAttributes();
    for (qsizetype a = 0; a < attributes.size(); ++a)
        scratch.loadStoredValue(attributes[a], values[a]);
    const quint64 revision = scratch.revision();
    applyScan(scratch, file);
    return scratch.revision() != revision;
}

// Looks files up over read connections of a store file, one per thread at a time, each with its
// statement prepared once.
class StoreFileLookup final : public StoredFileLookup
{
public:
    StoreFileLookup(QString path, std::shared_ptr<const ModelContext::CommitCounter> commits)
        : m_path(std::move(path)), m_commits(std::move(commits))
    { }

    QList<std::optional<IndexBatch::Unchanged>> lookUp(const QUuid &rootID, const QList<IndexedFile> &files) override
    {
        QList<std::optional<IndexBatch::Unchanged>> found(files.size());
        try {
            std::unique_ptr<Reader> reader = take();
            lookUp(*reader, rootID, files, found);
            give(std::move(reader));
        } catch (const std::exception &error) {
            qCWarning(lcLibrary) << "Could not look scanned files up in the library:" << error.what();
            found = QList<std::optional<IndexBatch::Unchanged>>(files.size());
        }
        return found;
    }

private:
    struct Reader
    {
        explicit Reader(const QString &path) : connection(path), select(connection.prepare(selectSQL())) { }

        // The paths of a look-up are bound one by one, a fixed number at a time (?2 onwards).
        static constexpr qsizetype kPaths = 25;

        static QString selectSQL()
        {
            QStringList marks;
            for (qsizetype i = 0; i < kPaths; ++i)
                marks.append(QStringLiteral("?%1").arg(i + 2));
            const QString column = FileRecord::modelSchema().attributes.at(FileRecord::normalizedPathAttribute).name;
            return scannedSelect() + QStringLiteral("r.\"") + column + QStringLiteral("\" IN (") + marks.join(u',')
                + QStringLiteral(") ORDER BY r.rowid, m.rowid");
        }

        StoreReadConnection connection;
        SqliteStatement select;
    };

    std::unique_ptr<Reader> take()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                std::unique_ptr<Reader> reader = std::move(m_idle.back());
                m_idle.pop_back();
                return reader;
            }
        }
        return std::make_unique<Reader>(m_path);
    }

    void give(std::unique_ptr<Reader> reader)
    {
        const std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(reader));
    }

    void lookUp(Reader &reader, const QUuid &rootID, const QList<IndexedFile> &files,
                QList<std::optional<IndexBatch::Unchanged>> &found)
    {
        // Counted before the read begins: every save counted by now is in what it reads.
        const qint64 sequence = m_commits->load(std::memory_order_acquire);
        SqliteStatement &select = reader.select;
        const StoredValue root = StoredValueCoding::fromUuid(rootID);
        for (qsizetype first = 0; first < files.size(); first += Reader::kPaths) {
            // A short last part names its last path again in the free places.
            const qsizetype count = std::min(Reader::kPaths, files.size() - first);
            select.bindValue(1, root);
            for (qsizetype i = 0; i < Reader::kPaths; ++i)
                select.bind(int(i) + 2, files[first + std::min(i, count - 1)].path);
            // For each file of the part, the first record with its path in the store's order,
            // judged at that record's first membership in the root.
            std::array<QUuid, Reader::kPaths> recordOf;
            std::array<bool, Reader::kPaths> judged{};
            try {
                while (select.step()) {
                    const QUuid id = select.uuid(0);
                    for (qsizetype i = 0; i < count; ++i) {
                        if (judged[i] || !select.textEquals(1, files[first + i].path))
                            continue;
                        if (recordOf[i].isNull())
                            recordOf[i] = id;
                        if (recordOf[i] != id || select.isNull(kMembershipColumn))
                            continue;
                        judged[i] = true;
                        found[first + i] = judgeRow(select, files[first + i], sequence);
                    }
                }
            } catch (...) {
                select.reset();
                throw;
            }
            select.reset();
        }
    }

    // The columns of scannedSelect() past the record's values: the membership's id, relative
    // path, seen generation and rowid.
    static constexpr int kMembershipColumn = 1 + int(scannedOcrText) + 1;

    // What a row of scannedSelect() tells of `file`: unchanged when its membership's path is the
    // file's and each value the scan sets is stored as the scan would store it, compared in place.
    // A value stored in another form that reads the same is taken for changed: the upsert then
    // judges it the usual way.
    static std::optional<IndexBatch::Unchanged> judgeRow(const SqliteStatement &row, const IndexedFile &file,
                                                         qint64 sequence)
    {
        if (!row.textEquals(kMembershipColumn + 1, file.relativePath))
            return std::nullopt;
        FileRecord scanned{QUuid()};
        applyScan(scanned, file);
        const QList<int> &attributes = scannedAttributes();
        // The path is the one looked up; the recognised text is not the scan's.
        for (qsizetype a = 1; a < scannedOcrText; ++a) {
            if (!row.valueEquals(int(a) + 1, scanned.storedValue(attributes[a])))
                return std::nullopt;
        }
        return IndexBatch::Unchanged{sequence,
                                     row.uuid(0),
                                     row.uuid(kMembershipColumn),
                                     row.int64(kMembershipColumn + 3),
                                     row.int64(kMembershipColumn + 2),
                                     row.optionalText(int(scannedOcrText) + 1).value_or(QString())};
    }

    const QString m_path;
    const std::shared_ptr<const ModelContext::CommitCounter> m_commits;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Reader>> m_idle;
};

} // namespace

std::shared_ptr<StoredFileLookup> FileRepository::storedFileLookup(const QUuid &rootID)
{
    if (m_container->isInMemory())
        return nullptr;
    // A root with no files yet (its first scan) has nothing to find unchanged: its scan opens no
    // read connections, whose caches would only add to the memory a first scan leaves behind.
    if (context().fetchCount(MembershipFetch(Predicate::equal(RootMembership::rootIDAttribute, rootID), {}, 1)) == 0)
        return nullptr;
    return std::make_shared<StoreFileLookup>(m_container->path(), context().commitCounter());
}

std::optional<QList<FileRepository::Searchable>> FileRepository::upsertLookedUp(const IndexBatch &batch)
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
    QList<QUuid> rowsSeen;
    QList<qint64> rowidsSeen;
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const IndexBatch::Unchanged &found = *batch.unchanged[i];
        // Found unchanged: the stored name and download source are the file's.
        const IndexedFile &file = batch.files[i];
        result.append(
            {found.recordID, file.path, file.displayName, found.ocrText, file.downloadSource.value_or(QString())});
        if (found.lastSeenGeneration != batch.generation) {
            rowsSeen.append(found.membershipID);
            rowidsSeen.append(found.membershipRowid);
        }
    }
    // The memberships were not written since they were read, so their rows are where they were.
    ctx.stampRows<RootMembership>(rowsSeen, rowidsSeen, RootMembership::lastSeenGenerationAttribute, batch.generation);
    ctx.save();
    return result;
}

Records FileRepository::upsert(const IndexBatch &batch)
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

QList<FileRepository::Searchable> FileRepository::upsertSearchable(const IndexBatch &batch)
{
    ModelContext &ctx = context();
    // A scan's batches can still arrive after its root was removed. What they would add
    // belongs to no root that any reconcile visits, so it would stay for good. The root is
    // looked up among the live objects first (a scanned root is mostly held), without a read.
    if (ctx.objects<FolderRoot>({batch.rootID}).isEmpty()) {
        qCInfo(lcLibrary, "Dropped a scan batch of %lld files for a folder that is no longer in the library",
               qint64(batch.files.size()));
        return {};
    }
    if (std::optional<QList<Searchable>> lookedUp = upsertLookedUp(batch))
        return *std::move(lookedUp);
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
    // Only records that were there before can have memberships. Their files have few, their
    // root may have very many: they are looked up by file, keeping this root's. A rescan mostly
    // finds them as they were, and only their generation changes: it is written by id, and
    // objects are built only for memberships whose path changed or whose file comes more than
    // once. Both are read by one statement while neither type has pending work.
    struct StoredMembership
    {
        QUuid id;
        QString relativePath;
        qint64 generation = 0;
        qint64 rowid = -1; // when read by the joined statement
    };
    QHash<QString, ScannedRow> rowsByPath;
    QHash<QUuid, StoredMembership> storedByFile;
    const QList<int> &attributes = scannedAttributes();
    if (!paths.isEmpty()) {
        rowsByPath.reserve(paths.size());
        // Several records with one path: the first in the store's order. A record's memberships
        // in this root: the first in the store's order.
        QList<StoredValue> bindings;
        const QString query = scannedQuery(batch.rootID, paths, bindings);
        const bool joined =
            ctx.visitSavedRows({&FileRecord::modelSchema(), &RootMembership::modelSchema()}, query, bindings,
                               [&](const SqliteStatement &row) { takeScannedRow(row, rowsByPath); });
        if (joined) {
            for (const ScannedRow &row : std::as_const(rowsByPath)) {
                if (row.membershipID)
                    storedByFile.insert(row.id, {*row.membershipID, row.relativePath, row.generation, row.rowid});
            }
        }
        if (!joined) {
            ctx.visitValues<FileRecord>(Predicate::in(FileRecord::normalizedPathAttribute, paths), attributes,
                                        [&](const QUuid &id, const QList<StoredValue> &values) {
                                            const QString path = StoredValueCoding::toText(values[0]);
                                            if (!rowsByPath.contains(path)) {
                                                ScannedRow row;
                                                row.id = id;
                                                row.values = values;
                                                rowsByPath.insert(path, std::move(row));
                                            }
                                        });
            QList<QUuid> storedIDs;
            for (const ScannedRow &row : std::as_const(rowsByPath))
                storedIDs.append(row.id);
            if (!storedIDs.isEmpty()) {
                ctx.visitValues<RootMembership>(Predicate::in(RootMembership::fileIDAttribute, storedIDs),
                                                {RootMembership::rootIDAttribute, RootMembership::fileIDAttribute,
                                                 RootMembership::relativePathAttribute,
                                                 RootMembership::lastSeenGenerationAttribute},
                                                [&](const QUuid &id, const QList<StoredValue> &values) {
                                                    if (StoredValueCoding::toUuid(values[0]) != batch.rootID)
                                                        return;
                                                    const QUuid fileID = StoredValueCoding::toUuid(values[1]);
                                                    if (!storedByFile.contains(fileID))
                                                        storedByFile.insert(fileID,
                                                                            {id, StoredValueCoding::toText(values[2]),
                                                                             StoredValueCoding::toInteger(values[3])});
                                                });
            }
        }
    }

    // The records the scan changes, as objects, keyed by path; new ones join them below.
    QHash<QString, std::shared_ptr<FileRecord>> objectsByPath;
    FileRecord scratch{QUuid()};
    {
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
    }

    QList<Searchable> result;
    result.reserve(batch.files.size());
    for (const IndexedFile &file : batch.files) {
        std::shared_ptr<FileRecord> record = objectsByPath.value(file.path);
        const auto row = rowsByPath.constFind(file.path);
        if (!record && row != rowsByPath.constEnd()) {
            // Found as it was: what the index keeps of it is in the stored values.
            result.append({row->id, file.path, StoredValueCoding::toText(row->values[scannedDisplayName]),
                           StoredValueCoding::toOptionalText(row->values[scannedOcrText]).value_or(QString()),
                           StoredValueCoding::toOptionalText(row->values[scannedDownloadSource]).value_or(QString())});
            continue;
        }
        if (record) {
            const quint64 revision = record->revision();
            applyScan(*record, file);
            if (record->revision() != revision)
                record->setLastSeenGeneration(batch.generation);
        } else {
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
            values.lastSeenGeneration = batch.generation;
            values.downloadSource = file.downloadSource;
            values.isScreenshot = file.isScreenshot;
            values.lastUsedAt = file.lastUsedAt;
            values.downloadAgent = file.downloadAgent;
            record = std::make_shared<FileRecord>(values);
            ctx.insert(record);
            objectsByPath.insert(file.path, record);
        }
        result.append(searchableOf(*record));
    }

    QHash<QUuid, std::shared_ptr<RootMembership>> byFile;
    if (!storedByFile.isEmpty()) {
        QHash<QUuid, int> occurrences;
        for (const Searchable &file : std::as_const(result))
            occurrences[file.id] += 1;
        QList<QUuid> changing;
        for (qsizetype i = 0; i < batch.files.size(); ++i) {
            const QUuid fileID = result[i].id;
            const auto found = storedByFile.constFind(fileID);
            if (found != storedByFile.constEnd()
                && (occurrences.value(fileID) > 1 || found->relativePath != batch.files[i].relativePath)
                && !changing.contains(found->id))
                changing.append(found->id);
        }
        for (const auto &membership : ctx.objects<RootMembership>(changing))
            byFile.insert(membership->fileID(), membership);
    }
    QList<std::shared_ptr<RootMembership>> membershipsSeen;
    QSet<const RootMembership *> membershipsStamped;
    QList<QUuid> rowsSeen;
    QList<qint64> rowidsSeen;
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const QUuid fileID = result[i].id;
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
            auto created = std::make_shared<RootMembership>(TimeOrderedUuid::create(), batch.rootID, fileID,
                                                            batch.files[i].relativePath, batch.generation);
            ctx.insert(created);
            byFile.insert(fileID, created);
        }
    }
    ctx.stamp(membershipsSeen, RootMembership::lastSeenGenerationAttribute, batch.generation);
    // The rows just read are written by rowid: nothing was saved since.
    if (rowidsSeen.size() == rowsSeen.size())
        ctx.stampRows<RootMembership>(rowsSeen, rowidsSeen, RootMembership::lastSeenGenerationAttribute,
                                      batch.generation);
    else
        ctx.stampRows<RootMembership>(rowsSeen, RootMembership::lastSeenGenerationAttribute, batch.generation);

    ctx.save();
    return result;
}

QList<QUuid> FileRepository::reconcile(const QUuid &rootID, qint64 generation)
{
    // Stale for this root: memberships its scan at `generation` did not stamp. Other roots'
    // scans never make a file stale here, whatever generation they stamp on the record.
    ModelContext &ctx = context();
    QList<QUuid> staleIDs, fileIDs;
    rootMemberships(Predicate::both(Predicate::equal(RootMembership::rootIDAttribute, rootID),
                                    Predicate::less(RootMembership::lastSeenGenerationAttribute, generation)),
                    staleIDs, fileIDs);
    if (staleIDs.isEmpty())
        return {};
    ctx.removeByID(RootMembership::modelSchema(), staleIDs);
    const QList<QUuid> deleted = deleteOrphans(fileIDs);
    ctx.save();
    return deleted;
}

QCoro::Task<QList<QUuid>> FileRepository::reconcileAside(QUuid rootID, qint64 generation)
{
    ModelContext &ctx = context();
    if (m_container->isInMemory() || ctx.hasPendingWork(RootMembership::modelSchema()))
        co_return reconcile(rootID, generation);
    // Counted before the read begins: while the count stays, what the read found is what the
    // store holds.
    const std::shared_ptr<const ModelContext::CommitCounter> commits = ctx.commitCounter();
    const qint64 sequence = commits->load(std::memory_order_acquire);
    struct Stale
    {
        QList<QUuid> membershipIDs;
        QList<QUuid> fileIDs;
    };
    WorkerPool pool(1);
    QFuture<std::optional<Stale>> read = pool.run([path = m_container->path(), rootID, generation] {
        const ModelSchema &schema = RootMembership::modelSchema();
        const auto column = [&schema](int attribute) { return u'"' + schema.attributes.at(attribute).name + u'"'; };
        try {
            StoreReadConnection reader(path);
            SqliteStatement select =
                reader.prepare(QStringLiteral("SELECT %1, %2 FROM \"%3\" WHERE %4 = ?1 AND %5 < ?2")
                                   .arg(column(RootMembership::idAttribute), column(RootMembership::fileIDAttribute),
                                        schema.entityName, column(RootMembership::rootIDAttribute),
                                        column(RootMembership::lastSeenGenerationAttribute)));
            select.bindValue(1, StoredValueCoding::fromUuid(rootID));
            select.bindValue(2, StoredValue(generation));
            Stale stale;
            QSet<QUuid> seen;
            while (select.step()) {
                stale.membershipIDs.append(select.uuid(0));
                const QUuid fileID = select.uuid(1);
                if (!seen.contains(fileID)) {
                    seen.insert(fileID);
                    stale.fileIDs.append(fileID);
                }
            }
            return std::optional<Stale>(std::move(stale));
        } catch (const std::exception &error) {
            qCWarning(lcLibrary) << "Could not read the stale files of a folder aside:" << error.what();
            return std::optional<Stale>();
        }
    });
    // Awaited as a named future (see rootFileIDs()).
    std::optional<Stale> stale = co_await read;
    if (!stale || commits->load(std::memory_order_acquire) != sequence
        || ctx.hasPendingWork(RootMembership::modelSchema()))
        co_return reconcile(rootID, generation);
    if (stale->membershipIDs.isEmpty())
        co_return QList<QUuid>();
    ctx.removeByID(RootMembership::modelSchema(), stale->membershipIDs);
    const QList<QUuid> deleted = deleteOrphans(stale->fileIDs);
    ctx.save();
    co_return deleted;
}

void FileRepository::markUnavailable(const QUuid &rootID)
{
    ModelContext &ctx = context();
    QList<QUuid> membershipIDs, fileIDs;
    rootMemberships(Predicate::equal(RootMembership::rootIDAttribute, rootID), membershipIDs, fileIDs);
    if (membershipIDs.isEmpty())
        return;
    // Only the records whose availability changes are built and written.
    const QString unavailable = caseName(AvailabilityState::unavailable);
    for (const auto &record : ctx.fetch(
             RecordFetch(Predicate::both(Predicate::in(FileRecord::idAttribute, fileIDs),
                                         Predicate::notEqual(FileRecord::availabilityRawAttribute, unavailable)))))
        record->setAvailability(AvailabilityState::unavailable);
    ctx.save();
}

QCoro::Task<QList<QUuid>> FileRepository::rootFileIDs(QUuid rootID)
{
    if (m_container->isInMemory() || context().hasChanges()) {
        QList<QUuid> membershipIDs, fileIDs;
        rootMemberships(Predicate::equal(RootMembership::rootIDAttribute, rootID), membershipIDs, fileIDs);
        co_return fileIDs;
    }
    // What the context would find is what the file holds: nothing is pending. A root of 100,000
    // files takes longer to read than a turn of the event loop should.
    WorkerPool pool(1);
    QFuture<QList<QUuid>> read = pool.run([path = m_container->path(), rootID] {
        StoreReadConnection reader(path);
        QList<QUuid> ids = reader.idsWhere(RootMembership::modelSchema(), RootMembership::fileIDAttribute,
                                           RootMembership::rootIDAttribute, rootID);
        QSet<QUuid> seen;
        seen.reserve(ids.size());
        ids.removeIf([&seen](const QUuid &id) {
            if (seen.contains(id))
                return true;
            seen.insert(id);
            return false;
        });
        return ids;
    });
    // Awaited as a named future: `co_return co_await` over the temporary task freed one of the
    // store's strings twice with this compiler.
    QList<QUuid> ids = co_await read;
    co_return ids;
}

void FileRepository::markFilesUnavailable(const QList<QUuid> &fileIDs)
{
    if (fileIDs.isEmpty())
        return;
    ModelContext &ctx = context();
    const QString unavailable = caseName(AvailabilityState::unavailable);
    bool changed = false;
    for (const QList<QUuid> &slice : slices(fileIDs, inClauseChunk)) {
        // The availability is tested first: each fetch also tests the records the slices before
        // it changed, and those fail it at once instead of being looked up in the id list.
        for (const auto &record : ctx.fetch(
                 RecordFetch(Predicate::both(Predicate::notEqual(FileRecord::availabilityRawAttribute, unavailable),
                                             Predicate::in(FileRecord::idAttribute, slice))))) {
            record->setAvailability(AvailabilityState::unavailable);
            changed = true;
        }
    }
    if (changed)
        ctx.save();
}

QList<QUuid> FileRepository::removeRootFiles(const QUuid &rootID, const QList<QUuid> &fileIDs)
{
    ModelContext &ctx = context();
    QList<QUuid> deleted;
    for (const QList<QUuid> &slice : slices(fileIDs, inClauseChunk)) {
        // Found by file, whose index gives each file's few memberships, and kept when of this
        // root: looked up by root as well, sqlite would read the root's every membership.
        QList<QUuid> membershipIDs, held;
        QSet<QUuid> seen;
        ctx.visitValues<RootMembership>(Predicate::in(RootMembership::fileIDAttribute, slice),
                                        {RootMembership::rootIDAttribute, RootMembership::fileIDAttribute},
                                        [&](const QUuid &id, const QList<StoredValue> &values) {
                                            if (StoredValueCoding::toUuid(values[0]) != rootID)
                                                return;
                                            membershipIDs.append(id);
                                            const QUuid fileID = StoredValueCoding::toUuid(values[1]);
                                            if (!seen.contains(fileID)) {
                                                seen.insert(fileID);
                                                held.append(fileID);
                                            }
                                        });
        ctx.removeByID(RootMembership::modelSchema(), membershipIDs);
        deleted.append(deleteOrphans(held));
    }
    ctx.save();
    return deleted;
}

// Queries

QDateTime FileRepository::recentCutoff(const QDateTime &now, const Calendar &calendar)
{
    return calendar.addDays(now, -7).value_or(FileTimes::distantPast());
}

Records FileRepository::query(FileCategory category, const ParsedQuery &parsed, SortOption sort,
                              const QDateTime &recentCutoff, qint64 limit, const std::optional<QList<QUuid>> &rankedIDs)
{
    return select(category, parsed, sort, recentCutoff, limit, rankedIDs, nullptr);
}

Records FileRepository::queryInRoot(const QUuid &rootID, FileCategory category, const ParsedQuery &parsed,
                                    SortOption sort, const QDateTime &recentCutoff, qint64 limit,
                                    const std::optional<QList<QUuid>> &rankedIDs)
{
    return select(category, parsed, sort, recentCutoff, limit, rankedIDs, &m_rootFiles->fileIDs(rootID));
}

Records FileRepository::select(FileCategory category, const ParsedQuery &parsed, SortOption sort,
                               const QDateTime &recentCutoff, qint64 limit,
                               const std::optional<QList<QUuid>> &rankedIDs, const QSet<QUuid> *within)
{
    std::optional<FileCategory> effective = parsed.category;
    if (!effective && category != FileCategory::all && category != FileCategory::home
        && category != FileCategory::recent)
        effective = category;
    const bool recentOnly = category == FileCategory::recent;
    const double cutoff = StoredValueCoding::secondsFromDate(recentCutoff);
    // Absent date bounds let every date through.
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    const double after = parsed.modifiedAfter ? StoredValueCoding::secondsFromDate(*parsed.modifiedAfter) : -unbounded;
    const double before =
        parsed.modifiedBefore ? StoredValueCoding::secondsFromDate(*parsed.modifiedBefore) : unbounded;
    QStringList keywords;
    for (const QString &keyword : parsed.keywords)
        keywords.append(fold(keyword));
    // Every keyword must match, so one that repeats adds nothing but time: a pasted text can
    // repeat a word hundreds of thousands of times.
    QStringList distinctKeywords = keywords;
    distinctKeywords.removeDuplicates();
    // Folded like the names it is compared with.
    const QString phrase = keywords.join(u' ');
    const FileCatalogTable &table = m_catalog->table();
    // The ranked position of each slot (the last one when an id is ranked twice), found once
    // per ranked id rather than once per matching record.
    std::vector<qint64> positions;
    if (rankedIDs) {
        positions.assign(table.entries().size(), std::numeric_limits<qint64>::max());
        for (qsizetype i = 0; i < rankedIDs->size(); ++i) {
            if (const qsizetype slot = table.slotOf(rankedIDs->at(i)); slot >= 0)
                positions[size_t(slot)] = i;
        }
    }
    const FileCatalogTable::Entries &entries = table.entries();
    // The names that contain each of the first keywords, each found by one search of every
    // name; a long pasted text's further keywords are tested only on what passes these.
    constexpr qsizetype markedKeywords = 8;
    std::vector<std::vector<quint8>> nameMarks(size_t(std::min(distinctKeywords.size(), markedKeywords)));
    for (size_t k = 0; k < nameMarks.size(); ++k)
        table.markNamesContaining(distinctKeywords[qsizetype(k)], nameMarks[k]);
    const auto effectiveValue = effective ? int(*effective) : -1;
    // Offers the matching entries among slots [first, end) to `kept`.
    const auto scan = [&](size_t first, size_t end, Selection &kept) {
        // The download sources are few: each is folded once, when first needed.
        std::vector<std::optional<QString>> foldedSources(table.textCount());
        for (size_t slot = first; slot < end; ++slot) {
            const Entry &r = entries[slot];
            if (!r.alive || r.isMissing())
                continue;
            if (recentOnly && r.modifiedAt < cutoff)
                continue;
            if (effectiveValue >= 0 && r.categoryValue != effectiveValue)
                continue;
            if (parsed.zipOnly && !r.zip)
                continue;
            if (parsed.minBytes && r.byteSize < *parsed.minBytes)
                continue;
            if (parsed.maxBytes && r.byteSize > *parsed.maxBytes)
                continue;
            if (r.modifiedAt < after)
                continue;
            if (!(r.modifiedAt < before))
                continue;
            if (within && !within->contains(r.id))
                continue;

            if (!keywords.isEmpty()) {
                // An absent or empty text or source contains no keyword (an empty keyword is found
                // in every name first).
                std::optional<QString> text;
                const QString *source = nullptr;
                bool matched = true;
                for (qsizetype k = 0; k < distinctKeywords.size(); ++k) {
                    const QString &keyword = distinctKeywords.at(k);
                    if (size_t(k) < nameMarks.size() ? nameMarks[size_t(k)][slot] != 0
                                                     : table.foldedName(r).contains(keyword))
                        continue;
                    if (r.hasText) {
                        if (!text)
                            text = table.foldedText(r);
                        if (text->contains(keyword))
                            continue;
                    }
                    if (r.source != 0) {
                        if (!source) {
                            std::optional<QString> &found = foldedSources[r.source];
                            if (!found)
                                found = fold(table.text(r.source));
                            source = &*found;
                        }
                        if (source->contains(keyword))
                            continue;
                    }
                    matched = false;
                    break;
                }
                if (!matched)
                    continue;
            }

            qint64 place = 0;
            if (rankedIDs)
                place = positions[slot];
            else if (!keywords.isEmpty()) {
                const QStringView name = table.foldedName(r);
                place = name == phrase ? 0 : name.startsWith(phrase) ? 1 : 2;
            }
            kept.offer(slot, place);
        }
    };
    // A search of a large catalogue by keywords is passed in parts on threads of their own, each
    // keeping its best; the order is total, so the best of theirs are the best of all, in the
    // same order. Without keywords the pass gained nothing measurable from threads, which only
    // add to a busy machine's load.
    const size_t parts =
        keywords.isEmpty() ? 1 : std::clamp<size_t>(entries.size() / std::max<size_t>(queryPartSize, 1), 1, 4);
    Selection kept(table, sort, limit);
    if (parts == 1) {
        scan(0, entries.size(), kept);
    } else {
        std::vector<Selection> partKept;
        partKept.reserve(parts);
        for (size_t part = 0; part < parts; ++part)
            partKept.emplace_back(table, sort, limit);
        std::vector<std::thread> helpers;
        for (size_t part = 1; part < parts; ++part) {
            helpers.emplace_back([&scan, &partKept, &entries, part, parts] {
                scan(entries.size() * part / parts, entries.size() * (part + 1) / parts, partKept[part]);
            });
        }
        scan(0, entries.size() / parts, partKept[0]);
        for (std::thread &helper : helpers)
            helper.join();
        for (const Selection &part : partKept)
            kept.absorb(part);
    }

    return recordsInOrder(kept.ids());
}

Records FileRepository::files(const QList<QUuid> &ids, SortOption sort)
{
    if (ids.isEmpty())
        return {};
    const QSet<QUuid> wanted(ids.begin(), ids.end());
    const FileCatalogTable &table = m_catalog->table();
    Selection items(table, sort);
    const FileCatalogTable::Entries &entries = table.entries();
    for (size_t slot = 0; slot < entries.size(); ++slot) {
        const Entry &entry = entries[slot];
        if (entry.alive && !entry.isMissing() && wanted.contains(entry.id))
            items.offer(slot);
    }
    return recordsInOrder(items.ids());
}

template <typename EntryTest, typename RecordTest>
Records FileRepository::availableInStoreOrder(const EntryTest &keepEntry, const RecordTest &keepRecord, SortOption sort)
{
    // Dates compare as the records' dates do, to the millisecond.
    const auto dateKey = [](double seconds) { return StoredValueCoding::dateFromSeconds(seconds).toMSecsSinceEpoch(); };
    if (context().hasChanges()) {
        // Pending work puts changed and new records where the store's fetch puts them, which
        // the catalogue's order does not follow.
        Records kept;
        for (const auto &record : allAvailableFiles()) {
            if (keepRecord(*record))
                kept.append(record);
        }
        std::stable_sort(kept.begin(), kept.end(), [sort](const auto &a, const auto &b) {
            return smartLess(sort, a->modifiedAt().toMSecsSinceEpoch(), a->displayName(), a->byteSize(),
                             b->modifiedAt().toMSecsSinceEpoch(), b->displayName(), b->byteSize());
        });
        return kept;
    }
    // Without pending work the catalogue lies in the store's order.
    const FileCatalogTable &table = m_catalog->table();
    struct Kept
    {
        const Entry *entry;
        qint64 modified;
    };
    std::vector<Kept> kept;
    for (const Entry &entry : table.entries()) {
        if (entry.alive && !entry.isMissing() && keepEntry(entry))
            kept.push_back({&entry, dateKey(entry.modifiedAt)});
    }
    std::stable_sort(kept.begin(), kept.end(), [&table, sort](const Kept &a, const Kept &b) {
        return smartLess(sort, a.modified, table.displayName(*a.entry), a.entry->byteSize, b.modified,
                         table.displayName(*b.entry), b.entry->byteSize);
    });
    QList<QUuid> ids;
    ids.reserve(qsizetype(kept.size()));
    for (const Kept &item : kept)
        ids.append(item.entry->id);
    return recordsInOrder(ids);
}

Records FileRepository::screenshotFiles(SortOption sort)
{
    return availableInStoreOrder(
        [](const Entry &entry) { return entry.isScreenshot && entry.category() == FileCategory::images; },
        [](const FileRecord &record) { return record.isScreenshot() && record.category() == FileCategory::images; },
        sort);
}

Records FileRepository::filesOfAtLeast(qint64 minBytes, SortOption sort)
{
    return availableInStoreOrder([minBytes](const Entry &entry) { return entry.byteSize >= minBytes; },
                                 [minBytes](const FileRecord &record) { return record.byteSize() >= minBytes; }, sort);
}

QList<FileRepository::DuplicateCandidate> FileRepository::duplicateCandidates()
{
    const auto cloudOnly = quint8(AvailabilityState::cloudOnly);
    QList<DuplicateCandidate> candidates;
    if (context().hasChanges()) {
        // Pending work puts records where the store's fetch puts them; see availableInStoreOrder.
        QHash<qint64, qsizetype> sizes;
        for (const auto &record : allAvailableFiles()) {
            if (record->availability() != AvailabilityState::cloudOnly && record->byteSize() > 0) {
                candidates.append({record->id(), record->normalizedPath(), record->byteSize()});
                ++sizes[record->byteSize()];
            }
        }
        candidates.removeIf([&sizes](const DuplicateCandidate &c) { return sizes.value(c.byteSize) < 2; });
        return candidates;
    }
    const FileCatalogTable &table = m_catalog->table();
    QHash<qint64, qsizetype> sizes;
    const auto counted = [cloudOnly](const Entry &entry) {
        return entry.alive && !entry.isMissing() && entry.availabilityValue != cloudOnly && entry.byteSize > 0;
    };
    for (const Entry &entry : table.entries()) {
        if (counted(entry))
            ++sizes[entry.byteSize];
    }
    QList<QUuid> ids;
    for (const Entry &entry : table.entries()) {
        if (counted(entry) && sizes.value(entry.byteSize) >= 2)
            ids.append(entry.id);
    }
    // Only the candidates are built, for their paths.
    candidates.reserve(ids.size());
    for (const auto &record : recordsInOrder(ids))
        candidates.append({record->id(), record->normalizedPath(), record->byteSize()});
    return candidates;
}

Records FileRepository::allAvailableFiles()
{
    return context().fetch(RecordFetch(notMissing()));
}

qint64 FileRepository::fileCount()
{
    return context().fetchCount(RecordFetch());
}

void FileRepository::clearDerivedContent()
{
    // Only the few records that hold text are read: reading all of a large library would keep
    // the GUI thread busy for long.
    const Records records = context().fetch(RecordFetch(Predicate::notNull(FileRecord::ocrTextAttribute)));
    for (const auto &record : records)
        record->setOcrText(std::nullopt);
    context().save();
}

// Statistics and dashboard

FileRepository::LibraryStats FileRepository::libraryStats(const QDateTime &recentCutoff)
{
    const double cutoff = StoredValueCoding::secondsFromDate(recentCutoff);
    // Summed per category in plain arrays; the maps get an entry only for what was counted.
    const auto categoryCount = size_t(allCases<FileCategory>().size());
    std::vector<qint64> counts(categoryCount), bytes(categoryCount);
    qint64 all = 0, recent = 0;
    LibraryStats stats;
    for (const Entry &entry : m_catalog->table().entries()) {
        if (!entry.alive || entry.isMissing())
            continue;
        const auto c = size_t(entry.categoryValue);
        counts[c] += 1;
        bytes[c] += entry.byteSize;
        all += 1;
        if (entry.modifiedAt >= cutoff)
            recent += 1;
        stats.totalBytes += entry.byteSize;
    }
    for (size_t c = 0; c < categoryCount; ++c) {
        if (counts[c] > 0) {
            stats.counts[FileCategory(c)] = counts[c];
            stats.bytes[FileCategory(c)] = bytes[c];
        }
    }
    if (all > 0)
        stats.counts[FileCategory::all] += all;
    if (recent > 0)
        stats.counts[FileCategory::recent] += recent;
    return stats;
}

QMap<FileCategory, Records> FileRepository::shelfPreviews(qint64 limit)
{
    // Newest first, with the names and ids breaking ties, per category that the stored name
    // names exactly.
    const QList<FileCategory> categories = FileCategories::shelfCategories();
    const FileCatalogTable &table = m_catalog->table();
    std::vector<std::optional<Selection>> newest(size_t(allCases<FileCategory>().size()));
    for (const FileCategory category : categories)
        newest[size_t(category)].emplace(table, SortOption::modifiedDescending, limit);
    if (limit > 0) {
        const FileCatalogTable::Entries &entries = table.entries();
        for (size_t slot = 0; slot < entries.size(); ++slot) {
            const Entry &entry = entries[slot];
            if (!entry.alive || !entry.categoryKnown || entry.isMissing())
                continue;
            if (std::optional<Selection> &selection = newest[entry.categoryValue])
                selection->offer(slot);
        }
    }
    QMap<FileCategory, Records> previews;
    for (const FileCategory category : categories)
        previews.insert(category, recordsInOrder(newest[size_t(category)]->ids()));
    return previews;
}

Records FileRepository::recentFiles(qint64 limit, const QDateTime &recentCutoff)
{
    if (limit <= 0)
        return {};
    const double cutoff = StoredValueCoding::secondsFromDate(recentCutoff);
    const FileCatalogTable &table = m_catalog->table();
    Selection newest(table, SortOption::modifiedDescending, limit);
    const FileCatalogTable::Entries &entries = table.entries();
    for (size_t slot = 0; slot < entries.size(); ++slot) {
        const Entry &entry = entries[slot];
        if (entry.alive && !entry.isMissing() && entry.modifiedAt >= cutoff)
            newest.offer(slot);
    }
    return recordsInOrder(newest.ids());
}

Records FileRepository::recentDownloads(qint64 limit)
{
    // Newest creation first; equal dates keep the catalogue's order.
    struct Download
    {
        const Entry *entry;
        size_t slot;
    };
    const auto newer = [](const Download &a, const Download &b) {
        return a.entry->createdAt != b.entry->createdAt ? a.entry->createdAt > b.entry->createdAt : a.slot < b.slot;
    };
    std::vector<Download> downloads;
    const auto count = size_t(std::max<qint64>(limit, 0));
    const FileCatalogTable::Entries &entries = m_catalog->table().entries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->alive && !it->isMissing() && it->source != 0)
            keepBest(downloads, count, Download{&*it, it.index()}, newer);
    }
    std::sort(downloads.begin(), downloads.end(), newer);
    QList<QUuid> ids;
    ids.reserve(qsizetype(downloads.size()));
    for (const Download &download : downloads)
        ids.append(download.entry->id);
    return recordsInOrder(ids);
}

QList<FileRepository::DownloadSourceGroup> FileRepository::downloadSourceGroups()
{
    // Groups in the order their first record comes; equal counts keep that order.
    const FileCatalogTable &table = m_catalog->table();
    QList<DownloadSourceGroup> groups;
    QHash<quint32, qsizetype> index;
    for (const Entry &entry : table.entries()) {
        if (!entry.alive || entry.isMissing() || entry.source == 0)
            continue;
        auto it = index.find(entry.source);
        if (it == index.end()) {
            it = index.insert(entry.source, groups.size());
            groups.append({table.text(entry.source), 0, 0, {}});
        }
        DownloadSourceGroup &group = groups[*it];
        group.count += 1;
        group.byteSize += entry.byteSize;
        group.fileIDs.append(entry.id);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.count > b.count; });
    return groups;
}

QList<FileRepository::DownloadAgentGroup> FileRepository::downloadAgentGroups()
{
    const FileCatalogTable &table = m_catalog->table();
    QList<DownloadAgentGroup> groups;
    QHash<quint32, qsizetype> agentIndex;
    QHash<quint32, qsizetype> hostIndex;
    for (const Entry &entry : table.entries()) {
        if (!entry.alive || entry.isMissing())
            continue;
        // Files rarely record the application that downloaded them; the others go by their site.
        const bool byAgent = entry.agent != 0;
        if (!byAgent && entry.source == 0)
            continue;
        QHash<quint32, qsizetype> &index = byAgent ? agentIndex : hostIndex;
        const quint32 key = byAgent ? entry.agent : entry.source;
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, groups.size());
            if (byAgent)
                groups.append({table.text(key), {}, {}});
            else
                groups.append({{}, {}, table.text(key)});
        }
        groups[*it].fileIDs.append(entry.id);
    }
    std::sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        if (a.count() != b.count())
            return a.count() > b.count();
        if (a.isHost() != b.isHost())
            return !a.isHost();
        return codePointLess(a.id(), b.id());
    });
    return groups;
}
