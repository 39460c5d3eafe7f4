#pragma once

#include "app/LibraryState.h"
#include "domain/Calendar.h"
#include "domain/CleanupCard.h"
#include "library/search/ParsedQuery.h"
#include "library/search/SearchIndexService.h"
#include "library/tools/CleanupAnalyzer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class FileRepository;
class LibraryChangeCounter;
class ModelContainer;
class StoreJobs;
class WorkerPool;

// Reloads what the library window shows from the store: the statistics and previews, the slow
// sections (download groups, recent downloads, clean-up cards) and the page's result list. Each
// part of a reload is read again only when the store changed since it was read, or its data
// grew old; a reload that a newer one overtakes stops at its next wait.
class ReloadScheduler : public QObject
{
    Q_OBJECT

public:
    using Records = LibraryState::Records;

    // What a reload asks of the rest of the model.
    struct Hooks
    {
        // Drops from the selection the files the list no longer shows.
        std::function<void()> pruneSelection;
        // Empties the selection, as the pages without a query show nothing selected.
        std::function<void()> clearSelection;
        // The full-text hits for keywords joined by spaces, best first.
        std::function<QCoro::Task<QList<SearchIndexService::Hit>>(QString)> fullTextHits;
    };

    // The clean-up cards of a large library are made on `cpu`, which outlives the scheduler.
    ReloadScheduler(LibraryState &state, StoreJobs &storeJobs, WorkerPool &cpu, SearchIndexService *searchIndex,
                    Hooks hooks, QObject *parent = nullptr);
    ~ReloadScheduler() override;

    // Reads from the repository over `container` from now on; what was read before is stale.
    void attach(ModelContainer &container, FileRepository &repository);

    // Recomputes from the store everything the window shows: statistics, previews, and with
    // `includeSlowSections` the download groups and clean-up cards; then the result list of the
    // page shown, with the selection kept to it. Failures become the error text.
    QCoro::Task<> reloadResults(bool includeSlowSections);
    // Starts a full reload in a task that nothing waits for.
    void startReload();
    // Makes the reload under way stop at its next wait: the store is about to change under it.
    void overtake() { ++m_reloadCount; }
    // The app is quitting: the reload and the clean-up round under way stop at their next turn,
    // and none starts from now on.
    void shutDown();
    // Recomputes the clean-up cards from the catalogue in a turn of the event loop of their own;
    // empties them on a failure.
    QCoro::Task<> refreshCleanupCards();
    // The files the duplicate scan found, which the clean-up cards count.
    void setDuplicateFileIDs(QSet<QUuid> fileIDs) { m_duplicateFileIDs = std::move(fileIDs); }
    // Shows the records of `fileIDs` in `sort` order, with nothing selected; leaves the list as
    // it was on a store failure.
    void showFileList(const QList<QUuid> &fileIDs, SortOption sort);
    // Whether a scan's batch shows its progress with a reload: the last batch always, the
    // others once the progress interval passed since the last such reload.
    bool progressReloadDue(bool complete);

    // From this many files on, a reload's passes over the library run in turns of the event loop
    // of their own; below it they take a few milliseconds together and run in one.
    static constexpr qint64 sliceAboveFiles = 20'000;
    // From this many files on, the clean-up cards are worked out on a thread of their own, from
    // the catalogue's files that a rule may pick, which a reload's round gathers a slice of the
    // catalogue a turn; below it, in their turn on the GUI thread. Tests lower both.
    static inline qint64 cleanupCardsAsideFromFiles = sliceAboveFiles;
    static inline qsizetype cleanupSliceSlots = 16'384;
    static constexpr qint64 previewsPerCategory = 4;
    static constexpr qint64 recentPreviewLimit = 24;
    static constexpr qint64 recentDownloadLimit = 8;
    static constexpr qint64 progressReloadIntervalMs = 2000;
    // How long data read from the store stands for a library that saw no write since, at most:
    // the recent window and the clean-up cards' ages move with the clock.
    static constexpr qint64 dataStampLifetimeMs = 60'000;

private:
    // What shown data was read from: the store's change count and the time it was read.
    struct DataStamp
    {
        quint64 version = 0;
        QDateTime readAt;
    };
    // The same for the result list, with the criteria it was made for.
    struct ResultStamp
    {
        quint64 version = 0;
        QDateTime readAt;
        FileCategory category = FileCategory::home;
        std::optional<QUuid> rootID;
        ParsedQuery query;
        SortOption sort = SortOption::modifiedDescending;

        // Whether `later` asks for the list this one was made for, from the same data.
        bool sameList(const ResultStamp &later) const
        {
            return version == later.version && readAt <= later.readAt
                && readAt.msecsTo(later.readAt) < dataStampLifetimeMs && category == later.category
                && rootID == later.rootID && query == later.query && sort == later.sort;
        }
    };
    // Whether data read at `stamp` is still what the store holds at `now`.
    bool isCurrent(const std::optional<DataStamp> &stamp, const QDateTime &now) const;
    // The page's list when no query fills it; false when a query must. Throws a store failure.
    bool listPageWithoutQuery(bool full, const QDateTime &now);
    // The statistics and the shelf and recent previews, each read in a turn of the event loop of
    // its own and shown together; false when a newer reload overtook it. Throws a store failure.
    QCoro::Task<bool> reloadSections(QDateTime now, QDateTime cutoff);
    // The download groups, the recent downloads and a refresh of the clean-up cards. Throws a
    // store failure.
    void reloadSlowSections(const QDateTime &now);
    // Shows the list of a page that needs no query (the dashboard and the tool pages, empty or
    // with their own files) and returns true; false on the pages a query fills. Throws a store
    // failure.
    bool listWithoutQuery();
    // The result list of a category, a folder or a search, with the selection kept to it.
    QCoro::Task<> reloadList(QDateTime now, QDateTime cutoff);
    // Recomputes the clean-up cards now, once the catalogue is ready; empties them on a failure.
    // In a large library the rules run beside the GUI thread: the cards come when they are done,
    // unless a later round began meanwhile.
    QCoro::Task<> workOutCleanupCards();
    // The files of a reload's round of the clean-up cards, gathered a slice a turn.
    struct CleanupGather;
    using AsideCards = std::optional<QList<CleanupCard>>;

    // A round that a reload asked for: waits for the catalogue, then works out the cards in this
    // turn in a small library, else gathers their files a turn at a time and makes them aside.
    // No coroutine waits for a turn or a thread, so a scheduler that goes leaves nothing behind.
    void beginCleanupRound();
    // Begins a round in a turn of its own, unless one is running (it then runs again) or posted.
    void postCleanupRound();
    bool cleanupRoundRunning() const;
    // In a small library, works the cards out and shows them now (none on a failure); whether
    // it did. The scheduler may be gone when it returns true.
    bool showCardsInThisTurn(const QDateTime &now, const Calendar &calendar);
    // A gathering of the round's files from the catalogue's start.
    CleanupGather startGather(quint64 round, const QDateTime &now, const Calendar &calendar) const;
    // Gathers the round's next slice, and once the catalogue's end is reached makes the cards
    // aside.
    void gatherCleanupSlice();
    // Gathers the next slice, from the start again when the library changed since the last one;
    // true once the catalogue's end was reached. Throws a store failure.
    bool gatherSlice(CleanupGather &gather) const;
    // The round is over: another begins when a reload asked for one meanwhile.
    void endCleanupRound();
    // The cards of `candidates` made on `pool`; none when they are `shown`.
    static QFuture<AsideCards> cardsAside(WorkerPool &pool, CleanupAnalyzer::FactList candidates,
                                          QSet<QUuid> duplicates, QDateTime now, Calendar calendar,
                                          QList<CleanupCard> shown);
    LibraryState &m_state;
    StoreJobs &m_storeJobs;
    WorkerPool &m_cpu; // where the clean-up cards of a large library are made
    SearchIndexService *const m_searchIndex;
    const Hooks m_hooks;
    FileRepository *m_repository = nullptr;
    ModelContainer *m_container = nullptr;
    std::unique_ptr<LibraryChangeCounter> m_changes;    // the main context's writes to the library
    std::optional<QCoro::Task<>> m_cleanupRefresh;      // a reload's round waiting for the catalogue
    std::unique_ptr<CleanupGather> m_cleanupGather;     // a reload's round gathering its files
    QFutureWatcher<AsideCards> m_cleanupAside;          // the cards a reload's round makes aside
    quint64 m_cleanupAsideRound = 0;                    // the round that m_cleanupAside makes cards for
    bool m_cleanupRefreshAgain = false;                 // a reload came during the current round
    bool m_cleanupTurnPosted = false;                   // a round waits for a turn of its own
    quint64 m_cleanupRounds = 0;                        // rounds begun; only the last one shows its cards
    QSet<QUuid> m_duplicateFileIDs;
    quint64 m_reloadCount = 0;    // reloads started; the last one is current
    bool m_fullReloadDue = false; // a reload with the slow sections was overtaken before its end
    bool m_shutDown = false;      // takes no reload
    std::optional<DataStamp> m_sectionsStamp;
    std::optional<DataStamp> m_slowSectionsStamp;
    std::optional<ResultStamp> m_resultStamp;
    Records m_listed; // the result list the last query made
    QDateTime m_lastProgressReload;
};
