// The state objects the views observe (results, navigation, indexing, dashboard, selection, trash): each reports
// what changed in one signal per change, once per operation, and shares its lists with the model.

#include "LibraryViewModelFixture.h"

#include "app/LibraryState.h"
#include "library/search/ParsedQuery.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// What each state object reported, one entry per signal, as the changed aspects' bits.
class ChangeLog
{
public:
    // Connects to all six objects, and each handler stores the flags as an integer in that
    // object's own list. The handlers capture this, so the log must stay where it was created; its
    // QObject member already rules out copying.
    explicit ChangeLog(const LibraryState &state)
    {
        QObject::connect(&state.results(), &ResultsState::changed, &m_context,
                         [this](ResultsState::Changes what) { m_results.append(what.toInt()); });
        QObject::connect(&state.navigation(), &NavigationState::changed, &m_context,
                         [this](NavigationState::Changes what) { m_navigation.append(what.toInt()); });
        QObject::connect(&state.indexing(), &IndexingState::changed, &m_context,
                         [this](IndexingState::Changes what) { m_indexing.append(what.toInt()); });
        QObject::connect(&state.dashboard(), &DashboardState::changed, &m_context,
                         [this](DashboardState::Changes what) { m_dashboard.append(what.toInt()); });
        QObject::connect(&state.selection(), &SelectionState::changed, &m_context,
                         [this](SelectionState::Changes what) { m_selection.append(what.toInt()); });
        QObject::connect(&state.trash(), &TrashState::changed, &m_context,
                         [this](TrashState::Changes what) { m_trash.append(what.toInt()); });
    }

    // Every signal since the last call, as "object:bits", in object order; clears the log.
    QStringList take()
    {
        // Entries of one object keep the order in which they fired, but the order between objects
        // is lost: results come first even when they reported last.
        QStringList fired;
        const auto add = [&fired](const char *name, QList<int> &log) {
            // The exchange empties the list while the loop walks the old content, so the next call
            // starts from nothing.
            for (int bits : std::exchange(log, {}))
                fired.append(QStringLiteral("%1:%2").arg(QLatin1String(name)).arg(bits));
        };
        add("results", m_results);
        add("navigation", m_navigation);
        add("indexing", m_indexing);
        add("dashboard", m_dashboard);
        add("selection", m_selection);
        add("trash", m_trash);
        return fired;
    }

private:
    // Context of every connection: when the log is destroyed, the connections go with it. A state
    // that outlives its log therefore cannot call into a dead one.
    QObject m_context;
    QList<int> m_results;
    QList<int> m_navigation;
    QList<int> m_indexing;
    QList<int> m_dashboard;
    QList<int> m_selection;
    QList<int> m_trash;
};

// Builds the same text as ChangeLog::take, so the two can be compared directly. It accepts a
// single aspect or several joined with |: bits 1 and 4 for "results" would give "results:5".
template <typename Flag>
QString entry(const char *object, Flag flag)
{
    return QStringLiteral("%1:%2").arg(QLatin1String(object)).arg(static_cast<int>(flag));
}

// Each call makes a new object, and lists of records compare by pointer. Two records with the same
// name are therefore different values, and a test that needs the same value twice must keep the
// first one.
std::shared_ptr<FileRecord> record(const QString &name)
{
    FileRecord::Values values;
    values.normalizedPath = QStringLiteral("/home/me/") + name;
    values.displayName = name;
    return std::make_shared<FileRecord>(values);
}

class LibraryStateChangesTest : public ::testing::Test
{
protected:
    ManualClock clock;
    // Takes the clock's address, so the clock is declared first and outlives the state.
    LibraryState state{&clock};
};

// One setter of the model's state, and what the state objects must report for it.
struct SetterCase
{
    // The name is shown when a case fails. The setter receives the state as an argument, so that
    // it can be run twice on a state of its own, and the expected text is the one entry the first
    // run must log.
    const char *name;
    std::function<void(LibraryState &)> set;
    QString expected;
};

// Every value the state objects hold, each changed on its own.
TEST_F(LibraryStateChangesTest, EachValueReportsItsOwnAspectOnceOnItsOwnObject)
{
    // Kept outside the cases so that both runs of a setter pass the same record pointers. A record
    // made inside the lambda would be a new value the second time.
    const auto files = LibraryState::Records{record(QStringLiteral("a.txt"))};
    const auto root = std::make_shared<FolderRoot>(QUuid::createUuid());
    CleanupCard card;
    card.byteSize = 5;
    using R = ResultsState::Change;
    using N = NavigationState::Change;
    using I = IndexingState::Change;
    using D = DashboardState::Change;
    using S = SelectionState::Change;
    // Serves as a root's ID and as a file's ID, since these setters are only tested for noticing a
    // new value.
    const QUuid rootID = QUuid::createUuid();
    ParsedQuery query;
    // A fresh state already holds an empty query, so without a keyword the setter would have
    // nothing to report.
    query.keywords = QStringList{QStringLiteral("report")};
    const TrashToast toast(1, QStringLiteral("a.txt"), true);
    // Each value has to differ from what a fresh state holds, or the first run would log nothing.
    // Values built inside a lambda are built again on the second run, so that run also checks that
    // they are compared by content.
    const SetterCase cases[] = {
        {"files", [&](LibraryState &s) { s.setFiles(files); }, entry("results", R::files)},
        {"sort", [](LibraryState &s) { s.setSortOption(SortOption::nameAscending); }, entry("results", R::sortOption)},
        {"view mode", [](LibraryState &s) { s.setViewMode(ViewMode::list); }, entry("results", R::viewMode)},
        {"search text", [](LibraryState &s) { s.setSearchText(QStringLiteral("x")); }, entry("results", R::searchText)},
        {"parsed query", [&](LibraryState &s) { s.setParsedQuery(query); }, entry("results", R::parsedQuery)},
        {"chips", [](LibraryState &s) { s.setChips({FilterChip{QStringLiteral("zip"), FilterChip::Zip{}, QStringLiteral("ZIP")}}); }, entry("results", R::chips)},
        {"roots", [&](LibraryState &s) { s.setRoots({root}); }, entry("navigation", N::roots)},
        {"category", [](LibraryState &s) { s.setSelectedCategory(FileCategory::images); }, entry("navigation", N::category)},
        {"tool", [](LibraryState &s) { s.setSelectedTool(SidebarTool::duplicates); }, entry("navigation", N::tool)},
        {"root", [&](LibraryState &s) { s.setSelectedRootID(rootID); }, entry("navigation", N::root)},
        {"source host", [](LibraryState &s) { s.setSelectedSourceHost(QStringLiteral("example.org")); },
         entry("navigation", N::sourceHost)},
        {"indexing", [](LibraryState &s) { s.setIsIndexing(true); }, entry("indexing", I::isIndexing)},
        {"indexing count", [](LibraryState &s) { s.setIndexingCount(12); }, entry("indexing", I::count)},
        {"indexing message", [](LibraryState &s) { s.setIndexingMessage(QStringLiteral("Scanning")); },
         entry("indexing", I::message)},
        {"category counts", [](LibraryState &s) { s.setCategoryCounts({{FileCategory::all, 3}}); },
         entry("dashboard", D::categoryCounts)},
        {"total size", [](LibraryState &s) { s.setTotalByteSize(9); }, entry("dashboard", D::totalByteSize)},
        {"category sizes", [](LibraryState &s) { s.setCategoryBytes({{FileCategory::all, 9}}); },
         entry("dashboard", D::categoryBytes)},
        {"shelf previews", [&](LibraryState &s) { s.setShelfPreviews({{FileCategory::documents, files}}); },
         entry("dashboard", D::shelfPreviews)},
        {"recent previews", [&](LibraryState &s) { s.setRecentPreviews(files); }, entry("dashboard", D::recentPreviews)},
        {"recent downloads", [&](LibraryState &s) { s.setRecentDownloads(files); },
         entry("dashboard", D::recentDownloads)},
        {"download apps", [](LibraryState &s) { s.setDownloadApps({DownloadAgentGroup{QStringLiteral("Firefox"), {}, {}}}); },
         entry("dashboard", D::downloadApps)},
        {"clean-up cards", [&](LibraryState &s) { s.setCleanupCards({card}); }, entry("dashboard", D::cleanupCards)},
        {"duplicates", [](LibraryState &s) { s.setDuplicateGroups({DuplicateGroup{}}); },
         entry("dashboard", D::duplicateGroups)},
        {"scanning duplicates", [](LibraryState &s) { s.setIsScanningDuplicates(true); },
         entry("dashboard", D::isScanningDuplicates)},
        {"download sources", [](LibraryState &s) { s.setDownloadSources({DownloadSourceGroup{}}); },
         entry("dashboard", D::downloadSources)},
        {"primary file", [&](LibraryState &s) { s.setSelectedFileID(rootID); }, entry("selection", S::primary)},
        {"selected files", [&](LibraryState &s) { s.setSelectedFileIDs({rootID}); }, entry("selection", S::files)},
        {"selection mode", [](LibraryState &s) { s.setIsSelectionMode(true); }, entry("selection", S::mode)},
        {"recognising", [](LibraryState &s) { s.setOcrBusy(true); }, entry("selection", S::ocrBusy)},
        {"recognised text", [](LibraryState &s) { s.setOcrPreviewText(QStringLiteral("Invoice")); },
         entry("selection", S::ocrPreviewText)},
        {"trashing files", [&](LibraryState &s) { s.setTrashingFileIDs({rootID}); },
         entry("trash", TrashState::Change::trashing)},
        {"trash notice", [&](LibraryState &s) { s.setTrashToast(toast); }, entry("trash", TrashState::Change::toast)},
    };
    for (const SetterCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for every case: values set by earlier cases cannot hide a change or add one.
        // The log is declared after the state and so is destroyed before it.
        LibraryState fresh(&clock);
        ChangeLog log(fresh);
        c.set(fresh);
        // Comparing the whole list checks three things at once: the right aspect was reported, it
        // was reported once, and the other objects stayed silent.
        EXPECT_EQ(log.take(), QStringList{c.expected});
        // The same value again is no change.
        c.set(fresh);
        EXPECT_EQ(log.take(), QStringList());
    }
}

TEST_F(LibraryStateChangesTest, AnOperationReportsEachObjectOnceWithEverythingItChanged)
{
    ChangeLog log(state);
    {
        // The batch reports when it is destroyed, so the braces around it mark where the operation
        // ends.
        LibraryState::ChangeBatch batch(state);
        state.setSelectedCategory(FileCategory::documents);
        state.setSelectedTool(SidebarTool::cleanup);
        // The category is set a second time, with the tool in between. The navigation must still
        // report it as one bit in one signal, not once per call.
        state.setSelectedCategory(FileCategory::images);
        state.setFiles({record(QStringLiteral("a.txt"))});
        state.setSortOption(SortOption::nameAscending);
        state.setIndexingCount(4);
        // The same ID goes into the set of selected files and becomes the primary file, which
        // gives the selection two aspects to join in one signal.
        const QUuid picked = QUuid::createUuid();
        state.setSelectedFileIDs({picked});
        state.setSelectedFileID(picked);
        // Nothing is reported while the operation runs.
        EXPECT_EQ(log.take(), QStringList());
    }
    using R = ResultsState::Change;
    using N = NavigationState::Change;
    // Seven different values on four objects come out as four entries. The dashboard and the trash
    // were not touched and must not appear.
    EXPECT_EQ(log.take(),
              (QStringList{entry("results", R::files | R::sortOption), entry("navigation", N::category | N::tool),
                           entry("indexing", IndexingState::Change::count),
                           entry("selection", SelectionState::Change::files | SelectionState::Change::primary)}));

    // An inner batch reports nothing of its own: the outer one ends the operation.
    {
        LibraryState::ChangeBatch outer(state);
        {
            LibraryState::ChangeBatch inner(state);
            state.setIsIndexing(true);
        }
        // The inner batch has ended here, but the outer one is still open, so the change made
        // inside the inner one has to wait.
        EXPECT_EQ(log.take(), QStringList());
        state.setIndexingMessage(QStringLiteral("Scanning"));
    }
    // The change from the inner batch and the one made after it arrive together, as two bits of
    // one entry.
    EXPECT_EQ(log.take(), QStringList{entry("indexing", IndexingState::Change::isIndexing | IndexingState::Change::message)});
}

TEST_F(LibraryStateChangesTest, AChangeMadeWhileAChangeIsReportedIsReportedOnItsOwn)
{
    // Connected before the handler below, so the log has noted the navigation signal by the time
    // the handler changes the sort.
    ChangeLog log(state);
    // A view that answers the new category by sorting by name.
    QObject::connect(&state.navigation(), &NavigationState::changed, &state, [this](NavigationState::Changes what) {
        // Checks for the category so that other navigation changes leave the sort alone. The sort
        // belongs to the results, so setting it does not call this handler again.
        if (what.testFlag(NavigationState::Change::category))
            state.setSortOption(SortOption::nameAscending);
    });
    {
        // The navigation reports as the batch closes, so the handler sets the sort while that
        // report is still under way. The change must be neither lost nor merged into the signal
        // being sent.
        LibraryState::ChangeBatch batch(state);
        state.setSelectedCategory(FileCategory::images);
    }
    EXPECT_EQ(state.sortOption(), SortOption::nameAscending);
    // The results stand first because take lists by object. In time, the navigation reported
    // before them.
    EXPECT_EQ(log.take(), (QStringList{entry("results", ResultsState::Change::sortOption),
                                       entry("navigation", NavigationState::Change::category)}));
}

// Roots the store changed in place are announced with the roots' own signal alone: the
// navigation reports them as well, once per operation, and a new list of roots once too.
TEST_F(LibraryStateChangesTest, RootsChangedInPlaceAreReportedByTheNavigation)
{
    const auto root = std::make_shared<FolderRoot>(QUuid::createUuid());
    // Set before the log exists, so the report of this first list is not counted.
    state.setRoots({root});
    ChangeLog log(state);
    const QString roots = entry("navigation", NavigationState::Change::roots);

    // Emitted from outside, in place of a store that altered the roots. The list itself stays the
    // same, so no setter would notice a change.
    Q_EMIT state.rootsChanged();
    EXPECT_EQ(log.take(), QStringList{roots});
    {
        // Two announcements and a new tool within one operation: the roots' bit is set once and
        // shares the signal with the tool's bit.
        LibraryState::ChangeBatch batch(state);
        Q_EMIT state.rootsChanged();
        Q_EMIT state.rootsChanged();
        state.setSelectedTool(SidebarTool::duplicates);
    }
    EXPECT_EQ(log.take(), QStringList{entry("navigation", NavigationState::Change::roots | NavigationState::Change::tool)});
    // An empty list differs from the one holding the root, so this is a real change. It must give
    // one entry, not one for the new value and another for the roots' signal.
    state.setRoots({});
    EXPECT_EQ(log.take(), QStringList{roots});
}

// Emptied thumbnails change no value: the results report them for the views that keep pictures.
TEST_F(LibraryStateChangesTest, EmptiedThumbnailsAreReportedByTheResults)
{
    ChangeLog log(state);
    // Outside a batch, so the report is expected by the time the call returns.
    state.noteThumbnailsCleared();
    EXPECT_EQ(log.take(), QStringList{entry("results", ResultsState::Change::thumbnails)});
}

TEST_F(LibraryStateChangesTest, TheStateObjectsShowTheModelsValuesAndShareItsLists)
{
    // Held by the test as well, so the state's lists can be checked for sharing their data with
    // this one.
    const LibraryState::Records files{record(QStringLiteral("a.txt")), record(QStringLiteral("b.txt"))};
    state.setFiles(files);
    state.setRecentPreviews(files);
    state.setSelectedCategory(FileCategory::images);
    state.setIndexingMessage(QStringLiteral("Scanning"));

    EXPECT_EQ(state.results().files(), files);
    // Equal content would also hold for a deep copy. This checks that the lists use the same
    // memory, so that handing a long list to the views copies no elements.
    EXPECT_TRUE(state.results().files().isSharedWith(files));
    EXPECT_TRUE(state.dashboard().recentPreviews().isSharedWith(files));
    // Compares addresses: the model and its results object must return a reference to one and the
    // same list, not two lists that have to be kept in step.
    EXPECT_EQ(&state.results().files(), &state.files());
    EXPECT_EQ(state.navigation().selectedCategory(), FileCategory::images);
    EXPECT_EQ(state.indexing().indexingMessage(), QStringLiteral("Scanning"));
    // Never set in this test, so it shows the starting value.
    EXPECT_TRUE(state.results().parsedQuery().isEmpty());
}

// The view model's operations go through the same objects: a page change is one navigation
// signal however many of its values it changes.
TEST_F(LibraryViewModelTest, APageChangeIsOneNavigationChange)
{
    // The log accepts the view model as a LibraryState, so its operations are watched through the
    // same six objects.
    ChangeLog log(*model);
    model->selectTool(SidebarTool::cleanup);
    const QStringList fired = log.take();
    // Only the navigation's entries are counted, because selecting a tool may make other objects
    // report too. On failure the whole log is printed.
    EXPECT_EQ(fired.filter(QStringLiteral("navigation:")).size(), 1) << fired.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(model->navigation().selectedTool(), SidebarTool::cleanup);
}

} // namespace
