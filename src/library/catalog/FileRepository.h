#pragma once

#include "domain/Calendar.h"
#include "domain/FileCategory.h"
#include "domain/FileRecord.h"
#include "domain/FolderRoot.h"
#include "domain/IndexBatch.h"
#include "domain/SortOption.h"
#include "library/search/ParsedQuery.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class FileCatalog;
class FileCatalogRootFiles;
class StoredFileLookup;
class ModelContainer;
class Predicate;
class ModelContext;

// The library's one door to its store of folder roots, file records and memberships.
//
// Every operation is synchronous, runs on the GUI thread over the container's main context,
// and lets the store's SqliteError through unchanged. Nothing is rolled back: what an operation
// changed before a failure stays pending and goes out with the next successful save. Besides
// the container the repository keeps a compact catalogue of every record (FileCatalog), which
// follows the main context as its fetches do; the queries and statistics filter and order it
// and build only the records they return.
//
// A record belongs to a root when a membership names both. Each membership also keeps the
// generation of its root's scan that last saw the file, so a root's reconcile judges staleness
// by its own scans alone, however roots overlap or however far apart their counters are.
class FileRepository
{
public:
    using Records = QList<std::shared_ptr<FileRecord>>;

    // The most ids put into one id list of a fetch.
    static constexpr qsizetype inClauseChunk = 500;
    // The usual length limit of the result list.
    static constexpr qint64 defaultResultLimit = 10000;
    // Above this many paths, files at or under them are found by one pass over every record.
    static constexpr qsizetype pathPrefixFetchLimit = 200;
    // The fewest records that a keyword query's pass over the catalogue gives each of its
    // threads (up to four): a smaller catalogue is passed on the calling thread alone. Tests
    // lower it.
    static inline size_t queryPartSize = 65536;

    // Per-category counts and byte sums of the records that are not missing. A category with
    // no records has no entry; counts also hold `all` and `recent`, bytes neither.
    struct LibraryStats
    {
        QMap<FileCategory, qint64> counts;
        QMap<FileCategory, qint64> bytes;
        qint64 totalBytes = 0;

        bool operator==(const LibraryStats &) const = default;
    };

    // The downloaded records that share one source host.
    struct DownloadSourceGroup
    {
        QString host;
        qint64 count = 0;
        qint64 byteSize = 0;
        QList<QUuid> fileIDs;

        QString id() const { return host; }
        bool operator==(const DownloadSourceGroup &) const = default;
    };

    // The downloaded records that share one downloading application (its raw name), or, for
    // records whose application is unknown, one source host (agent then empty).
    struct DownloadAgentGroup
    {
        QString agent;
        QList<QUuid> fileIDs;
        QString host; // only for a group of records without an agent

        bool isHost() const { return agent.isEmpty(); }
        QString id() const { return isHost() ? host : agent; }
        qint64 count() const { return fileIDs.size(); }
        bool operator==(const DownloadAgentGroup &) const = default;
    };

    explicit FileRepository(ModelContainer &container);
    ~FileRepository();
    FileRepository(const FileRepository &) = delete;
    FileRepository &operator=(const FileRepository &) = delete;

    ModelContainer &container() const { return *m_container; }
    // Resumes once the catalogue that the queries read is built, without blocking the event
    // loop. Queries made before then wait for it, blocking.
    QCoro::Task<> catalogReady();
    // Finishes once the check of every page of the store file has ended (at once for a store
    // in memory or new): nothing is written into the store before that. The store is damaged
    // when the check ended without passing; saves then fail for the rest of the session.
    QFuture<void> storeChecked() const;
    bool storeDamaged() const;

    // Roots and records.

    // Every root, by display name in localized standard order.
    QList<std::shared_ptr<FolderRoot>> allRoots();
    std::shared_ptr<FolderRoot> root(const QUuid &id);
    void insertRoot(const std::shared_ptr<FolderRoot> &root);
    void save();
    // Deletes the root, its memberships and the records no other root holds; saves. Returns
    // the ids of the deleted records.
    QList<QUuid> removeRoot(const std::shared_ptr<FolderRoot> &root);
    std::shared_ptr<FileRecord> file(const QUuid &id);
    // Deletes the record and its memberships; saves.
    void deleteFile(const std::shared_ptr<FileRecord> &record);
    // The same for each record, with one save at the end (also for an empty list).
    void deleteFiles(const Records &records);
    // The records whose path is one of `paths` or lies below one of them (path + "/"), each
    // once. Paths are compared exactly, as text.
    Records filesAtPathsOrUnder(const QSet<QString> &paths);

    // Scan results.

    // What the full-text index keeps of a record.
    struct Searchable
    {
        QUuid id;
        QString path;
        QString displayName;
        QString ocrText;        // empty when there is none
        QString downloadSource; // empty when there is none

        bool operator==(const Searchable &) const = default;
    };

    // Creates or updates one record per scanned file (found by path; id and recognised text
    // survive) and its membership in the batch's root, stamped with the batch's generation;
    // saves. A record the scan finds unchanged is not written: its own generation stays that of
    // the scan that last created or changed it. Returns the records in the batch's order. A
    // batch whose root is not in the store (removed while it was being scanned) is dropped:
    // nothing is changed and nothing returned.
    Records upsert(const IndexBatch &batch);
    // The same, returning what the index keeps of each of the records instead of the records,
    // so that no record is built for a file the scan finds unchanged.
    QList<Searchable> upsertSearchable(const IndexBatch &batch);
    // Looks scanned files up in the store on the scan's threads, over read connections of its
    // own, for the scan to hand to upsertSearchable() with its batches (IndexBatch::unchanged):
    // a file found unchanged then costs its batch no read of the store. What was looked up is
    // used only when no save since could have changed it; anything else takes the usual way.
    // None for a store in memory, or for a root with no files stored yet. It may outlive the
    // repository.
    std::shared_ptr<StoredFileLookup> storedFileLookup(const QUuid &rootID);
    // After a complete scan of `rootID` at `generation`: deletes the root's memberships that
    // the scan did not see and the records left in no root; saves when anything was stale.
    // Returns the ids of the deleted records.
    QList<QUuid> reconcile(const QUuid &rootID, qint64 generation);
    // The same, with the stale memberships of a store file read beside the GUI thread over a
    // read connection of their own: a large root's memberships take longer to read than a turn
    // of the event loop should. Reads from the context, as reconcile() does, when memberships
    // have pending work, the store is in memory, or a save lands while the read runs.
    QCoro::Task<QList<QUuid>> reconcileAside(QUuid rootID, qint64 generation);
    // Marks every record of the root unavailable; saves when the root has any membership.
    void markUnavailable(const QUuid &rootID);

    // The work of removeRoot() and markUnavailable() in portions, for a root too large to change
    // in one turn of the event loop. Each portion is saved on its own and leaves the store
    // consistent: a portion of a removal deletes memberships together with the records they
    // leave in no root, and the root itself goes last, with removeRoot(). Listeners learn of
    // each change as the whole operation tells them.

    // The ids of the records that belong to root `rootID`, each once. Over a store file whose
    // context has no pending work they are read beside the GUI thread, over a read connection of
    // their own; otherwise from the context.
    QCoro::Task<QList<QUuid>> rootFileIDs(QUuid rootID);
    // Marks the records among `fileIDs` unavailable; saves when any changed.
    void markFilesUnavailable(const QList<QUuid> &fileIDs);
    // Deletes root `rootID`'s memberships of the records among `fileIDs` and the records left in
    // no root by that; saves. Returns the ids of the deleted records.
    QList<QUuid> removeRootFiles(const QUuid &rootID, const QList<QUuid> &fileIDs);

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
    // The records among allAvailableFiles() that the scan marked as screenshots and that are
    // images, ordered by `sort` alone: records it ranks the same keep the store's order.
    Records screenshotFiles(SortOption sort);
    // The records among allAvailableFiles() of at least `minBytes`, ordered the same way.
    Records filesOfAtLeast(qint64 minBytes, SortOption sort);
    // What a search for exact duplicates has to read of a record.
    struct DuplicateCandidate
    {
        QUuid id;
        QString path;
        qint64 byteSize = 0;

        bool operator==(const DuplicateCandidate &) const = default;
    };
    // The records among allAvailableFiles() that are not cloud-only and whose size, above 0, is
    // also the size of another such record, in the store's order: the only ones that can have
    // an exact duplicate.
    QList<DuplicateCandidate> duplicateCandidates();
    // The records among allAvailableFiles() whose id is in `ids`, ordered by `sort`.
    Records files(const QList<QUuid> &ids, SortOption sort);
    // Every record that is not missing, in the store's order.
    Records allAvailableFiles();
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
    ModelContext &context() const;
    // upsertSearchable() for a batch whose every file was looked up as unchanged, with nothing
    // saved since that could have changed what was found, and no file twice: only stamps the
    // memberships. Nothing, changing nothing, for any other batch.
    std::optional<QList<Searchable>> upsertLookedUp(const IndexBatch &batch);
    // Deletes the memberships of every record in `records`, then the records.
    void removeRecordsAndMemberships(const Records &records);
    // Appends the ids of the memberships that match `predicate` to `membershipIDs`, and their
    // distinct file ids, in the same order, to `fileIDs`; builds no objects for them.
    void rootMemberships(const Predicate &predicate, QList<QUuid> &membershipIDs, QList<QUuid> &fileIDs);
    // Deletes the records among `fileIDs` that no membership holds any more; returns their ids
    // in the order of `fileIDs`.
    QList<QUuid> deleteOrphans(const QList<QUuid> &fileIDs);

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

    ModelContainer *m_container;
    std::unique_ptr<FileCatalog> m_catalog;
    std::unique_ptr<FileCatalogRootFiles> m_rootFiles;
};
