#pragma once

#include "domain/Calendar.h"
#include "domain/CleanupCard.h"
#include "domain/DownloadAgentGroup.h"
#include "domain/DownloadSourceGroup.h"
#include "domain/FileCategory.h"
#include "domain/FileRecord.h"
#include "domain/SortOption.h"
#include "library/catalog/FileRepositoryState.h"
#include "library/search/ParsedQuery.h"
#include "library/tools/CleanupAnalyzer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class WorkerPool;

// The repository's queries and statistics: they filter and order the compact catalogue of every
// record and build only the records they return. Synchronous, on the GUI thread, over the state's
// main context, except queryAside(); the store's SqliteError goes through unchanged. Queries made
// before the catalogue is built wait for it, blocking.
class FileRepositoryQueries
{
public:
    using Records = FileRepositoryState::Records;

    // The usual length limit of the result list.
    static constexpr qint64 defaultResultLimit = 10000;
    // The fewest records that a keyword query's pass over the catalogue gives each of its
    // threads (up to four): a smaller catalogue is passed on the calling thread alone. Tests
    // lower it.
    static inline size_t queryPartSize = 65536;
    // From this many records on, queryAside() filters and orders beside the GUI thread; below it
    // the pass takes a few milliseconds and runs in the calling turn. Tests lower it.
    static inline qsizetype queryAsideFromFiles = 20'000;

    // Per-category counts and byte sums of the records that are not missing. A category with
    // no records has no entry; counts also hold `all` and `recent`, bytes neither.
    struct LibraryStats
    {
        QMap<FileCategory, qint64> counts;
        QMap<FileCategory, qint64> bytes;
        qint64 totalBytes = 0;

        bool operator==(const LibraryStats &) const = default;
    };

    // What a search for exact duplicates has to read of a record.
    struct DuplicateCandidate
    {
        QUuid id;
        QString path;
        qint64 byteSize = 0;

        bool operator==(const DuplicateCandidate &) const = default;
    };

    // The passes of queryAside() run on `queryQueue`, which outlives the queries, when given.
    explicit FileRepositoryQueries(FileRepositoryState &state, WorkerPool *queryQueue = nullptr);
    ~FileRepositoryQueries();
    FileRepositoryQueries(const FileRepositoryQueries &) = delete;
    FileRepositoryQueries &operator=(const FileRepositoryQueries &) = delete;

    // Queries.

    // The records to show for sidebar category `category` and the search criteria `parsed`,
    // ordered by `rankedIDs` first when given (even empty), else by how well the name matches
    // the keywords, then by `sort`; at most `limit` of them. `recentCutoff` bounds the recent
    // category (see recentCutoff()).
    Records query(FileCategory category, const ParsedQuery &parsed, SortOption sort, const QDateTime &recentCutoff,
                  qint64 limit = defaultResultLimit, const std::optional<QList<QUuid>> &rankedIDs = std::nullopt);
    // The same, restricted to the records that belong to root `rootID`: the restriction comes
    // before the limit, so a root lists its own records however many others the library holds.
    Records queryInRoot(const QUuid &rootID, FileCategory category, const ParsedQuery &parsed, SortOption sort,
                        const QDateTime &recentCutoff, qint64 limit = defaultResultLimit,
                        const std::optional<QList<QUuid>> &rankedIDs = std::nullopt);
    // query(), or with `rootID` queryInRoot(), with the pass over the catalogue made on the query
    // queue, over the catalogue as it is when the pass begins (lent to it: the saves made during
    // the pass are seen by the next one, never in part); only the records are built here, when
    // it ends. The newest call wins: an older one stops at its next step and gives nothing, as
    // does one whose repository went meanwhile. Over a small catalogue, or without a query
    // queue, it is query() in the calling turn.
    QCoro::Task<std::optional<Records>> queryAside(FileCategory category, ParsedQuery parsed, SortOption sort,
                                                   QDateTime recentCutoff, qint64 limit,
                                                   std::optional<QList<QUuid>> rankedIDs,
                                                   std::optional<QUuid> rootID);
    // The records among allAvailableFiles() that the scan marked as screenshots and that are
    // images, ordered by `sort` alone: records it ranks the same keep the store's order.
    Records screenshotFiles(SortOption sort);
    // The records among allAvailableFiles() of at least `minBytes`, ordered the same way.
    Records filesOfAtLeast(qint64 minBytes, SortOption sort);
    // The records among allAvailableFiles() that are not cloud-only and whose size, above 0, is
    // also the size of another such record, in the store's order: the only ones that can have
    // an exact duplicate.
    QList<DuplicateCandidate> duplicateCandidates();
    // The records among allAvailableFiles() whose id is in `ids`, ordered by `sort`.
    Records files(const QList<QUuid> &ids, SortOption sort);
    // Every record that is not missing, in the store's order.
    Records allAvailableFiles();
    // The clean-up cards of allAvailableFiles() (CleanupAnalyzer::cards()), worked out from the
    // catalogue without building a record: the files of a card come in the catalogue's order,
    // the store's, with records inserted since the last save after the others.
    QList<CleanupCard> cleanupCards(const QSet<QUuid> &duplicateFileIDs, const QDateTime &now,
                                    const Calendar &calendar);
    // What cleanupCards() reads, taken from the catalogue for a pass elsewhere: appends to
    // `candidates` the files it offers that a rule may pick (CleanupAnalyzer::mayBePicked()), in
    // its order, from the catalogue's slot `fromSlot` on and over at most `slotCount` slots (all when
    // negative). Returns the slot to go on from, or -1 once the catalogue's end was reached. The
    // slots stay where they are while the library takes no write, so a library unchanged between
    // the calls is gathered whole; the cards of the whole (CleanupAnalyzer::cardsOf()) are
    // cleanupCards()'s, on any thread.
    qsizetype cleanupCandidates(const QSet<QUuid> &duplicateFileIDs, CleanupAnalyzer::FactList &candidates,
                                qsizetype fromSlot = 0, qsizetype slotCount = -1);
    // The number of records of every availability, counted by the store.
    qint64 fileCount();
    // Removes the recognised text of every record and saves.
    void clearDerivedContent();

    // The start of the recent window: 7 calendar days before `now`, or the distant past when
    // the calendar cannot compute it.
    static QDateTime recentCutoff(const QDateTime &now, const Calendar &calendar);

    // Statistics and the dashboard's lists; missing records are left out of all of them.

    LibraryStats libraryStats(const QDateTime &recentCutoff);
    // Up to `limit` newest records of each of FileCategories::shelfCategories().
    QMap<FileCategory, Records> shelfPreviews(qint64 limit);
    // Up to `limit` records modified at or after `recentCutoff`, newest first.
    Records recentFiles(qint64 limit, const QDateTime &recentCutoff);
    // Up to `limit` records with a download source, newest creation first.
    Records recentDownloads(qint64 limit);
    // Downloaded records by source host, most files first.
    QList<DownloadSourceGroup> downloadSourceGroups();
    // Downloaded records by downloading application, and those without one by source host; most
    // files first, then applications before hosts, then by name.
    QList<DownloadAgentGroup> downloadAgentGroups();

private:
    ModelContext &context() const { return m_state.context(); }
    // The records with these ids, in this order.
    Records recordsInOrder(const QList<QUuid> &ids);
    // query() over the records whose id is in `within`, or over every record.
    Records select(FileCategory category, const ParsedQuery &parsed, SortOption sort, const QDateTime &recentCutoff,
                   qint64 limit, const std::optional<QList<QUuid>> &rankedIDs, const QSet<QUuid> *within);
    // The records among allAvailableFiles() that pass `keep` (tested on catalogue entries and,
    // with pending work in the context, on records), ordered by `sort` alone, ties in the
    // store's order.
    template <typename EntryTest, typename RecordTest>
    Records availableInStoreOrder(const EntryTest &keepEntry, const RecordTest &keepRecord, SortOption sort);

    FileRepositoryState &m_state;
    WorkerPool *const m_queryQueue;
    // The calls of queryAside(): the newest, and the stop of its pass.
    struct AsideRequests;
    std::shared_ptr<AsideRequests> m_asideRequests;
};
