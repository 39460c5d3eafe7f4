#include "library/catalog/FileRepository.h"

#include "domain/RootMembership.h"
#include "domain/StandardOrder.h"
#include "domain/StoredValueCoding.h"
#include "domain/TextFolding.h"
#include "domain/UuidText.h"
#include "platform/core/FileTimes.h"
#include "platform/core/Logging.h"
#include "store/ModelContainer.h"
#include "store/ModelContext.h"

#include <QCollatorSortKey>
#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

using Records = FileRepository::Records;
using RecordFetch = FetchDescriptor<FileRecord>;
using MembershipFetch = FetchDescriptor<RootMembership>;

Predicate notMissing()
{
    return Predicate::notEqual(FileRecord::availabilityRawAttribute, caseName(AvailabilityState::missing));
}

// Newest modification first, with the comparator's tie-breaks, so the store's order is total.
QList<SortDescriptor> newestFirst()
{
    return {SortDescriptor::reverse(FileRecord::modifiedAtAttribute),
            SortDescriptor::forward(FileRecord::displayNameAttribute, SortDescriptor::Comparator::localizedStandard),
            SortDescriptor::forward(FileRecord::idAttribute)};
}

template <typename T>
QList<QList<T>> slices(const QList<T> &list, qsizetype size)
{
    QList<QList<T>> result;
    for (qsizetype start = 0; start < list.size(); start += size)
        result.append(list.mid(start, size));
    return result;
}

// The distinct file ids of the memberships, in their order.
QList<QUuid> distinctFileIDs(const QList<std::shared_ptr<RootMembership>> &memberships)
{
    QList<QUuid> ids;
    QSet<QUuid> seen;
    for (const auto &membership : memberships) {
        if (!seen.contains(membership->fileID())) {
            seen.insert(membership->fileID());
            ids.append(membership->fileID());
        }
    }
    return ids;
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

// True when a belongs before b in `sort` order; ties go to the names in localized standard
// order, then to the ids' upper-case texts, so the order is total.
bool compare(const FileRecord &a, const FileRecord &b, SortOption sort)
{
    switch (sort) {
    case SortOption::modifiedDescending:
        if (a.modifiedAtSeconds() != b.modifiedAtSeconds())
            return a.modifiedAtSeconds() > b.modifiedAtSeconds();
        break;
    case SortOption::modifiedAscending:
        if (a.modifiedAtSeconds() != b.modifiedAtSeconds())
            return a.modifiedAtSeconds() < b.modifiedAtSeconds();
        break;
    case SortOption::nameAscending:
    case SortOption::nameDescending:
        // The standard order is total: names it calls the same are identical, and the ids decide.
        if (const int c = StandardOrder::compare(a.displayName(), b.displayName()))
            return sort == SortOption::nameAscending ? c < 0 : c > 0;
        return UuidText::toString(a.id()) < UuidText::toString(b.id());
    case SortOption::sizeDescending:
        if (a.byteSize() != b.byteSize())
            return a.byteSize() > b.byteSize();
        break;
    case SortOption::sizeAscending:
        if (a.byteSize() != b.byteSize())
            return a.byteSize() < b.byteSize();
        break;
    }
    if (const int c = StandardOrder::compare(a.displayName(), b.displayName()))
        return c < 0;
    return UuidText::toString(a.id()) < UuidText::toString(b.id());
}

// A record to order: its place in front of the sort order (a ranked position or a name-match
// rank; equal places fall to the sort order) and, for the name orders, its collation key.
struct Sortable
{
    const FileRecord *record = nullptr;
    qsizetype index = 0; // in the list the record comes from
    qint64 place = 0;
    std::optional<QCollatorSortKey> nameKey;
};

// The first `limit` of the records ordered by place, then by compare(). For the name orders
// each name is collated once into a key: keys that differ decide as the standard order would,
// and only names with equal keys are compared in full.
Records sorted(const Records &source, std::vector<Sortable> items, SortOption sort,
               qint64 limit = std::numeric_limits<qint64>::max())
{
    const auto count = qsizetype(std::clamp<qint64>(limit, 0, qint64(items.size())));
    if (count == 0)
        return {};
    const bool byKeys = sort == SortOption::nameAscending || sort == SortOption::nameDescending;
    if (byKeys) {
        for (Sortable &item : items)
            item.nameKey = StandardOrder::sortKey(item.record->displayName());
    }
    const auto before = [sort, byKeys](const Sortable &a, const Sortable &b) {
        if (a.place != b.place)
            return a.place < b.place;
        if (byKeys) {
            if (const int c = a.nameKey->compare(*b.nameKey))
                return sort == SortOption::nameAscending ? c < 0 : c > 0;
        }
        return compare(*a.record, *b.record, sort);
    };
    std::partial_sort(items.begin(), items.begin() + count, items.end(), before);
    Records result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(source[items[size_t(i)].index]);
    return result;
}

} // namespace

FileRepository::FileRepository(ModelContainer &container) : m_container(&container)
{ }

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
    const QUuid rootID = root->id();
    const auto memberships = ctx.fetch(MembershipFetch(Predicate::equal(RootMembership::rootIDAttribute, rootID)));
    const QList<QUuid> fileIDs = distinctFileIDs(memberships);
    for (const auto &membership : memberships)
        ctx.remove(membership);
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
        for (const auto &membership : ctx.fetch(MembershipFetch(Predicate::in(RootMembership::fileIDAttribute, slice))))
            ctx.remove(membership);
    }
    for (const auto &record : records)
        ctx.remove(record);
}

QList<QUuid> FileRepository::deleteOrphans(const QList<QUuid> &fileIDs)
{
    // Memberships already deleted in the context are not found again.
    ModelContext &ctx = context();
    QList<QUuid> deleted;
    for (const QList<QUuid> &slice : slices(fileIDs, inClauseChunk)) {
        QSet<QUuid> held;
        for (const auto &membership : ctx.fetch(MembershipFetch(Predicate::in(RootMembership::fileIDAttribute, slice))))
            held.insert(membership->fileID());
        QList<QUuid> orphans;
        for (const QUuid &id : slice) {
            if (!held.contains(id))
                orphans.append(id);
        }
        if (orphans.isEmpty())
            continue;
        QHash<QUuid, std::shared_ptr<FileRecord>> records;
        for (const auto &record : ctx.fetch(RecordFetch(Predicate::in(FileRecord::idAttribute, orphans))))
            records.insert(record->id(), record);
        for (const QUuid &id : std::as_const(orphans)) {
            if (const auto record = records.value(id)) {
                ctx.remove(record);
                deleted.append(id);
            }
        }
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

Records FileRepository::upsert(const IndexBatch &batch)
{
    ModelContext &ctx = context();
    // A scan's batches can still arrive after its root was removed. What they would add
    // belongs to no root that any reconcile visits, so it would stay for good.
    if (!root(batch.rootID)) {
        qCInfo(lcLibrary, "Dropped a scan batch of %lld files for a folder that is no longer in the library",
               qint64(batch.files.size()));
        return {};
    }
    QStringList paths;
    paths.reserve(batch.files.size());
    for (const IndexedFile &file : batch.files)
        paths.append(file.path);

    QHash<QString, std::shared_ptr<FileRecord>> byPath;
    if (!paths.isEmpty()) {
        for (const auto &record : ctx.fetch(RecordFetch(Predicate::in(FileRecord::normalizedPathAttribute, paths)))) {
            if (!byPath.contains(record->normalizedPath()))
                byPath.insert(record->normalizedPath(), record);
        }
    }

    Records result;
    result.reserve(batch.files.size());
    for (const IndexedFile &file : batch.files) {
        std::shared_ptr<FileRecord> record = byPath.value(file.path);
        if (record) {
            record->setDisplayName(file.displayName);
            record->setPathExtension(file.pathExtension);
            record->setContentTypeIdentifier(file.contentTypeIdentifier);
            record->setCategory(file.category);
            record->setByteSize(file.byteSize);
            record->setCreatedAt(file.createdAt);
            record->setModifiedAt(file.modifiedAt);
            record->setResourceIdentifier(file.resourceIdentifier);
            record->setVolumeIdentifier(file.volumeIdentifier);
            record->setDownloadSource(file.downloadSource);
            record->setDownloadAgent(file.downloadAgent);
            record->setAvailability(file.availability);
            record->setIsScreenshot(file.isScreenshot);
            record->setLastUsedAt(file.lastUsedAt);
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
            byPath.insert(file.path, record);
        }
        result.append(record);
    }

    QList<QUuid> ids;
    ids.reserve(result.size());
    for (const auto &record : std::as_const(result))
        ids.append(record->id());
    // The batch's files have few memberships, its root may have very many: look them up by
    // file and keep this root's.
    QHash<QUuid, std::shared_ptr<RootMembership>> byFile;
    if (!ids.isEmpty()) {
        for (const auto &membership : ctx.fetch(MembershipFetch(Predicate::in(RootMembership::fileIDAttribute, ids)))) {
            if (membership->rootID() == batch.rootID && !byFile.contains(membership->fileID()))
                byFile.insert(membership->fileID(), membership);
        }
    }
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        const QUuid fileID = result[i]->id();
        if (const auto membership = byFile.value(fileID)) {
            membership->setRelativePath(batch.files[i].relativePath);
            membership->setLastSeenGeneration(batch.generation);
        } else {
            auto created = std::make_shared<RootMembership>(QUuid::createUuid(), batch.rootID, fileID,
                                                            batch.files[i].relativePath, batch.generation);
            ctx.insert(created);
            byFile.insert(fileID, created);
        }
    }

    ctx.save();
    return result;
}

QList<QUuid> FileRepository::reconcile(const QUuid &rootID, qint64 generation)
{
    // Stale for this root: memberships its scan at `generation` did not stamp. Other roots'
    // scans never make a file stale here, whatever generation they stamp on the record.
    ModelContext &ctx = context();
    QList<std::shared_ptr<RootMembership>> stale;
    for (const auto &membership :
         ctx.fetch(MembershipFetch(Predicate::equal(RootMembership::rootIDAttribute, rootID)))) {
        if (membership->lastSeenGeneration() < generation)
            stale.append(membership);
    }
    if (stale.isEmpty())
        return {};
    for (const auto &membership : std::as_const(stale))
        ctx.remove(membership);
    const QList<QUuid> deleted = deleteOrphans(distinctFileIDs(stale));
    ctx.save();
    return deleted;
}

void FileRepository::markUnavailable(const QUuid &rootID)
{
    ModelContext &ctx = context();
    const auto memberships = ctx.fetch(MembershipFetch(Predicate::equal(RootMembership::rootIDAttribute, rootID)));
    if (memberships.isEmpty())
        return;
    const QList<QUuid> fileIDs = distinctFileIDs(memberships);
    for (const auto &record : ctx.fetch(RecordFetch(Predicate::in(FileRecord::idAttribute, fileIDs))))
        record->setAvailability(AvailabilityState::unavailable);
    ctx.save();
}

// Queries

QDateTime FileRepository::recentCutoff(const QDateTime &now, const Calendar &calendar)
{
    return calendar.addDays(now, -7).value_or(FileTimes::distantPast());
}

Records FileRepository::query(FileCategory category, const ParsedQuery &parsed, SortOption sort,
                              const QDateTime &recentCutoff, qint64 limit, const std::optional<QList<QUuid>> &rankedIDs)
{
    const Records all = context().fetch(RecordFetch());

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

    std::vector<Sortable> kept;
    kept.reserve(size_t(all.size()));
    // Folded like the names it is compared with.
    const QString phrase = keywords.join(u' ');
    QHash<QUuid, qint64> positions;
    if (rankedIDs) {
        positions.reserve(rankedIDs->size());
        for (qsizetype i = 0; i < rankedIDs->size(); ++i)
            positions.insert(rankedIDs->at(i), i);
    }

    for (qsizetype i = 0; i < all.size(); ++i) {
        const FileRecord &r = *all[i];
        if (r.availability() == AvailabilityState::missing)
            continue;
        if (recentOnly && r.modifiedAtSeconds() < cutoff)
            continue;
        if (effective && r.category() != *effective)
            continue;
        if (parsed.zipOnly && r.pathExtension().toLower() != QLatin1String("zip"))
            continue;
        if (parsed.minBytes && r.byteSize() < *parsed.minBytes)
            continue;
        if (parsed.maxBytes && r.byteSize() > *parsed.maxBytes)
            continue;
        if (r.modifiedAtSeconds() < after)
            continue;
        if (!(r.modifiedAtSeconds() < before))
            continue;

        QString name;
        if (!keywords.isEmpty()) {
            name = fold(r.displayName());
            std::optional<QString> text, source;
            bool matched = true;
            for (const QString &keyword : std::as_const(distinctKeywords)) {
                if (name.contains(keyword))
                    continue;
                if (!text)
                    text = fold(r.ocrText().value_or(QString()));
                if (text->contains(keyword))
                    continue;
                if (!source)
                    source = fold(r.downloadSource().value_or(QString()));
                if (source->contains(keyword))
                    continue;
                matched = false;
                break;
            }
            if (!matched)
                continue;
        }

        qint64 place = 0;
        if (rankedIDs)
            place = positions.value(r.id(), std::numeric_limits<qint64>::max());
        else if (!keywords.isEmpty())
            place = name == phrase ? 0 : name.startsWith(phrase) ? 1 : 2;
        kept.push_back({&r, i, place, std::nullopt});
    }

    return sorted(all, std::move(kept), sort, limit);
}

Records FileRepository::files(const QList<QUuid> &ids, SortOption sort)
{
    // A short list is fetched by its ids, a long one picked out of every available record:
    // the same records either way, and the total order makes the fetch order irrelevant.
    if (ids.isEmpty())
        return {};
    Records records;
    if (ids.size() <= idListFetchLimit) {
        records =
            context().fetch(RecordFetch(Predicate::both(Predicate::in(FileRecord::idAttribute, ids), notMissing())));
    } else {
        const QSet<QUuid> wanted(ids.begin(), ids.end());
        records = allAvailableFiles();
        records.removeIf([&wanted](const auto &record) { return !wanted.contains(record->id()); });
    }
    std::vector<Sortable> items;
    items.reserve(size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        items.push_back({records[i].get(), i, 0, std::nullopt});
    return sorted(records, std::move(items), sort);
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
    const Records records = context().fetch(RecordFetch());
    for (const auto &record : records)
        record->setOcrText(std::nullopt);
    context().save();
}

// Statistics and dashboard

FileRepository::LibraryStats FileRepository::libraryStats(const QDateTime &recentCutoff)
{
    const Records records = context().fetch(RecordFetch(notMissing()));
    const double cutoff = StoredValueCoding::secondsFromDate(recentCutoff);
    LibraryStats stats;
    for (const auto &record : records) {
        const FileCategory category = record->category();
        stats.counts[category] += 1;
        stats.counts[FileCategory::all] += 1;
        stats.bytes[category] += record->byteSize();
        if (record->modifiedAtSeconds() >= cutoff)
            stats.counts[FileCategory::recent] += 1;
        stats.totalBytes += record->byteSize();
    }
    return stats;
}

QMap<FileCategory, Records> FileRepository::shelfPreviews(qint64 limit)
{
    QMap<FileCategory, Records> previews;
    for (const FileCategory category : FileCategories::shelfCategories()) {
        if (limit <= 0) {
            previews.insert(category, {});
            continue;
        }
        const RecordFetch fetch(
            Predicate::both(Predicate::equal(FileRecord::categoryRawAttribute, caseName(category)), notMissing()),
            newestFirst(), limit);
        previews.insert(category, context().fetch(fetch));
    }
    return previews;
}

Records FileRepository::recentFiles(qint64 limit, const QDateTime &recentCutoff)
{
    if (limit <= 0)
        return {};
    return context().fetch(
        RecordFetch(Predicate::both(Predicate::atOrAfter(FileRecord::modifiedAtAttribute, recentCutoff), notMissing()),
                    newestFirst(), limit));
}

Records FileRepository::recentDownloads(qint64 limit)
{
    Records downloads;
    for (const auto &record : allAvailableFiles()) {
        if (!record->downloadSource().value_or(QString()).isEmpty())
            downloads.append(record);
    }
    std::stable_sort(downloads.begin(), downloads.end(),
                     [](const auto &a, const auto &b) { return a->createdAtSeconds() > b->createdAtSeconds(); });
    if (downloads.size() > std::max<qint64>(limit, 0))
        downloads.resize(std::max<qint64>(limit, 0));
    return downloads;
}

QList<FileRepository::DownloadSourceGroup> FileRepository::downloadSourceGroups()
{
    // Groups in the order their first record was fetched; equal counts keep that order.
    QList<DownloadSourceGroup> groups;
    QHash<QString, qsizetype> index;
    for (const auto &record : allAvailableFiles()) {
        const QString host = record->downloadSource().value_or(QString());
        if (host.isEmpty())
            continue;
        auto it = index.find(host);
        if (it == index.end()) {
            it = index.insert(host, groups.size());
            groups.append({host, 0, 0, {}});
        }
        DownloadSourceGroup &group = groups[*it];
        group.count += 1;
        group.byteSize += record->byteSize();
        group.fileIDs.append(record->id());
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.count > b.count; });
    return groups;
}

QList<FileRepository::DownloadAgentGroup> FileRepository::downloadAgentGroups()
{
    QList<DownloadAgentGroup> groups;
    QHash<QString, qsizetype> index;
    for (const auto &record : allAvailableFiles()) {
        const QString agent = record->downloadAgent().value_or(QString());
        if (agent.isEmpty())
            continue;
        auto it = index.find(agent);
        if (it == index.end()) {
            it = index.insert(agent, groups.size());
            groups.append({agent, {}});
        }
        groups[*it].fileIDs.append(record->id());
    }
    std::sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        if (a.count() != b.count())
            return a.count() > b.count();
        return codePointLess(a.agent, b.agent);
    });
    return groups;
}
