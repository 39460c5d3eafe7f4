// The reload on its own, over a state and an in-memory store: overtaking, the slow sections an
// overtaken reload hands on, lists that stand while their data does, and the progress interval.

#include "app/ReloadScheduler.h"
#include "app/LibraryState.h"
#include "app/StoreJobs.h"
#include "domain/IndexBatch.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Executors.h"
#include "store/ModelContainer.h"
#include "support/EventLoopTurns.h"
#include "support/ManualClock.h"
#include "library/search/ParsedQuery.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>
#include <QScopedValueRollback>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Puts files into a catalogue through a batch upsert, asks a ReloadScheduler to reload, and reads
// back what it left in LibraryState. Most tests run on a fixture whose hooks count selection calls
// and hold every full-text search at a gate, so a test can stop a reload halfway and start
// something else. A spy on filesChanged tells a list that was shown again from one that merely
// stayed. The cleanup card tests lower the scheduler's static thresholds so that a few files take
// the path of a large library. The last test uses no catalogue and asks only when progress is due.
IndexedFile scannedFile(const QString &name, std::optional<QString> source = {}, int ageDays = 30)
{
    IndexedFile file;
    file.path = QStringLiteral("/lib/") + name;
    file.relativePath = name;
    file.displayName = name;
    file.pathExtension = QStringLiteral("txt");
    file.contentTypeIdentifier = QStringLiteral("public.data");
    file.category = FileCategory::documents;
    file.byteSize = 1000;
    file.createdAt = QDateTime::currentDateTimeUtc().addDays(-ageDays);
    file.modifiedAt = file.createdAt;
    file.downloadSource = std::move(source);
    return file;
}

// Tests call store() first, then set the query, category or order on the state, then await
// reloadResults(). A query with keywords waits at the gate until the test finishes it, while an
// empty query passes without it. That difference is what lets a newer reload end before an older
// one.
class ReloadSchedulerTest : public ::testing::Test
{
protected:
    ReloadSchedulerTest()
        : container(LibraryContainer::inMemory()), repository(*container),
          index(executors.serialQueue(QStringLiteral("full-text index")),
                indexDir.filePath(QStringLiteral("search.sqlite"))),
          state(&clock), jobs([this] {
              // The scheduler is made in the constructor body, after jobs, and destroyed before
              // it, so the pointer is null at both ends of the fixture's life.
              if (reloads)
                  reloads->overtake();
          })
    {
        gate.start();
        ReloadScheduler::Hooks hooks;
        hooks.pruneSelection = [this] { ++prunes; };
        hooks.clearSelection = [this] { ++clears; };
        hooks.fullTextHits = [this](QString keywords) -> QCoro::Task<QList<SearchIndexService::Hit>> {
            // The keywords are noted before the wait, so a non-empty `asked` tells a test that the
            // reload has got as far as its search and is held there.
            asked.append(keywords);
            // Each call takes its own future of the one promise. Once the gate has finished it
            // stays finished, and later searches go straight through.
            co_await QFuture<void>(gate.future());
            co_return QList<SearchIndexService::Hit>{};
        };
        reloads = std::make_unique<ReloadScheduler>(state, jobs, executors.cpu(), &index, hooks);
        reloads->attach(*container, repository);
        state.setSelectedCategory(FileCategory::all);
    }

    // The folder root is made on the first call and reused, so a second call writes to the same
    // root at the same generation. A path stored before is updated, not doubled: a.txt followed by
    // a.txt and b.txt lists two files.
    void store(const QList<IndexedFile> &files)
    {
        if (!root) {
            root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("lib"), QStringLiteral("/lib"));
            repository.insertRoot(root);
            repository.save();
        }
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        batch.files = files;
        batch.totalSeen = files.size();
        repository.upsert(batch);
    }

    // Sorted, so comparisons do not depend on the order shown. A change of order alone can't be
    // seen here and has to be observed through filesChanged.
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto &record : state.files())
            names.append(record->displayName());
        names.sort();
        return names;
    }

    // Declaration order matters: the repository is built on the container, the index on a queue of
    // the executors and a path in indexDir, and the scheduler on the state, jobs and index.
    // Destruction runs the other way round.
    QTemporaryDir indexDir;
    std::unique_ptr<ModelContainer> container;
    FileRepository repository;
    Executors executors;
    SearchIndexService index;
    ManualClock clock;
    LibraryState state;
    StoreJobs jobs;
    std::unique_ptr<ReloadScheduler> reloads;
    std::shared_ptr<FolderRoot> root;
    QPromise<void> gate; // holds every full-text search until it finishes
    QStringList asked;
    int prunes = 0;
    int clears = 0;
};

TEST_F(ReloadSchedulerTest, AnOvertakenReloadShowsNothingAndHandsOnItsSlowSections)
{
    store({scannedFile(QStringLiteral("alpha.txt"), QStringLiteral("example.com")),
           scannedFile(QStringLiteral("beta.txt"))});
    ParsedQuery alpha;
    alpha.keywords = {QStringLiteral("alpha")};
    state.setParsedQuery(alpha);
    QCoro::Task<> older = reloads->reloadResults(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !asked.isEmpty(); }, 5'000));
    EXPECT_EQ(asked, QStringList{QStringLiteral("alpha")});
    ASSERT_FALSE(older.isReady()) << "the older reload waits for its search";

    // The newer reload asks for no slow sections, yet reads them: the older one was to.
    state.setParsedQuery({});
    // The gate is still closed here, so this returns only because the empty query needs no search.
    QCoro::waitFor(reloads->reloadResults(false));
    EXPECT_EQ(shownNames(), (QStringList{"alpha.txt", "beta.txt"}));
    // Only alpha.txt was stored with a source, hence one entry, and it is read although this
    // reload passed false.
    ASSERT_EQ(state.downloadSources().size(), 1);
    EXPECT_EQ(state.downloadSources().first().host, QStringLiteral("example.com"));
    EXPECT_EQ(prunes, 1);

    // The older one's search ends: it stops there and shows nothing of it.
    QSignalSpy filesShown(&state, &LibraryState::filesChanged);
    // The spy was made after the newer list was shown, so any signal it counts from here would
    // come from the older reload.
    gate.finish();
    QCoro::waitFor(std::move(older));
    EXPECT_EQ(filesShown.size(), 0);
    EXPECT_EQ(prunes, 1);
}

TEST_F(ReloadSchedulerTest, AStoreJobOvertakesTheReloadUnderWayAndHoldsBackTheNext)
{
    store({scannedFile(QStringLiteral("alpha.txt")), scannedFile(QStringLiteral("beta.txt"))});
    ParsedQuery alpha;
    alpha.keywords = {QStringLiteral("alpha")};
    state.setParsedQuery(alpha);
    QCoro::Task<> underWay = reloads->reloadResults(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !asked.isEmpty(); }, 5'000));

    // Taken while the search is still held, so the reload is overtaken before it can reach its
    // list. The optional lets the test end the job midway with reset().
    std::optional<StoreJobs::Job> job(jobs);
    QSignalSpy filesShown(&state, &LibraryState::filesChanged);
    gate.finish();
    QCoro::waitFor(std::move(underWay));
    EXPECT_EQ(filesShown.size(), 0) << "a reload overtaken by a store job shows nothing";

    state.setParsedQuery({});
    QCoro::Task<> next = reloads->reloadResults(false);
    // The loop is run until nothing is due, so a task that is still unfinished is truly held back
    // and not just short of a turn. The gate is already open and the query empty, which leaves the
    // job as the reason.
    EXPECT_TRUE(runDueTurns());
    EXPECT_FALSE(next.isReady()) << "a reload waits for the store job to end";
    job.reset();
    QCoro::waitFor(std::move(next));
    EXPECT_EQ(shownNames(), (QStringList{"alpha.txt", "beta.txt"}));
}

TEST_F(ReloadSchedulerTest, AListStandsWhileItsDataAndCriteriaDo)
{
    store({scannedFile(QStringLiteral("a.txt"))});
    QCoro::waitFor(reloads->reloadResults(false));
    ASSERT_EQ(shownNames(), QStringList{"a.txt"});

    QSignalSpy filesShown(&state, &LibraryState::filesChanged);
    QCoro::waitFor(reloads->reloadResults(false));
    EXPECT_EQ(filesShown.size(), 0) << "nothing was written: the list stands";

    store({scannedFile(QStringLiteral("a.txt")), scannedFile(QStringLiteral("b.txt"), {}, 2)});
    QCoro::waitFor(reloads->reloadResults(false));
    EXPECT_EQ(shownNames(), (QStringList{"a.txt", "b.txt"}));

    // Nothing is stored between this and the previous reload, so the one signal expected comes
    // from the order alone.
    state.setSortOption(SortOption::nameAscending);
    filesShown.clear();
    QCoro::waitFor(reloads->reloadResults(false));
    EXPECT_EQ(filesShown.size(), 1) << "another order is another list";
    EXPECT_EQ(clears, 0);

    // The dashboard lists nothing and selects nothing.
    state.setSelectedCategory(FileCategory::home);
    QCoro::waitFor(reloads->reloadResults(true));
    EXPECT_TRUE(state.files().isEmpty());
    EXPECT_EQ(clears, 1);
}

TEST_F(ReloadSchedulerTest, CardsMadeAsideAreTheCatalogueCardsAndFollowAWriteWhileGathering)
{
    // Every library takes the road of a large one: gathered a slot a turn, made on a thread.
    const QScopedValueRollback aside(ReloadScheduler::cleanupCardsAsideFromFiles, qint64(1));
    // Both values are static and shared by the whole process; the rollbacks restore them even when
    // an ASSERT leaves the test early.
    const QScopedValueRollback slices(ReloadScheduler::cleanupSliceSlots, qsizetype(1));
    QList<IndexedFile> files;
    for (int i = 0; i < 50; ++i) {
        IndexedFile file = scannedFile(QStringLiteral("setup-%1.deb").arg(i), {}, 40);
        file.pathExtension = QStringLiteral("deb");
        // All fifty files are installers 40 days old, and the first two are also 200 MB, which
        // gives the two cards expected below.
        file.byteSize = i < 2 ? 200'000'000 : 1000;
        files.append(file);
    }
    store(files);
    const auto catalogueCards = [this] {
        return repository.cleanupCards({}, QDateTime::currentDateTimeUtc(), Calendar::current());
    };
    ASSERT_EQ(catalogueCards().size(), 2) << "old installers and large files";

    QCoro::waitFor(reloads->reloadResults(true));
    // The cards may arrive after the reload's task has ended, so they are polled for, against
    // cards worked out directly from the repository.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.cleanupCards() == catalogueCards(); }, 5'000));

    // A file in the first slots shrinks while a round gathers, and no reload follows: the round
    // gathers again from the start, or the large files card would keep it.
    files.append(scannedFile(QStringLiteral("notes.txt"))); // a write: the reload begins a round
    store(files);
    QCoro::waitFor(reloads->reloadResults(true));
    // At one slot a turn, 51 files take far more than three turns, so the round has begun but not
    // ended when the record changes.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    for (const auto &record : repository.allAvailableFiles()) {
        // The size is set on the record itself, without store() or a reload. Of the two large
        // files only setup-1.deb remains, so the card's count falls from 2 to 1, while setup-0.deb
        // still counts as an old installer. A round that kept its first reading would never equal
        // `expected`, and the wait would time out.
        if (record->displayName() == QLatin1String("setup-0.deb"))
            record->setByteSize(1000);
    }
    const QList<CleanupCard> expected = catalogueCards();
    ASSERT_EQ(expected.size(), 2);
    ASSERT_EQ(expected.last().id, CleanupCard::Kind::largeFiles);
    ASSERT_EQ(expected.last().count, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.cleanupCards() == expected; }, 5'000));
}

// Once the cards made aside are shown, the event loop comes to rest: letting go of the round's
// result starts nothing more.
TEST_F(ReloadSchedulerTest, CardsMadeAsideLeaveTheEventLoopAtRest)
{
    const QScopedValueRollback aside(ReloadScheduler::cleanupCardsAsideFromFiles, qint64(1));
    IndexedFile large = scannedFile(QStringLiteral("film.mov"));
    large.byteSize = 200'000'000;
    store({large, scannedFile(QStringLiteral("notes.txt"))});
    QCoro::waitFor(reloads->reloadResults(true));
    // The cards must be there first; a loop at rest before the round was done would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.cleanupCards().isEmpty(); }, 5'000));
    EXPECT_TRUE(runDueTurns(2'000)) << "an event that posts itself again and again keeps the loop busy";
}

// The manual clock is never advanced, so no interval can elapse between the four calls. The second
// gets false where the first got true, which shows that a positive answer itself starts the
// interval. The last batch gets true regardless and starts it anew, so the fourth call is refused.
TEST(ReloadSchedulerProgress, TheLastBatchAlwaysReloadsAndOthersOncePerInterval)
{
    ManualClock clock;
    LibraryState state(&clock);
    StoreJobs jobs({});
    Executors executors;
    ReloadScheduler reloads(state, jobs, executors.cpu(), nullptr, {});
    EXPECT_TRUE(reloads.progressReloadDue(false)) << "the first batch shows progress";
    EXPECT_FALSE(reloads.progressReloadDue(false));
    EXPECT_TRUE(reloads.progressReloadDue(true));
    EXPECT_FALSE(reloads.progressReloadDue(false)) << "the interval starts again at the last reload";
}

} // namespace
