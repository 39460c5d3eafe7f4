#include "library/catalog/FileRepositoryQueries.h"

#include "library/catalog/FileCatalog.h"
#include "library/catalog/FileCatalogRootFiles.h"
#include "library/catalog/FileCatalogSelection.h"
#include "library/tools/CleanupAnalyzer.h"

#include "domain/StandardOrder.h"
#include "domain/StoredValueCoding.h"
#include "domain/TextFolding.h"
#include "platform/core/FileTimes.h"
#include "platform/core/WorkerPool.h"
#include "store/ModelContext.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

using Records = FileRepositoryQueries::Records;
using RecordFetch = FetchDescriptor<FileRecord>;
using Entry = FileCatalogTable::Entry;
using Selection = FileCatalogSelection;

Predicate notMissing()
{
    return Predicate::notEqual(FileRecord::availabilityRawAttribute, caseName(AvailabilityState::missing));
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

// What a query asks of the catalogue's entries, worked out once before its pass.
struct Criteria
{
    Criteria(const FileCatalogTable &table, const ParsedQuery &parsed) : table(table), parsed(parsed) { }

    const FileCatalogTable &table;
    const ParsedQuery &parsed;
    // The category value an entry must have, or -1 for any.
    int category = -1;
    bool recentOnly = false;
    double cutoff = 0;
    // Absent date bounds let every date through.
    double after = -std::numeric_limits<double>::infinity();
    double before = std::numeric_limits<double>::infinity();
    const QSet<QUuid> *within = nullptr;
    // Folded like the names they are compared with.
    QStringList keywords;
    // Every keyword must match, so one that repeats adds nothing but time: a pasted text can
    // repeat a word hundreds of thousands of times.
    QStringList distinctKeywords;
    QString phrase;
    bool ranked = false;
    // The ranked position of each ranked slot (the last one when an id is ranked twice), found
    // once per ranked id rather than once per matching record. Kept by slot for the few hundred
    // ranked ids alone: an array over every slot would be megabytes, freshly mapped for each
    // search, whose page faults alone took tens of milliseconds on a busy machine.
    QHash<size_t, qint64> positions;
    // The names that contain each of the first keywords, each found by one search of every
    // name; a long pasted text's further keywords are tested only on what passes these.
    std::vector<std::vector<quint8>> nameMarks;
    // Set when the pass is to stop short (a pass beside the GUI thread); none for a pass that
    // always ends.
    const std::atomic_bool *stop = nullptr;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// The most keywords whose names are marked before the pass; see Criteria::nameMarks.
constexpr qsizetype markedKeywords = 8;

Criteria criteriaFor(const FileCatalogTable &table, FileCategory category, const ParsedQuery &parsed,
                     const QDateTime &recentCutoff, const std::optional<QList<QUuid>> &rankedIDs,
                     const QSet<QUuid> *within, const std::atomic_bool *stop = nullptr)
{
    Criteria criteria(table, parsed);
    criteria.stop = stop;
    std::optional<FileCategory> effective = parsed.category;
    if (!effective && category != FileCategory::all && category != FileCategory::home
        && category != FileCategory::recent)
        effective = category;
    criteria.category = effective ? int(*effective) : -1;
    criteria.recentOnly = category == FileCategory::recent;
    criteria.cutoff = StoredValueCoding::secondsFromDate(recentCutoff);
    if (parsed.modifiedAfter)
        criteria.after = StoredValueCoding::secondsFromDate(*parsed.modifiedAfter);
    if (parsed.modifiedBefore)
        criteria.before = StoredValueCoding::secondsFromDate(*parsed.modifiedBefore);
    criteria.within = within;
    for (const QString &keyword : parsed.keywords)
        criteria.keywords.append(fold(keyword));
    criteria.distinctKeywords = criteria.keywords;
    criteria.distinctKeywords.removeDuplicates();
    criteria.phrase = criteria.keywords.join(u' ');
    if (rankedIDs) {
        criteria.ranked = true;
        criteria.positions.reserve(rankedIDs->size());
        for (qsizetype i = 0; i < rankedIDs->size(); ++i) {
            if (const qsizetype slot = table.slotOf(rankedIDs->at(i)); slot >= 0)
                criteria.positions.insert(size_t(slot), i);
        }
    }
    criteria.nameMarks.resize(size_t(std::min(criteria.distinctKeywords.size(), markedKeywords)));
    for (size_t k = 0; k < criteria.nameMarks.size() && !criteria.stopped(); ++k)
        table.markNamesContaining(criteria.distinctKeywords[qsizetype(k)], criteria.nameMarks[k], 0, stop);
    return criteria;
}

// Whether the entry passes every test of the query but its keywords.
inline bool passesFilters(const Criteria &c, const Entry &r)
{
    if (!r.alive || r.isMissing())
        return false;
    if (c.recentOnly && r.modifiedAt < c.cutoff)
        return false;
    if (c.category >= 0 && r.categoryValue != c.category)
        return false;
    if (c.parsed.zipOnly && !r.zip)
        return false;
    if (c.parsed.minBytes && r.byteSize < *c.parsed.minBytes)
        return false;
    if (c.parsed.maxBytes && r.byteSize > *c.parsed.maxBytes)
        return false;
    if (r.modifiedAt < c.after)
        return false;
    if (!(r.modifiedAt < c.before))
        return false;
    return !c.within || c.within->contains(r.id);
}

// Whether the entry's name, recognised text or download source contains every keyword. An absent
// or empty text or source contains no keyword (an empty keyword is found in every name first).
// The download sources are few: each is folded once into `foldedSources`, when first needed.
inline bool matchesKeywords(const Criteria &c, const Entry &r, size_t slot,
                            std::vector<std::optional<QString>> &foldedSources)
{
    std::optional<QString> text;
    const QString *source = nullptr;
    for (qsizetype k = 0; k < c.distinctKeywords.size(); ++k) {
        const QString &keyword = c.distinctKeywords.at(k);
        if (size_t(k) < c.nameMarks.size() ? c.nameMarks[size_t(k)][slot] != 0
                                           : c.table.foldedName(r).contains(keyword))
            continue;
        if (r.hasText) {
            if (!text)
                text = c.table.foldedText(r);
            if (text->contains(keyword))
                continue;
        }
        if (r.source != 0) {
            if (!source) {
                std::optional<QString> &found = foldedSources[r.source];
                if (!found)
                    found = fold(c.table.text(r.source));
                source = &*found;
            }
            if (source->contains(keyword))
                continue;
        }
        return false;
    }
    return true;
}

// The entry's place in front of the sort order: its ranked position, or how well its name
// matches the keywords.
inline qint64 placeOf(const Criteria &c, const Entry &r, size_t slot)
{
    if (c.ranked)
        return c.positions.value(slot, std::numeric_limits<qint64>::max());
    if (c.keywords.isEmpty())
        return 0;
    const QStringView name = c.table.foldedName(r);
    return name == c.phrase ? 0 : name.startsWith(c.phrase) ? 1 : 2;
}

// Offers the matching entries among slots [first, end) to `kept`.
void offerMatches(const Criteria &c, size_t first, size_t end, Selection &kept)
{
    std::vector<std::optional<QString>> foldedSources(c.table.textCount());
    const FileCatalogTable::Entries &entries = c.table.entries();
    for (size_t slot = first; slot < end; ++slot) {
        // A pass that is to stop short looks a chunk of the catalogue at a time.
        if (slot % FileCatalogTable::Entries::chunkSize == 0 && c.stopped())
            return;
        const Entry &r = entries[slot];
        if (!passesFilters(c, r))
            continue;
        if (!c.keywords.isEmpty() && !matchesKeywords(c, r, slot, foldedSources))
            continue;
        kept.offer(slot, placeOf(c, r, slot));
    }
}

// The ids of the first `limit` matching entries in `sort` order after their places. A search of
// a large catalogue by keywords is passed in parts on threads of their own, each keeping its
// best; the order is total, so the best of theirs are the best of all, in the same order. Without
// keywords the pass gained nothing measurable from threads, which only add to a busy machine's
// load.
QList<QUuid> selectIDs(const Criteria &c, SortOption sort, qint64 limit)
{
    const size_t size = c.table.entries().size();
    const size_t parts = c.keywords.isEmpty()
        ? 1
        : std::clamp<size_t>(size / std::max<size_t>(FileRepositoryQueries::queryPartSize, 1), 1, 4);
    Selection kept(c.table, sort, limit);
    if (parts == 1) {
        offerMatches(c, 0, size, kept);
        return kept.ids();
    }
    std::vector<Selection> partKept;
    partKept.reserve(parts);
    for (size_t part = 0; part < parts; ++part)
        partKept.emplace_back(c.table, sort, limit);
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < parts; ++part) {
        helpers.emplace_back([&c, &partKept, size, part, parts] {
            offerMatches(c, size * part / parts, size * (part + 1) / parts, partKept[part]);
        });
    }
    offerMatches(c, 0, size / parts, partKept[0]);
    for (std::thread &helper : helpers)
        helper.join();
    for (const Selection &part : partKept)
        kept.absorb(part);
    return kept.ids();
}

} // namespace

struct FileRepositoryQueries::AsideRequests
{
    quint64 newest = 0;
    // The stop of the newest call's pass, while it runs.
    std::shared_ptr<std::atomic_bool> stop;
};

FileRepositoryQueries::FileRepositoryQueries(FileRepositoryState &state, WorkerPool *queryQueue)
    : m_state(state), m_queryQueue(queryQueue), m_asideRequests(std::make_shared<AsideRequests>())
{ }

FileRepositoryQueries::~FileRepositoryQueries()
{
    // A pass under way gives up at its next step; the call that waits for it gives nothing.
    if (m_asideRequests->stop)
        m_asideRequests->stop->store(true);
}

Records FileRepositoryQueries::recordsInOrder(const QList<QUuid> &ids)
{
    // A result list of thousands is mostly never looked at: its records read their values from
    // the store when first used, the neighbours of one together.
    return context().faults<FileRecord>(ids);
}

// Queries

QDateTime FileRepositoryQueries::recentCutoff(const QDateTime &now, const Calendar &calendar)
{
    return calendar.addDays(now, -7).value_or(FileTimes::distantPast());
}

Records FileRepositoryQueries::query(FileCategory category, const ParsedQuery &parsed, SortOption sort,
                                     const QDateTime &recentCutoff, qint64 limit,
                                     const std::optional<QList<QUuid>> &rankedIDs)
{
    return select(category, parsed, sort, recentCutoff, limit, rankedIDs, nullptr);
}

Records FileRepositoryQueries::queryInRoot(const QUuid &rootID, FileCategory category, const ParsedQuery &parsed,
                                           SortOption sort, const QDateTime &recentCutoff, qint64 limit,
                                           const std::optional<QList<QUuid>> &rankedIDs)
{
    return select(category, parsed, sort, recentCutoff, limit, rankedIDs, &m_state.rootFiles().fileIDs(rootID));
}

Records FileRepositoryQueries::select(FileCategory category, const ParsedQuery &parsed, SortOption sort,
                                      const QDateTime &recentCutoff, qint64 limit,
                                      const std::optional<QList<QUuid>> &rankedIDs, const QSet<QUuid> *within)
{
    const Criteria criteria = criteriaFor(m_state.catalog().table(), category, parsed, recentCutoff, rankedIDs, within);
    return recordsInOrder(selectIDs(criteria, sort, limit));
}

QCoro::Task<std::optional<Records>> FileRepositoryQueries::queryAside(FileCategory category, ParsedQuery parsed,
                                                                      SortOption sort, QDateTime recentCutoff,
                                                                      qint64 limit,
                                                                      std::optional<QList<QUuid>> rankedIDs,
                                                                      std::optional<QUuid> rootID)
{
    // Held weakly: a repository that goes while the call waits lets it know.
    const std::weak_ptr<AsideRequests> alive = m_asideRequests;
    const quint64 call = ++m_asideRequests->newest;
    // The newest call wins: an older pass stops at its next step.
    if (const auto older = std::exchange(m_asideRequests->stop, nullptr))
        older->store(true);
    const auto overtaken = [&alive, call] {
        const auto current = alive.lock();
        return !current || current->newest != call;
    };
    FileCatalog &catalog = m_state.catalog();
    for (;;) {
        // A build or a loan that changes wait for is awaited, never blocked on.
        co_await catalog.readyToLend();
        if (overtaken())
            co_return std::nullopt;
        if (!m_queryQueue || catalog.size() < queryAsideFromFiles) {
            co_return rootID ? queryInRoot(*rootID, category, parsed, sort, recentCutoff, limit, rankedIDs)
                             : query(category, parsed, sort, recentCutoff, limit, rankedIDs);
        }
        // The folder's ids are shared with the pass, which reads them as they are now.
        std::optional<QSet<QUuid>> within;
        if (rootID)
            within = m_state.rootFiles().fileIDs(*rootID);
        FileCatalog::Loan loan = catalog.lend();
        m_asideRequests->stop = loan.stop;
        QFuture<std::optional<QList<QUuid>>> pass = m_queryQueue->run(
            [loan = std::move(loan), category, parsed, sort, recentCutoff, limit, rankedIDs,
             within = std::move(within)]() mutable -> std::optional<QList<QUuid>> {
                // The table goes back before the result is handed over.
                const FileCatalog::Loan held = std::exchange(loan, {});
                const Criteria criteria = criteriaFor(*held.table, category, parsed, recentCutoff, rankedIDs,
                                                      within ? &*within : nullptr, held.stop.get());
                if (criteria.stopped())
                    return std::nullopt;
                QList<QUuid> ids = selectIDs(criteria, sort, limit);
                if (criteria.stopped())
                    return std::nullopt;
                return ids;
            });
        // Awaited without its result, which a pass dropped unrun (the queue shut down) lacks.
        const QFuture<void> ended(pass);
        co_await ended;
        if (overtaken())
            co_return std::nullopt;
        m_asideRequests->stop.reset();
        if (pass.isCanceled() || pass.resultCount() == 0)
            co_return std::nullopt;
        std::optional<QList<QUuid>> ids = pass.takeResult();
        // Stopped short for the catalogue, which had to take in changes: passed again over them.
        if (!ids)
            continue;
        co_return recordsInOrder(*ids);
    }
}

Records FileRepositoryQueries::files(const QList<QUuid> &ids, SortOption sort)
{
    if (ids.isEmpty())
        return {};
    const QSet<QUuid> wanted(ids.begin(), ids.end());
    const FileCatalogTable &table = m_state.catalog().table();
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
Records FileRepositoryQueries::availableInStoreOrder(const EntryTest &keepEntry, const RecordTest &keepRecord,
                                                     SortOption sort)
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
    const FileCatalogTable &table = m_state.catalog().table();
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

Records FileRepositoryQueries::screenshotFiles(SortOption sort)
{
    return availableInStoreOrder(
        [](const Entry &entry) { return entry.isScreenshot && entry.category() == FileCategory::images; },
        [](const FileRecord &record) { return record.isScreenshot() && record.category() == FileCategory::images; },
        sort);
}

Records FileRepositoryQueries::filesOfAtLeast(qint64 minBytes, SortOption sort)
{
    return availableInStoreOrder([minBytes](const Entry &entry) { return entry.byteSize >= minBytes; },
                                 [minBytes](const FileRecord &record) { return record.byteSize() >= minBytes; }, sort);
}

QList<FileRepositoryQueries::DuplicateCandidate> FileRepositoryQueries::duplicateCandidates()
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
    const FileCatalogTable &table = m_state.catalog().table();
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

Records FileRepositoryQueries::allAvailableFiles()
{
    return context().fetch(RecordFetch(notMissing()));
}

QList<CleanupCard> FileRepositoryQueries::cleanupCards(const QSet<QUuid> &duplicateFileIDs, const QDateTime &now,
                                                       const Calendar &calendar)
{
    CleanupAnalyzer::FactList candidates;
    cleanupCandidates(duplicateFileIDs, candidates);
    return CleanupAnalyzer::cardsOf(candidates, duplicateFileIDs, now, calendar);
}

qsizetype FileRepositoryQueries::cleanupCandidates(const QSet<QUuid> &duplicateFileIDs,
                                                   CleanupAnalyzer::FactList &candidates, qsizetype fromSlot,
                                                   qsizetype slotCount)
{
    const FileCatalogTable &table = m_state.catalog().table();
    const FileCatalogTable::Entries &entries = table.entries();
    const auto size = qsizetype(entries.size());
    const qsizetype from = std::clamp(fromSlot, qsizetype(0), size);
    const qsizetype end = slotCount < 0 ? size : std::min(size, from + slotCount);
    const auto cloudOnly = quint8(AvailabilityState::cloudOnly);
    for (qsizetype slot = from; slot < end; ++slot) {
        const Entry &entry = entries[size_t(slot)];
        if (!entry.alive || entry.isMissing() || entry.availabilityValue == cloudOnly)
            continue;
        // The date is read only for a file that may be picked: it is a lookup for some.
        CleanupAnalyzer::Facts facts{entry.id,           entry.byteSize,           0,
                                     entry.category(),   bool(entry.inDownloads),  bool(entry.installer),
                                     bool(entry.isScreenshot)};
        if (!CleanupAnalyzer::mayBePicked(facts, duplicateFileIDs))
            continue;
        facts.touchedSeconds = table.touchedAt(entry);
        candidates.push_back(facts);
    }
    return end < size ? end : -1;
}

qint64 FileRepositoryQueries::fileCount()
{
    return context().fetchCount(RecordFetch());
}

void FileRepositoryQueries::clearDerivedContent()
{
    // Only the few records that hold text are read: reading all of a large library would keep
    // the GUI thread busy for long.
    const Records records = context().fetch(RecordFetch(Predicate::notNull(FileRecord::ocrTextAttribute)));
    for (const auto &record : records)
        record->setOcrText(std::nullopt);
    context().save();
}

// Statistics and dashboard

FileRepositoryQueries::LibraryStats FileRepositoryQueries::libraryStats(const QDateTime &recentCutoff)
{
    const double cutoff = StoredValueCoding::secondsFromDate(recentCutoff);
    // Summed per category in plain arrays; the maps get an entry only for what was counted.
    const auto categoryCount = size_t(allCases<FileCategory>().size());
    std::vector<qint64> counts(categoryCount), bytes(categoryCount);
    qint64 all = 0, recent = 0;
    LibraryStats stats;
    for (const Entry &entry : m_state.catalog().table().entries()) {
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

QMap<FileCategory, Records> FileRepositoryQueries::shelfPreviews(qint64 limit)
{
    // Newest first, with the names and ids breaking ties, per category that the stored name
    // names exactly.
    const QList<FileCategory> categories = FileCategories::shelfCategories();
    const FileCatalogTable &table = m_state.catalog().table();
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

Records FileRepositoryQueries::recentFiles(qint64 limit, const QDateTime &recentCutoff)
{
    if (limit <= 0)
        return {};
    const double cutoff = StoredValueCoding::secondsFromDate(recentCutoff);
    const FileCatalogTable &table = m_state.catalog().table();
    Selection newest(table, SortOption::modifiedDescending, limit);
    const FileCatalogTable::Entries &entries = table.entries();
    for (size_t slot = 0; slot < entries.size(); ++slot) {
        const Entry &entry = entries[slot];
        if (entry.alive && !entry.isMissing() && entry.modifiedAt >= cutoff)
            newest.offer(slot);
    }
    return recordsInOrder(newest.ids());
}

Records FileRepositoryQueries::recentDownloads(qint64 limit)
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
    const FileCatalogTable::Entries &entries = m_state.catalog().table().entries();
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

QList<DownloadSourceGroup> FileRepositoryQueries::downloadSourceGroups()
{
    // Groups in the order their first record comes; equal counts keep that order.
    const FileCatalogTable &table = m_state.catalog().table();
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

QList<DownloadAgentGroup> FileRepositoryQueries::downloadAgentGroups()
{
    const FileCatalogTable &table = m_state.catalog().table();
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
