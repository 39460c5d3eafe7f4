#include "app/ReloadScheduler.h"

#include "app/LibraryChangeCounter.h"
#include "app/LibraryPage.h"
#include "app/StoreJobs.h"
#include "library/catalog/FileRepository.h"
#include "library/tools/CleanupAnalyzer.h"
#include "platform/core/AppError.h"
#include "platform/core/FileTimes.h"
#include "store/ModelContainer.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <utility>

ReloadScheduler::ReloadScheduler(LibraryState &state, StoreJobs &storeJobs, SearchIndexService *searchIndex,
                                 Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_storeJobs(storeJobs), m_searchIndex(searchIndex), m_hooks(std::move(hooks)),
      m_lastProgressReload(FileTimes::distantPast())
{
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
    if (!m_repository)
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
    LibraryState::ChangeBatch batch(m_state);
    try {
        if (!listCurrent) {
            const ResultStamp stamp = stampNow();
            const FileCategory category =
                m_state.selectedCategory() == FileCategory::home ? FileCategory::all : m_state.selectedCategory();
            Records result;
            if (const std::optional<QUuid> rootID = m_state.selectedRootID()) {
                // The folder is restricted before the limit, so a folder lists its own files even
                // when the whole library holds more than the limit.
                result = filter(category, rankedIDs, cutoff, *rootID);
            } else {
                result = m_repository->query(category, m_state.parsedQuery(), m_state.sortOption(), cutoff,
                                             FileRepository::defaultResultLimit, rankedIDs);
            }
            m_state.setFiles(result);
            LibraryState::letGo(std::exchange(m_listed, m_state.files()));
            m_resultStamp = stamp;
        }

        m_hooks.pruneSelection();
    } catch (const std::exception &error) {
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
    // The cards follow when they are ready; the result list does not wait for them. Reloads
    // that come while cards are being worked out ask for one more round.
    // The cards are worked out in a turn of their own, so that a pass over a large library never
    // adds to the stretch of what asked for them. The turn is posted rather than awaited: a
    // scheduler that goes first leaves no suspended round behind.
    if (m_cleanupRefresh && !m_cleanupRefresh->isReady()) {
        m_cleanupRefreshAgain = true;
    } else if (!m_cleanupTurnPosted) {
        m_cleanupTurnPosted = true;
        QTimer::singleShot(0, this, [this] {
            m_cleanupTurnPosted = false;
            m_cleanupRefresh = refreshCleanupCardsUntilCurrent();
        });
    }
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
    if (!m_repository)
        co_return;
    // The cards are worked out from the compact catalogue, without a record per file: wait for
    // it without blocking, as the reloads do.
    QPointer<ReloadScheduler> self(this);
    co_await m_repository->catalogReady();
    if (!self || !m_repository)
        co_return;
    try {
        m_state.setCleanupCards(
            m_repository->cleanupCards(m_duplicateFileIDs, QDateTime::currentDateTimeUtc(), Calendar::current()));
    } catch (const std::exception &) {
        m_state.setCleanupCards({});
    }
}

QCoro::Task<> ReloadScheduler::refreshCleanupCardsUntilCurrent()
{
    QPointer<ReloadScheduler> self(this);
    do {
        m_cleanupRefreshAgain = false;
        co_await workOutCleanupCards();
    } while (self && m_cleanupRefreshAgain);
}

ReloadScheduler::Records ReloadScheduler::filter(FileCategory category, const std::optional<QList<QUuid>> &rankedIDs,
                                                 const QDateTime &cutoff, const QUuid &rootID) const
{
    // The repository restricts its pass to the folder's records and builds only those it lists.
    return m_repository->queryInRoot(rootID, category, m_state.parsedQuery(), m_state.sortOption(), cutoff,
                                     FileRepository::defaultResultLimit, rankedIDs);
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
