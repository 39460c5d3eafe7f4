#include "app/ReloadScheduler.h"

#include "app/LibraryChangeCounter.h"
#include "app/LibraryPage.h"
#include "app/StoreJobs.h"
#include "library/catalog/FileRepository.h"
#include "library/tools/CleanupAnalyzer.h"
#include "platform/core/AppError.h"
#include "platform/core/FileTimes.h"
#include "platform/core/WorkerPool.h"
#include "store/ModelContainer.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <utility>

struct ReloadScheduler::CleanupGather
{
    quint64 round = 0;
    quint64 version = 0; // the library's change count when the gathered slices were read
    QDateTime now;
    Calendar calendar;
    QSet<QUuid> duplicates;
    CleanupAnalyzer::FactList candidates;
    qsizetype nextSlot = 0;
};

ReloadScheduler::ReloadScheduler(LibraryState &state, StoreJobs &storeJobs, WorkerPool &cpu,
                                 SearchIndexService *searchIndex, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_storeJobs(storeJobs), m_cpu(cpu), m_searchIndex(searchIndex),
      m_hooks(std::move(hooks)), m_lastProgressReload(FileTimes::distantPast())
{
    // The watcher goes with the scheduler: cards made for one that went are never shown.
    connect(&m_cleanupAside, &QFutureWatcherBase::finished, this, [this] {
        // The empty future that lets go of a round's cards is a finished one too: it ends
        // nothing, and handling it would set another, whose end would come again, turn after
        // turn.
        if (m_cleanupAsideRound == 0)
            return;
        const QFuture<AsideCards> made = m_cleanupAside.future();
        const quint64 round = std::exchange(m_cleanupAsideRound, 0);
        m_cleanupAside.setFuture(QFuture<AsideCards>());
        if (round != m_cleanupRounds) {
            endCleanupRound();
            return;
        }
        try {
            if (!made.isCanceled() && made.resultCount() > 0) {
                if (const AsideCards cards = made.result())
                    m_state.setCleanupCards(*cards);
            }
        } catch (const std::exception &) {
            m_state.setCleanupCards({});
        }
        endCleanupRound();
    });
}

ReloadScheduler::~ReloadScheduler() = default;

void ReloadScheduler::attach(ModelContainer &container, FileRepository &repository)
{
    m_container = &container;
    m_repository = &repository;
    m_changes = std::make_unique<LibraryChangeCounter>(container.mainContext());
    m_sectionsStamp.reset();
    m_slowSectionsStamp.reset();
    m_resultStamp.reset();
}

QCoro::Task<> ReloadScheduler::reloadResults(bool includeSlowSections)
{
    if (!m_repository || m_shutDown)
        co_return;
    QPointer<ReloadScheduler> self(this);
    // A large root's store job shows nothing half done: the reload comes after it.
    co_await m_storeJobs.ended();
    if (!self || !m_repository)
        co_return;
    // The catalogue that the queries read is read beside the GUI thread when the library opens:
    // wait for it here instead of blocking in the first query.
    co_await m_repository->catalogReady();
    if (!self || !m_repository)
        co_return;
    // The page's list comes first, in this turn when it needs no full-text search; the
    // statistics and previews follow one a turn when the store changed, then the slow sections.
    // A reload that a newer one overtakes during a wait stops there: the newer one shows
    // everything from later data, and takes over the slow sections when this one was to do them.
    const quint64 reload = ++m_reloadCount;
    const bool full = includeSlowSections || m_fullReloadDue;
    m_fullReloadDue = full;
    const auto superseded = [&self, reload] { return !self || !self->m_repository || self->m_reloadCount != reload; };

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime cutoff = FileRepository::recentCutoff(now, Calendar::current());
    bool needsQuery = false;
    if (full || LibraryPage::showsFileBrowser(m_state)) {
        LibraryState::ChangeBatch batch(m_state);
        try {
            needsQuery = !listPageWithoutQuery(full, now);
        } catch (const std::exception &error) {
            m_state.setErrorMessage(AppError::textOf(error));
            co_return;
        }
    }
    if (needsQuery) {
        co_await reloadList(now, cutoff);
        if (superseded())
            co_return;
    }
    if (!isCurrent(m_sectionsStamp, now)) {
        bool done = false;
        try {
            done = co_await reloadSections(now, cutoff);
        } catch (const std::exception &error) {
            if (self)
                m_state.setErrorMessage(AppError::textOf(error));
            co_return;
        }
        if (!done || superseded())
            co_return;
    }
    if (full && !isCurrent(m_slowSectionsStamp, now)) {
        if (m_state.categoryCounts().value(FileCategory::all) >= sliceAboveFiles) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (superseded())
                co_return;
        }
        LibraryState::ChangeBatch batch(m_state);
        try {
            reloadSlowSections(now);
        } catch (const std::exception &error) {
            m_state.setErrorMessage(AppError::textOf(error));
            co_return;
        }
    }
    m_fullReloadDue = false;
}

bool ReloadScheduler::listPageWithoutQuery(bool full, const QDateTime &now)
{
    const std::optional<QString> &host = m_state.selectedSourceHost();
    if (!host || m_state.selectedTool() != SidebarTool::downloadedFrom)
        return listWithoutQuery();
    // The host's files come from the download groups, read first.
    if (full && !isCurrent(m_slowSectionsStamp, now))
        reloadSlowSections(now);
    Records hostFiles;
    for (const auto &group : m_state.downloadSources()) {
        if (group.host == *host) {
            hostFiles = m_repository->files(group.fileIDs, m_state.sortOption());
            break;
        }
    }
    m_state.setFiles(hostFiles);
    return true;
}

void ReloadScheduler::shutDown()
{
    m_shutDown = true;
    overtake();
    // A round gathering its files stops at its next slice; cards made aside are not shown.
    ++m_cleanupRounds;
}

void ReloadScheduler::startReload()
{
    [](QPointer<ReloadScheduler> self) -> QCoro::Task<> {
        if (self)
            co_await self->reloadResults(true);
    }(QPointer<ReloadScheduler>(this));
}

bool ReloadScheduler::listWithoutQuery()
{
    const std::optional<SidebarTool> tool = m_state.selectedTool();
    if (LibraryPage::showsHomeDashboard(m_state) || tool == SidebarTool::cleanup || tool == SidebarTool::duplicates
        || LibraryPage::showsDownloadedFrom(m_state)) {
        m_state.setFiles({});
        m_hooks.clearSelection();
        return true;
    }
    if (tool == SidebarTool::screenshots || tool == SidebarTool::largeFiles) {
        // Only the records the page shows are built.
        const SortOption sort = m_state.sortOption();
        m_state.setFiles(tool == SidebarTool::screenshots
                             ? m_repository->screenshotFiles(sort)
                             : m_repository->filesOfAtLeast(CleanupAnalyzer::largeFileMinBytes, sort));
        return true;
    }
    return false;
}

QCoro::Task<> ReloadScheduler::reloadList(QDateTime now, QDateTime cutoff)
{
    // A category, a folder or a search. The full-text hits only order the list; the store
    // decides which records match. A list without keywords whose criteria and data are those
    // it was made from stands as it is.
    QPointer<ReloadScheduler> self(this);
    const quint64 reload = m_reloadCount;
    const auto stampNow = [this, &now] {
        return ResultStamp{m_changes ? m_changes->version() : 0,
                           now,
                           m_state.selectedCategory(),
                           m_state.selectedRootID(),
                           m_state.parsedQuery(),
                           m_state.sortOption()};
    };
    const bool listCurrent = m_state.parsedQuery().keywords.isEmpty() && m_resultStamp
        && m_resultStamp->sameList(stampNow()) && m_state.files() == m_listed;
    std::optional<QList<QUuid>> rankedIDs;
    if (!listCurrent && !m_state.parsedQuery().keywords.isEmpty()) {
        if (m_searchIndex) {
            const QList<SearchIndexService::Hit> hits =
                co_await m_hooks.fullTextHits(m_state.parsedQuery().keywords.join(QLatin1Char(' ')));
            // A newer reload searches for what the model shows now.
            if (!self || !m_repository || m_reloadCount != reload)
                co_return;
            if (!hits.isEmpty()) {
                QList<QUuid> ids;
                ids.reserve(hits.size());
                for (const auto &hit : hits)
                    ids.append(hit.fileID);
                rankedIDs = ids;
            }
        }
    }
    try {
        if (!listCurrent) {
            // Read from the library as it is when the pass begins: saves that come while it runs
            // count towards the next reload.
            const ResultStamp stamp = stampNow();
            const FileCategory category =
                m_state.selectedCategory() == FileCategory::home ? FileCategory::all : m_state.selectedCategory();
            // A folder is restricted before the limit, so a folder lists its own files even when
            // the whole library holds more than the limit. In a large library the pass runs beside
            // the GUI thread; this turn only builds the records it listed.
            std::optional<Records> result =
                co_await m_repository->queryAside(category, m_state.parsedQuery(), m_state.sortOption(), cutoff,
                                                  FileRepository::defaultResultLimit, rankedIDs,
                                                  m_state.selectedRootID());
            // A newer reload shows the list of what the model shows now.
            if (!self || !m_repository || m_reloadCount != reload || !result)
                co_return;
            LibraryState::ChangeBatch batch(m_state);
            m_state.setFiles(*result);
            LibraryState::letGo(std::exchange(m_listed, m_state.files()));
            m_resultStamp = stamp;
            m_hooks.pruneSelection();
        } else {
            LibraryState::ChangeBatch batch(m_state);
            m_hooks.pruneSelection();
        }
    } catch (const std::exception &error) {
        if (self)
            m_state.setErrorMessage(AppError::textOf(error));
    }
}

QCoro::Task<bool> ReloadScheduler::reloadSections(QDateTime now, QDateTime cutoff)
{
    // Each section is one pass over the library, in a turn of its own in a large library; they
    // are shown together.
    QPointer<ReloadScheduler> self(this);
    const quint64 reload = m_reloadCount;
    const quint64 version = m_changes ? m_changes->version() : 0;
    const FileRepository::LibraryStats stats = m_repository->libraryStats(cutoff);
    const bool sliced = stats.counts.value(FileCategory::all) >= sliceAboveFiles;
    if (sliced) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || !m_repository || m_reloadCount != reload)
            co_return false;
    }
    const QMap<FileCategory, Records> shelf = m_repository->shelfPreviews(previewsPerCategory);
    if (sliced) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || !m_repository || m_reloadCount != reload)
            co_return false;
    }
    const Records recent = m_repository->recentFiles(recentPreviewLimit, cutoff);
    LibraryState::ChangeBatch batch(m_state);
    m_state.setCategoryCounts(stats.counts);
    m_state.setTotalByteSize(stats.totalBytes);
    m_state.setCategoryBytes(stats.bytes);
    m_state.setShelfPreviews(shelf);
    m_state.setRecentPreviews(recent);
    // Sections read across a write are shown, and read again at the next reload.
    if (m_changes && m_changes->version() == version)
        m_sectionsStamp = DataStamp{version, now};
    co_return true;
}

void ReloadScheduler::reloadSlowSections(const QDateTime &now)
{
    const DataStamp stamp{m_changes ? m_changes->version() : 0, now};
    m_state.setDownloadSources(m_repository->downloadSourceGroups());
    m_state.setRecentDownloads(m_repository->recentDownloads(recentDownloadLimit));
    m_state.setDownloadApps(m_repository->downloadAgentGroups());
    postCleanupRound();
    m_slowSectionsStamp = stamp;
}

bool ReloadScheduler::isCurrent(const std::optional<DataStamp> &stamp, const QDateTime &now) const
{
    return stamp && m_changes && stamp->version == m_changes->version()
        && stamp->readAt.msecsTo(now) < dataStampLifetimeMs && stamp->readAt <= now;
}

QCoro::Task<> ReloadScheduler::refreshCleanupCards()
{
    // A caller waits for this round: give the pass a turn of its own, so that it never adds to
    // the stretch of what asked for it.
    QPointer<ReloadScheduler> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (self)
        co_await self->workOutCleanupCards();
}

QCoro::Task<> ReloadScheduler::workOutCleanupCards()
{
    if (!m_repository || m_shutDown)
        co_return;
    // The cards are worked out from the compact catalogue, without a record per file: wait for
    // it without blocking, as the reloads do.
    QPointer<ReloadScheduler> self(this);
    co_await m_repository->catalogReady();
    if (!self || !m_repository || m_shutDown)
        co_return;
    const quint64 round = ++m_cleanupRounds;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Calendar calendar = Calendar::current();
    if (showCardsInThisTurn(now, calendar))
        co_return;
    // A caller waits for this round: it gathers its files a slice a turn itself, and makes the
    // cards aside on the CPU pool; one that has shut down (the app quitting) gives no cards.
    CleanupGather gather = startGather(round, now, calendar);
    try {
        while (!gatherSlice(gather)) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!self || !m_repository || m_cleanupRounds != round)
                co_return;
        }
    } catch (const std::exception &) {
        if (self)
            m_state.setCleanupCards({});
        co_return;
    }
    QFuture<AsideCards> worked = cardsAside(m_cpu, std::move(gather.candidates), std::move(gather.duplicates), now,
                                            calendar, m_state.cleanupCards());
    AsideCards cards;
    try {
        // Awaited without its result, which a job dropped unrun does not have; a job that threw
        // throws here.
        const QFuture<void> finished(worked);
        co_await finished;
        worked.waitForFinished();
        if (worked.isCanceled() || worked.resultCount() == 0)
            co_return;
        cards = worked.takeResult();
    } catch (const std::exception &) {
        if (self && m_cleanupRounds == round)
            m_state.setCleanupCards({});
        co_return;
    }
    if (self && cards && m_cleanupRounds == round)
        m_state.setCleanupCards(*cards);
}

bool ReloadScheduler::showCardsInThisTurn(const QDateTime &now, const Calendar &calendar)
{
    if (m_state.categoryCounts().value(FileCategory::all) >= cleanupCardsAsideFromFiles)
        return false;
    try {
        m_state.setCleanupCards(m_repository->cleanupCards(m_duplicateFileIDs, now, calendar));
    } catch (const std::exception &) {
        m_state.setCleanupCards({});
    }
    // The cards' listeners may have let the scheduler go: nothing of it is read after them.
    return true;
}

ReloadScheduler::CleanupGather ReloadScheduler::startGather(quint64 round, const QDateTime &now,
                                                            const Calendar &calendar) const
{
    return CleanupGather{round, m_changes ? m_changes->version() : 0, now, calendar, m_duplicateFileIDs, {}, 0};
}

QFuture<ReloadScheduler::AsideCards> ReloadScheduler::cardsAside(WorkerPool &pool,
                                                                 CleanupAnalyzer::FactList candidates,
                                                                 QSet<QUuid> duplicates, QDateTime now,
                                                                 Calendar calendar, QList<CleanupCard> shown)
{
    // The cards shown are shared, and replaced rather than changed: comparing them here spares
    // the GUI thread a walk through lists as long as the library when nothing changed.
    return pool.run([candidates = std::move(candidates), duplicates = std::move(duplicates), now = std::move(now),
                     calendar = std::move(calendar), shown = std::move(shown)]() mutable -> AsideCards {
        // The facts are freed here, as are cards that turn out to be those shown.
        const CleanupAnalyzer::FactList files = std::move(candidates);
        QList<CleanupCard> cards = CleanupAnalyzer::cardsOf(files, duplicates, now, calendar);
        if (cards == shown)
            return std::nullopt;
        return cards;
    });
}

bool ReloadScheduler::cleanupRoundRunning() const
{
    return (m_cleanupRefresh && !m_cleanupRefresh->isReady()) || m_cleanupGather || m_cleanupAsideRound != 0;
}

void ReloadScheduler::postCleanupRound()
{
    // The cards follow when they are ready; the result list does not wait for them. Reloads
    // that come while cards are being worked out ask for one more round.
    // The round begins in a turn of its own, so that a pass over a large library never adds to
    // the stretch of what asked for it. The turn is posted rather than awaited: a scheduler that
    // goes first leaves no suspended round behind.
    if (cleanupRoundRunning()) {
        m_cleanupRefreshAgain = true;
    } else if (!m_cleanupTurnPosted) {
        m_cleanupTurnPosted = true;
        QTimer::singleShot(0, this, [this] {
            m_cleanupTurnPosted = false;
            beginCleanupRound();
        });
    }
}

void ReloadScheduler::beginCleanupRound()
{
    m_cleanupRefreshAgain = false;
    if (!m_repository || m_shutDown)
        return;
    // Only the wait for the catalogue, which ends on its own, is a coroutine's.
    m_cleanupRefresh = [](QPointer<ReloadScheduler> self) -> QCoro::Task<> {
        co_await self->m_repository->catalogReady();
        if (!self || !self->m_repository || self->m_shutDown)
            co_return;
        const quint64 round = ++self->m_cleanupRounds;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Calendar calendar = Calendar::current();
        if (self->showCardsInThisTurn(now, calendar)) {
            // The cards' listeners may have let the scheduler go.
            if (self)
                self->endCleanupRound();
            co_return;
        }
        self->m_cleanupGather = std::make_unique<CleanupGather>(self->startGather(round, now, calendar));
        self->gatherCleanupSlice();
    }(QPointer<ReloadScheduler>(this));
}

void ReloadScheduler::gatherCleanupSlice()
{
    if (!m_cleanupGather)
        return;
    CleanupGather &gather = *m_cleanupGather;
    // A round begun since (the duplicates' own) shows the newer cards.
    if (!m_repository || gather.round != m_cleanupRounds) {
        m_cleanupGather.reset();
        endCleanupRound();
        return;
    }
    bool gathered = false;
    try {
        gathered = gatherSlice(gather);
    } catch (const std::exception &) {
        m_cleanupGather.reset();
        m_state.setCleanupCards({});
        endCleanupRound();
        return;
    }
    if (!gathered) {
        QTimer::singleShot(0, this, [this] { gatherCleanupSlice(); });
        return;
    }
    const std::unique_ptr<CleanupGather> done = std::move(m_cleanupGather);
    m_cleanupAsideRound = done->round;
    m_cleanupAside.setFuture(cardsAside(m_cpu, std::move(done->candidates), std::move(done->duplicates), done->now,
                                        done->calendar, m_state.cleanupCards()));
}

bool ReloadScheduler::gatherSlice(CleanupGather &gather) const
{
    // The slots read before a write may have moved since: the gathering starts over.
    const quint64 version = m_changes ? m_changes->version() : 0;
    if (version != gather.version) {
        gather.candidates.clear();
        gather.nextSlot = 0;
        gather.version = version;
    }
    gather.nextSlot =
        m_repository->cleanupCandidates(gather.duplicates, gather.candidates, gather.nextSlot, cleanupSliceSlots);
    return gather.nextSlot < 0;
}

void ReloadScheduler::endCleanupRound()
{
    if (m_cleanupRefreshAgain)
        postCleanupRound();
}

void ReloadScheduler::showFileList(const QList<QUuid> &fileIDs, SortOption sort)
{
    LibraryState::ChangeBatch batch(m_state);
    if (!m_repository) {
        m_state.setFiles({});
    } else {
        try {
            m_state.setFiles(m_repository->files(fileIDs, sort));
        } catch (const std::exception &error) {
            m_state.setErrorMessage(AppError::textOf(error));
            return;
        }
    }
    m_hooks.clearSelection();
}

bool ReloadScheduler::progressReloadDue(bool complete)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!complete && m_lastProgressReload.msecsTo(now) < progressReloadIntervalMs)
        return false;
    m_lastProgressReload = now;
    return true;
}
