#pragma once

#include "app/DashboardState.h"
#include "app/IndexingState.h"
#include "app/NavigationState.h"
#include "app/ResultsState.h"
#include "app/SelectionState.h"
#include "app/TrashState.h"
#include "domain/CleanupCard.h"
#include "domain/DownloadAgentGroup.h"
#include "domain/DownloadSourceGroup.h"
#include "domain/DuplicateGroup.h"
#include "domain/FileCategory.h"
#include "domain/FileRecord.h"
#include "domain/FilterChip.h"
#include "domain/FolderRoot.h"
#include "domain/SidebarTool.h"
#include "domain/SortOption.h"
#include "domain/TrashToast.h"
#include "domain/ViewMode.h"
#include "platform/core/BackgroundRelease.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
struct ParsedQuery;

// What the library window shows, observed: results, navigation, search, selection, indexing
// progress, notices and the dashboard's data. The view model's parts write it through the
// setters; the views read it and repaint from its signals.
//
// Every value has its own change signal, emitted only when an assignment changes the value.
// Related values also share a group signal (selectionChanged, navigationChanged,
// indexingChanged, dashboardDataChanged), emitted once per operation that changed any of them.
//
// The results, the navigation, the indexing progress, the dashboard's data, the selection and
// the moves to the Trash are kept in small state objects of their own (results(), navigation(),
// indexing(), dashboard(), selection(), trash()), so that a view can take just the one it shows; each has one
// `changed` signal that names what changed, once per operation.
class LibraryState : public QObject
{
    Q_OBJECT

public:
    using Records = ResultsState::Records;

    // One file of the last move to the Trash, kept for undo.
    struct TrashedFile
    {
        QString originalPath; // the file's normalizedPath when it was trashed
        QUrl trashedURL;      // where it lies in the Trash

        bool operator==(const TrashedFile &) const = default;
    };

    // `clock` times the notices; a system clock of the state's own when null.
    explicit LibraryState(Clock *clock, QObject *parent = nullptr);
    ~LibraryState() override;

    // The app's time, for the parts and the views that time input or notices.
    Clock &clock() const { return m_clock; }

    // The state objects the views observe.

    const ResultsState &results() const { return m_results; }
    const NavigationState &navigation() const { return m_navigationState; }
    const IndexingState &indexing() const { return m_indexing; }
    const DashboardState &dashboard() const { return m_dashboard; }
    const SelectionState &selection() const { return m_selectionState; }
    const TrashState &trash() const { return m_trash; }

    // Observed state.

    const QList<std::shared_ptr<FolderRoot>> &roots() const { return m_navigationState.m_roots; }
    const Records &files() const { return m_results.m_files; }
    FileCategory selectedCategory() const { return m_navigationState.m_selectedCategory; }
    std::optional<SidebarTool> selectedTool() const { return m_navigationState.m_selectedTool; }
    std::optional<QUuid> selectedRootID() const { return m_navigationState.m_selectedRootID; }
    std::optional<QUuid> selectedFileID() const { return m_selectionState.m_selectedFileID; }
    const QSet<QUuid> &selectedFileIDs() const { return m_selectionState.m_selectedFileIDs; }
    bool isSelectionMode() const { return m_selectionState.m_isSelectionMode; }
    const QString &searchText() const { return m_results.m_searchText; }
    const ParsedQuery &parsedQuery() const { return m_results.parsedQuery(); }
    const QList<FilterChip> &chips() const { return m_results.m_chips; }
    ViewMode viewMode() const { return m_results.m_viewMode; }
    SortOption sortOption() const { return m_results.m_sortOption; }
    bool showInspector() const { return m_showInspector; }
    bool isIndexing() const { return m_indexing.m_isIndexing; }
    qint64 indexingCount() const { return m_indexing.m_indexingCount; }
    const std::optional<QString> &indexingMessage() const { return m_indexing.m_indexingMessage; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    bool showWelcome() const { return m_showWelcome; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const QMap<FileCategory, qint64> &categoryCounts() const { return m_dashboard.m_categoryCounts; }
    qint64 totalByteSize() const { return m_dashboard.m_totalByteSize; }
    const QMap<FileCategory, qint64> &categoryBytes() const { return m_dashboard.m_categoryBytes; }
    const QMap<FileCategory, Records> &shelfPreviews() const { return m_dashboard.m_shelfPreviews; }
    const Records &recentPreviews() const { return m_dashboard.m_recentPreviews; }
    const Records &recentDownloads() const { return m_dashboard.m_recentDownloads; }
    const QList<DownloadAgentGroup> &downloadApps() const { return m_dashboard.m_downloadApps; }
    const QList<CleanupCard> &cleanupCards() const { return m_dashboard.m_cleanupCards; }
    const QList<DuplicateGroup> &duplicateGroups() const { return m_dashboard.m_duplicateGroups; }
    bool isScanningDuplicates() const { return m_dashboard.m_isScanningDuplicates; }
    const QList<DownloadSourceGroup> &downloadSources() const { return m_dashboard.m_downloadSources; }
    const std::optional<QString> &selectedSourceHost() const { return m_navigationState.m_selectedSourceHost; }
    const QSet<QUuid> &trashingFileIDs() const { return m_trash.m_trashingFileIDs; }
    const std::optional<TrashToast> &trashToast() const { return m_trash.m_trashToast; }
    bool ocrBusy() const { return m_selectionState.m_ocrBusy; }
    const std::optional<QString> &ocrPreviewText() const { return m_selectionState.m_ocrPreviewText; }
    // The first shown file that is selected, in display order; none when no shown file is.
    std::optional<QUuid> firstSelectedShown() const
    {
        for (const auto &record : m_results.m_files) {
            if (m_selectionState.m_selectedFileIDs.contains(record->id()))
                return record->id();
        }
        return std::nullopt;
    }
    // The files of the last move that removed anything, for undo.
    const QList<TrashedFile> &lastTrashed() const { return m_lastTrashed; }
    bool canUndoTrash() const { return !m_lastTrashed.isEmpty(); }

    // How long a status message stays; tests shorten it.
    static constexpr std::chrono::milliseconds statusMessageDuration{4000};
    void setStatusMessageDuration(std::chrono::milliseconds duration) { m_statusMessageDuration = duration; }

    // Written by the views: the toolbar, menus and settings (mode, inspector), the alert
    // (clears the error) and the trash notice (clears itself).
    void setViewMode(ViewMode mode);
    void setShowInspector(bool show);
    void setErrorMessage(const std::optional<QString> &message);
    void setTrashToast(const std::optional<TrashToast> &toast);

Q_SIGNALS:
    void rootsChanged();
    void filesChanged();
    void selectedCategoryChanged();
    void selectedToolChanged();
    void selectedRootIDChanged();
    void selectedFileIDChanged();
    void selectedFileIDsChanged();
    void isSelectionModeChanged();
    void searchTextChanged();
    void parsedQueryChanged();
    void chipsChanged();
    void viewModeChanged();
    void sortOptionChanged();
    void showInspectorChanged();
    void isIndexingChanged();
    void indexingCountChanged();
    void indexingMessageChanged();
    void statusMessageChanged();
    void showWelcomeChanged();
    void errorMessageChanged();
    void categoryCountsChanged();
    void totalByteSizeChanged();
    void categoryBytesChanged();
    void shelfPreviewsChanged();
    void recentPreviewsChanged();
    void recentDownloadsChanged();
    void downloadAppsChanged();
    void cleanupCardsChanged();
    void duplicateGroupsChanged();
    void isScanningDuplicatesChanged();
    void downloadSourcesChanged();
    void selectedSourceHostChanged();
    void trashingFileIDsChanged();
    void trashToastChanged();
    void lastTrashedChanged();
    void ocrBusyChanged();
    void ocrPreviewTextChanged();

    // Groups: the primary file, the selected set or selection mode; the category, tool, root
    // or download host; scanning state and progress; the dashboard's and tool pages' data.
    void selectionChanged();
    void navigationChanged();
    void indexingChanged();
    void dashboardDataChanged();

public:
    // Setters of the observed state, for the model's operations.
    void setRoots(const QList<std::shared_ptr<FolderRoot>> &value)
    {
        m_rootsRead.reset();
        // rootsChanged has the navigation report the roots (see the constructor).
        assign(m_navigationState.m_roots, value, &LibraryState::rootsChanged);
    }
    void setFiles(const Records &value)
    {
        if (m_results.m_files == value)
            return;
        Records replaced = std::exchange(m_results.m_files, value);
        Q_EMIT filesChanged();
        noteChanged(m_results, ResultsState::Change::files);
        letGo(std::move(replaced));
    }
    // Lets go of a list that was shown: freeing a long one record by record would hold up the
    // GUI thread, so it goes beside it.
    static void letGo(Records &&records)
    {
        if (records.size() >= releaseBesideFrom && records.isDetached())
            BackgroundRelease::release(std::move(records));
    }
    void setSelectedCategory(FileCategory value)
    {
        assign(m_navigationState.m_selectedCategory, value, &LibraryState::selectedCategoryChanged, navigationGroup, m_navigationState, NavigationState::Change::category);
    }
    void setSelectedTool(const std::optional<SidebarTool> &value)
    {
        assign(m_navigationState.m_selectedTool, value, &LibraryState::selectedToolChanged, navigationGroup, m_navigationState, NavigationState::Change::tool);
    }
    void setSelectedRootID(const std::optional<QUuid> &value)
    {
        assign(m_navigationState.m_selectedRootID, value, &LibraryState::selectedRootIDChanged, navigationGroup, m_navigationState, NavigationState::Change::root);
    }
    void setSelectedFileID(const std::optional<QUuid> &value)
    {
        assign(m_selectionState.m_selectedFileID, value, &LibraryState::selectedFileIDChanged, selectionGroup, m_selectionState,
               SelectionState::Change::primary);
    }
    void setSelectedFileIDs(const QSet<QUuid> &value)
    {
        assign(m_selectionState.m_selectedFileIDs, value, &LibraryState::selectedFileIDsChanged, selectionGroup, m_selectionState,
               SelectionState::Change::files);
    }
    void setIsSelectionMode(bool value)
    {
        assign(m_selectionState.m_isSelectionMode, value, &LibraryState::isSelectionModeChanged, selectionGroup, m_selectionState,
               SelectionState::Change::mode);
    }
    void setSearchText(const QString &value) { assign(m_results.m_searchText, value, &LibraryState::searchTextChanged, noGroup, m_results, ResultsState::Change::searchText); }
    void setParsedQuery(const ParsedQuery &value);
    void setChips(const QList<FilterChip> &value) { assign(m_results.m_chips, value, &LibraryState::chipsChanged, noGroup, m_results, ResultsState::Change::chips); }
    // The thumbnails were emptied: the results report it to the views that keep pictures.
    void noteThumbnailsCleared() { noteChanged(m_results, ResultsState::Change::thumbnails); }
    void setSortOption(SortOption value) { assign(m_results.m_sortOption, value, &LibraryState::sortOptionChanged, noGroup, m_results, ResultsState::Change::sortOption); }
    void setIsIndexing(bool value) { assign(m_indexing.m_isIndexing, value, &LibraryState::isIndexingChanged, indexingGroup, m_indexing, IndexingState::Change::isIndexing); }
    void setIndexingCount(qint64 value)
    {
        assign(m_indexing.m_indexingCount, value, &LibraryState::indexingCountChanged, indexingGroup, m_indexing, IndexingState::Change::count);
    }
    void setIndexingMessage(const std::optional<QString> &value)
    {
        assign(m_indexing.m_indexingMessage, value, &LibraryState::indexingMessageChanged, indexingGroup, m_indexing, IndexingState::Change::message);
    }
    // A notice of an action's outcome: it goes by itself after the status message duration, or
    // at once when the window moves to another page. Set again, it gets its full time again.
    void setStatusMessage(const std::optional<QString> &value);
    // A notice of work under way, which stays until the work or a page change takes it away.
    void setLastingStatusMessage(const QString &value);
    void setShowWelcome(bool value) { assign(m_showWelcome, value, &LibraryState::showWelcomeChanged); }
    void setCategoryCounts(const QMap<FileCategory, qint64> &value)
    {
        assign(m_dashboard.m_categoryCounts, value, &LibraryState::categoryCountsChanged, dashboardGroup, m_dashboard, DashboardState::Change::categoryCounts);
    }
    void setTotalByteSize(qint64 value)
    {
        assign(m_dashboard.m_totalByteSize, value, &LibraryState::totalByteSizeChanged, dashboardGroup, m_dashboard, DashboardState::Change::totalByteSize);
    }
    void setCategoryBytes(const QMap<FileCategory, qint64> &value)
    {
        assign(m_dashboard.m_categoryBytes, value, &LibraryState::categoryBytesChanged, dashboardGroup, m_dashboard, DashboardState::Change::categoryBytes);
    }
    void setShelfPreviews(const QMap<FileCategory, Records> &value)
    {
        assign(m_dashboard.m_shelfPreviews, value, &LibraryState::shelfPreviewsChanged, dashboardGroup, m_dashboard, DashboardState::Change::shelfPreviews);
    }
    void setRecentPreviews(const Records &value)
    {
        assign(m_dashboard.m_recentPreviews, value, &LibraryState::recentPreviewsChanged, dashboardGroup, m_dashboard, DashboardState::Change::recentPreviews);
    }
    void setRecentDownloads(const Records &value)
    {
        assign(m_dashboard.m_recentDownloads, value, &LibraryState::recentDownloadsChanged, dashboardGroup, m_dashboard, DashboardState::Change::recentDownloads);
    }
    void setDownloadApps(const QList<DownloadAgentGroup> &value)
    {
        assign(m_dashboard.m_downloadApps, value, &LibraryState::downloadAppsChanged, dashboardGroup, m_dashboard, DashboardState::Change::downloadApps);
    }
    void setCleanupCards(const QList<CleanupCard> &value)
    {
        // The cards replaced may list most of the library's files: they go beside the GUI thread.
        QList<CleanupCard> replaced = m_dashboard.m_cleanupCards;
        assign(m_dashboard.m_cleanupCards, value, &LibraryState::cleanupCardsChanged, dashboardGroup, m_dashboard, DashboardState::Change::cleanupCards);
        if (replaced.isDetached())
            BackgroundRelease::release(std::move(replaced));
    }
    void setDuplicateGroups(const QList<DuplicateGroup> &value)
    {
        assign(m_dashboard.m_duplicateGroups, value, &LibraryState::duplicateGroupsChanged, dashboardGroup, m_dashboard, DashboardState::Change::duplicateGroups);
    }
    void setIsScanningDuplicates(bool value)
    {
        assign(m_dashboard.m_isScanningDuplicates, value, &LibraryState::isScanningDuplicatesChanged, dashboardGroup, m_dashboard, DashboardState::Change::isScanningDuplicates);
    }
    void setDownloadSources(const QList<DownloadSourceGroup> &value)
    {
        assign(m_dashboard.m_downloadSources, value, &LibraryState::downloadSourcesChanged, dashboardGroup, m_dashboard, DashboardState::Change::downloadSources);
    }
    void setSelectedSourceHost(const std::optional<QString> &value)
    {
        assign(m_navigationState.m_selectedSourceHost, value, &LibraryState::selectedSourceHostChanged, navigationGroup, m_navigationState, NavigationState::Change::sourceHost);
    }
    void setTrashingFileIDs(const QSet<QUuid> &value)
    {
        assign(m_trash.m_trashingFileIDs, value, &LibraryState::trashingFileIDsChanged, noGroup, m_trash,
               TrashState::Change::trashing);
    }
    void setLastTrashed(const QList<TrashedFile> &value)
    {
        assign(m_lastTrashed, value, &LibraryState::lastTrashedChanged);
    }
    void setOcrBusy(bool value)
    {
        assign(m_selectionState.m_ocrBusy, value, &LibraryState::ocrBusyChanged, noGroup, m_selectionState,
               SelectionState::Change::ocrBusy);
    }
    void setOcrPreviewText(const std::optional<QString> &value)
    {
        assign(m_selectionState.m_ocrPreviewText, value, &LibraryState::ocrPreviewTextChanged, noGroup,
               m_selectionState, SelectionState::Change::ocrPreviewText);
    }

    // The roots' write count when the roots shown were read from the store; none once they
    // were set any other way.
    const std::optional<quint64> &rootsRead() const { return m_rootsRead; }
    void markRootsRead(quint64 version) { m_rootsRead = version; }
    void clearRootsRead() { m_rootsRead.reset(); }

    // Lists of at least this many records are freed beside the GUI thread.
    static constexpr qsizetype releaseBesideFrom = 1000;

    // Holds back the group signals until the outermost batch of an operation ends, so that each
    // group changes once per operation; the per-value signals still fire at once.
    class ChangeBatch
    {
    public:
        explicit ChangeBatch(LibraryState &model) : m_model(model) { ++m_model.m_batchDepth; }
        ~ChangeBatch()
        {
            if (--m_model.m_batchDepth == 0)
                m_model.flushGroups();
        }
        ChangeBatch(const ChangeBatch &) = delete;
        ChangeBatch &operator=(const ChangeBatch &) = delete;

    private:
        LibraryState &m_model;
    };

protected:
    enum Group : unsigned {
        noGroup = 0,
        selectionGroup = 1,
        navigationGroup = 2,
        indexingGroup = 4,
        dashboardGroup = 8
    };

    template <typename T>
    void assign(T &field, const T &value, void (LibraryState::*changed)(), Group group = noGroup)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
        if (group == noGroup)
            return;
        m_dirtyGroups |= group;
        if (m_batchDepth == 0)
            flushGroups();
    }
    // The same for a value that one of the state objects holds: the object reports `aspect` with
    // the other changes of the same operation.
    template <typename T, typename Part>
    void assign(T &field, const T &value, void (LibraryState::*changed)(), Group group, Part &part,
                typename Part::Change aspect)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
        m_dirtyGroups |= group;
        noteChanged(part, aspect);
    }
    template <typename Part>
    void noteChanged(Part &part, typename Part::Change aspect)
    {
        part.m_pending |= aspect;
        if (m_batchDepth == 0)
            flushGroups();
    }
    // Emits the group signals and the state objects' `changed` for what changed since the last
    // time.
    void flushGroups();
    template <typename Part>
    static void flushChanges(Part &part)
    {
        if (!part.m_pending)
            return;
        const auto what = std::exchange(part.m_pending, {});
        Q_EMIT part.changed(what);
    }

protected:
    // The state objects, and the rest of the stored state, in this order.
    ResultsState m_results;
    NavigationState m_navigationState;
    IndexingState m_indexing;
    DashboardState m_dashboard;
    SelectionState m_selectionState;
    TrashState m_trash;
    bool m_showInspector = true;
    std::optional<QString> m_statusMessage;
    bool m_showWelcome = false;
    std::optional<QString> m_errorMessage;
    QList<TrashedFile> m_lastTrashed;


private:
    const std::unique_ptr<Clock> m_ownClock; // when none was handed in
    Clock &m_clock;
    int m_batchDepth = 0;
    unsigned m_dirtyGroups = noGroup;
    // The status message's time-out, and whether the operation whose group signals are held back
    // set a status message (which then outlives the page change of that same operation).
    ClockTimer *m_statusTimer = nullptr;
    std::chrono::milliseconds m_statusMessageDuration = statusMessageDuration;
    bool m_statusSetInBatch = false;
    std::optional<quint64> m_rootsRead; // the roots' write count when m_roots was read
};
