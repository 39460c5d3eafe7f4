// The shelves' feeds over the real shelf controller, with the X11 parts, the folder events and
// the recipe runner played by fakes. Delays run on a ManualClock.
#include "shelf/feeds/ShelfFeeds.h"

#include "platform/core/Defaults.h"
#include "platform/core/Settings.h"
#include "platform/desktop/ShareSpool.h"
#include "platform/fs/Bookmark.h"
#include "shelf/feeds/ShelfInbox.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/recipes/ShelfRecipeError.h"
#include "shelf/windows/ShelfController.h"
#include "support/FakeFolderEventStream.h"
#include "support/LoggedEventStream.h"
#include "support/FakePointerMonitor.h"
#include "support/FakePrimarySelection.h"
#include "support/FakeSelectionWatcher.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/ShelfItemTexts.h"
#include "support/TempHome.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Shelf = ShelfController::Shelf;

namespace {

// Stands in for the recipe runner: notes the items of each run and ends it when the test says.
class FakeRunner
{
public:
    // The returned function notes its items before it first suspends, so a test can look at runs
    // straight after starting a recipe. It refers back to this object, which therefore has to
    // outlive the runs.
    ShelfFeeds::RecipeRun run()
    {
        return [this](ShelfRecipe, QList<ShelfItem> items) -> QCoro::Task<ShelfRecipeResult> {
            runs.append(items);
            // Shared because both the suspended coroutine and the pending list need it: finish()
            // takes it off the list while the coroutine is still waiting for its future.
            auto promise = std::make_shared<QPromise<ShelfRecipeResult>>();
            promise->start();
            m_pending.append(promise);
            const ShelfRecipeResult result = co_await promise->future();
            // The failure travels as an ordinary result and is turned into an exception here, so
            // the code awaiting the run sees a thrown recipe error just as from a runner that
            // fails.
            if (result.message == failWith)
                throw ShelfRecipeError(ShelfRecipeError::Kind::nothingToProcess);
            co_return result;
        };
    }
    // Ends the oldest run with this result.
    void finish(const ShelfRecipeResult &result)
    {
        // Needs a run that is still pending, as taking from an empty list is not allowed. With
        // several pending they end in the order they were started.
        auto promise = m_pending.takeFirst();
        promise->addResult(result);
        promise->finish();
        // The waiting coroutine resumes from the event loop, not inside finish(). The second pass
        // handles what the first one posted, so callers can check the shelf right after this
        // returns.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QList<QList<ShelfItem>> runs;
    // A run ended with this message fails instead.
    const QString failWith = QStringLiteral("fail");

private:
    QList<std::shared_ptr<QPromise<ShelfRecipeResult>>> m_pending;
};

class ShelfFeedsTest : public ::testing::Test
{
protected:
    ShelfFeedsTest()
    {
        ShelfEnvironment environment;
        environment.clock = &clock;
        ShelfController::Desktop desktop;
        desktop.pointer = &pointer;
        desktop.drags = &drags;
        shelves = std::make_unique<ShelfController>(home.path() + QStringLiteral("/Shelves"), std::nullopt,
                                                    environment, clock, &settings, desktop);
        // Logs the number of open shelves at every change, into the list that the inbox entry and
        // the event stream also use.
        QObject::connect(&shelves->library(), &ShelfLibrary::openChanged, [this] {
            log.append(QStringLiteral("open %1").arg(shelves->library().open().size()));
        });
    }
    // The feeds go while the controller, inbox, settings and runner they refer to are all still
    // whole.
    ~ShelfFeedsTest() override { feeds.reset(); }

    // The feeds as the composition root makes them.
    ShelfFeeds &makeFeeds()
    {
        // The inbox's entry points are replaced by a log line, and recipes go to the fake runner.
        // Nothing is active until the test calls start(), so settings can be prepared before that.
        ShelfFeeds::Sources sources;
        sources.installInbox = [this] { log.append(QStringLiteral("inbox entry points")); };
        sources.runRecipe = runner.run();
        feeds = std::make_unique<ShelfFeeds>(*shelves, inbox, settings, events, clock, std::move(sources));
        return *feeds;
    }

    QString makeFolder(const QString &name)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    // The newest shelf comes last, which the tests rely on when they take last() for the one just
    // made.
    QList<Shelf> open() const { return shelves->library().open(); }

    // The temporary home comes first because the settings file, the shelves' folder and the spool
    // all lie in it; being first, it is also the last to be removed. Below it, each member is
    // declared after those it is built from.
    TempHome home;
    ManualClock clock;
    Defaults defaults{home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf")};
    Settings settings{defaults};
    FakePointerMonitor pointer;
    FakeSelectionWatcher drags;
    std::unique_ptr<ShelfController> shelves;
    QStringList log;
    ShareSpool spool{home.runtimeDir() + QStringLiteral("/kavvo/pasteboards/app.kavvo.share")};
    FakePrimarySelection selection;
    ShelfInbox inbox{spool, selection};
    // Has to come after the log, which it is given by reference.
    LoggedEventStream events{log};
    FakeRunner runner;
    std::unique_ptr<ShelfFeeds> feeds;
};

} // namespace

TEST_F(ShelfFeedsTest, TheNewShelfFlagDecidesWhereABatchGoes)
{
    makeFeeds().start();
    const Shelf visible = shelves->newShelf();
    const struct
    {
        // The flag alone decides: "b" goes to a new shelf although one is on screen, and an empty
        // batch with the flag still makes an empty shelf. The visible shelf therefore holds just
        // "a" after all four rows.
        QList<ShelfItem> items;
        bool newShelf;
        int shelvesMade;
        QStringList onVisible; // what the visible shelf holds afterwards
    } cases[] = {
        {{ShelfItem::text(QStringLiteral("a"))}, false, 0, {QStringLiteral("a")}},
        {{ShelfItem::text(QStringLiteral("b"))}, true, 1, {QStringLiteral("a")}},
        {{}, true, 1, {QStringLiteral("a")}},
        {{}, false, 0, {QStringLiteral("a")}},
    };
    for (const auto &c : cases) {
        // Brought up again in every round, since a row that makes a new shelf puts that one in
        // front and the next row would go there.
        shelves->show(visible);
        // Shelves pile up from row to row, so the difference is compared rather than the total.
        const qsizetype before = open().size();
        inbox.send(c.items, c.newShelf);
        EXPECT_EQ(open().size() - before, c.shelvesMade) << texts(c.items).join(',').toStdString() << c.newShelf;
        EXPECT_EQ(texts(visible->items()), c.onVisible);
        if (c.shelvesMade) {
            EXPECT_EQ(texts(open().last()->items()), texts(c.items));
            EXPECT_EQ(shelves->frontID(), open().last()->id()) << "the new shelf shows in front";
        }
    }

    // With no shelf on screen, an empty batch for the target shelf still makes none.
    for (const Shelf &shelf : shelves->visibleShelves())
        shelves->hide(shelf);
    const qsizetype before = open().size();
    inbox.send({}, false);
    EXPECT_EQ(open().size(), before);
    EXPECT_TRUE(shelves->visibleShelves().isEmpty());
}

TEST_F(ShelfFeedsTest, ArrivalsLandOnTheirFolderShelfAndANewOneOnceItWasClosed)
{
    // Added through a separate store before the feeds exist, so they have to pick the folder up
    // from the shared settings.
    WatchedFolderStore(settings).add(makeFolder(QStringLiteral("Scans")));
    ShelfFeeds &feeds = makeFeeds();
    feeds.start();
    // A copy, so its id can still be used after the folder is removed from the list further down.
    const WatchedFolder folder = feeds.watchedFolders().folders().first();
    // These files are never created; receive() is called directly with their URLs, with no folder
    // event involved.
    const auto file = [this](const QString &name) { return QUrl::fromLocalFile(home.path() + "/Scans/" + name); };

    feeds.receive({}, folder.id);
    EXPECT_TRUE(open().isEmpty()) << "an empty batch does nothing";

    feeds.receive({file("a.pdf")}, folder.id);
    // Brings one new file and one already on the shelf. The shelf ends with a.pdf and b.pdf, in
    // order of first arrival.
    feeds.receive({file("b.pdf"), file("a.pdf")}, folder.id);
    ASSERT_EQ(open().size(), 1);
    // Holding on to this shelf keeps it alive after it is closed, so the later comparison with its
    // replacement can't be fooled by a reused address.
    const Shelf shelf = open().first();
    EXPECT_EQ(shelf->name(), QStringLiteral("Scans"));
    // The kind carries the folder's id, which ties the shelf to the folder apart from the name
    // shown. Below, d.pdf still lands on the open shelf after its folder has left the list.
    EXPECT_EQ(shelf->kind(), ShelfKind::watched(folder.id));
    EXPECT_EQ(texts(shelf->items()), (QStringList{"a.pdf", "b.pdf"})) << "a file already there is not added again";
    EXPECT_EQ(shelves->frontID(), shelf->id());

    shelves->close(shelf);
    feeds.receive({file("c.pdf")}, folder.id);
    ASSERT_EQ(open().size(), 1);
    EXPECT_NE(open().first(), shelf);
    EXPECT_EQ(open().first()->name(), QStringLiteral("Scans"));
    EXPECT_EQ(texts(open().first()->items()), QStringList{"c.pdf"});

    // A folder no longer listed: its open shelf when there is one, else a new "Arrivals".
    feeds.watchedFolders().remove(folder.id);
    feeds.receive({file("d.pdf")}, folder.id);
    EXPECT_EQ(open().size(), 1);
    EXPECT_EQ(texts(open().first()->items()), (QStringList{"c.pdf", "d.pdf"}));
    // An id that was never listed and has no shelf, so there is no folder name to use and the
    // fallback name applies.
    const QUuid gone = QUuid::createUuid();
    feeds.receive({file("e.pdf")}, gone);
    ASSERT_EQ(open().size(), 2);
    EXPECT_EQ(open().last()->name(), ShelfFeeds::arrivalsName);
    EXPECT_EQ(open().last()->kind(), ShelfKind::watched(gone));
}

TEST_F(ShelfFeedsTest, RefreshingWatchesTheFoldersThatResolveAndStopsWithNoneLeft)
{
    WatchedFolderStore store(settings);
    store.add(makeFolder(QStringLiteral("One")));
    store.add(makeFolder(QStringLiteral("Two")));
    store.add(makeFolder(QStringLiteral("Gone")));
    // Deleted after it was added: the store keeps the entry, but the path behind it no longer
    // resolves.
    QDir(home.path() + QStringLiteral("/Gone")).removeRecursively();
    ShelfFeeds &feeds = makeFeeds();
    feeds.start();
    const QString one = home.path() + QStringLiteral("/One");
    const QString two = home.path() + QStringLiteral("/Two");
    EXPECT_EQ(events.folders.size(), 2) << "the folder that no longer resolves is left out";
    EXPECT_EQ(feeds.watchedFolders().folders().size(), 3) << "and stays listed";
    // Watching a folder opens access to it, and the count tells how many such accesses are open.
    // It must be 1 while watched and back to 0 at the end.
    EXPECT_EQ(Bookmark::openAccessCount(one), 1);

    feeds.refreshWatchedFolders();
    // Would be 2 if the refresh opened a new access without ending the old one, and it would then
    // never get back to zero.
    EXPECT_EQ(Bookmark::openAccessCount(one), 1) << "each refresh ends the access it started before";

    // Loops over a copy, since each removal changes the list being walked.
    for (const WatchedFolder &folder : QList<WatchedFolder>(feeds.watchedFolders().folders()))
        feeds.watchedFolders().remove(folder.id);
    // Removing the folders changes the list; it is this refresh that the test relies on to stop
    // the watcher and end the accesses.
    feeds.refreshWatchedFolders();
    EXPECT_TRUE(events.folders.isEmpty()) << "the watcher stopped";
    EXPECT_EQ(Bookmark::openAccessCount(one), 0);
    EXPECT_EQ(Bookmark::openAccessCount(two), 0);
}

TEST_F(ShelfFeedsTest, ARecipeRunsOnTheGivenItemsElseTheSelectionInShelfOrderElseAll)
{
    ShelfFeeds &feeds = makeFeeds();
    feeds.start();
    const Shelf shelf = shelves->newShelf();
    QList<ShelfItem> items;
    for (const char *name : {"1", "2", "3", "4", "5"})
        items.append(ShelfItem::text(QString::fromLatin1(name)));
    shelf->add(items);
    const ShelfRecipe recipe{QUuid::createUuid(), QStringLiteral("Tidy"), QStringLiteral("wand.and.stars"), {}};

    const struct
    {
        // Selected and given are positions in items. The first row selects 4, 0 and 2 and expects
        // "1", "3", "5", so shelf order counts and not the order of selecting. The last row
        // selects two items but passes the fourth, and what is passed wins.
        QSet<int> selected;
        std::optional<QList<int>> given;
        QStringList processed;
    } cases[] = {
        {{4, 0, 2}, {}, {"1", "3", "5"}},
        {{}, {}, {"1", "2", "3", "4", "5"}},
        {{0, 1}, QList<int>{3}, {"4"}},
    };
    for (const auto &c : cases) {
        QSet<QUuid> selection;
        for (const int index : c.selected)
            selection.insert(items.at(index).id);
        shelf->setSelection(selection);
        std::optional<QList<ShelfItem>> only;
        if (c.given) {
            // Makes the optional hold a list. An unset optional means choose from the shelf,
            // whereas a list, even an empty one, is taken as it is.
            only.emplace();
            for (const int index : *c.given)
                only->append(items.at(index));
        }
        feeds.run(recipe, *shelf, only);
        // Read while the run is still pending: the recipe's name with an ellipsis is the progress
        // notice, later replaced by the result.
        EXPECT_EQ(shelf->notice(), QStringLiteral("Tidy…"));
        ASSERT_FALSE(runner.runs.isEmpty());
        // Takes the run off the list as well, so the check at the end that runs is empty proves
        // that neither of the last two calls started one.
        EXPECT_EQ(texts(runner.runs.takeLast()), c.processed);
        runner.finish({{}, QStringLiteral("done")});
    }

    // Nothing to run on: a given empty list, or an empty shelf.
    feeds.run(recipe, *shelf, QList<ShelfItem>{});
    EXPECT_EQ(shelf->notice(), ShelfFeeds::nothingOnShelfNotice);
    const Shelf empty = shelves->newShelf();
    feeds.run(recipe, *empty, std::nullopt);
    EXPECT_EQ(empty->notice(), ShelfFeeds::nothingOnShelfNotice);
    EXPECT_TRUE(runner.runs.isEmpty());
}

TEST_F(ShelfFeedsTest, ARunReportsItsFilesItsMessageOrItsFailureOnTheShelf)
{
    ShelfFeeds &feeds = makeFeeds();
    feeds.start();
    const Shelf shelf = shelves->newShelf();
    shelf->add({ShelfItem::text(QStringLiteral("x"))});
    // Kept to show at the end that neither a successful nor a failed run changes the shelf's
    // items.
    const ShelfItems before = shelf->items();
    const ShelfRecipe recipe{QUuid::createUuid(), QStringLiteral("Pack"), QStringLiteral("archivebox"), {}};

    // No files: only the message.
    feeds.run(recipe, *shelf, std::nullopt);
    runner.finish({{}, QStringLiteral("Copied")});
    EXPECT_EQ(shelf->notice(), QStringLiteral("Copied"));
    EXPECT_TRUE(shelf->results().isEmpty());
    // A message without files leaves nothing to collect, so the shelf must not enter the phase in
    // which it offers results.
    EXPECT_NE(shelf->phase(), ShelfStore::Phase::ready());

    // Files: the shelf offers them.
    feeds.run(recipe, *shelf, std::nullopt);
    // The path need not exist; the shelf is handed it as a local file URL and that is what gets
    // compared.
    runner.finish({{QStringLiteral("/tmp/out/x.txt")}, QStringLiteral("1 file ready")});
    EXPECT_EQ(shelf->results(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/out/x.txt"))});
    EXPECT_EQ(shelf->phase(), ShelfStore::Phase::ready());
    EXPECT_EQ(shelf->notice(), QStringLiteral("1 file ready"));

    // A failure is the shelf's error message; nothing else changes.
    feeds.run(recipe, *shelf, std::nullopt);
    runner.finish({{}, runner.failWith});
    // The recipe's name goes in front of the error's own text, so the user can tell which recipe
    // failed.
    EXPECT_EQ(shelf->errorMessage(),
              QStringLiteral("Pack: ") + ShelfRecipeError(ShelfRecipeError::Kind::nothingToProcess).message());
    EXPECT_EQ(shelf->items(), before);

    // A run whose shelf went meanwhile ends quietly, as does one whose feeds went.
    Shelf gone = shelves->newShelf();
    gone->add({ShelfItem::text(QStringLiteral("y"))});
    // Two runs are now pending, the discarded shelf's first. The two finish() calls at the end
    // therefore end that one and then the one on the surviving shelf.
    feeds.run(recipe, *gone, std::nullopt);
    feeds.run(recipe, *shelf, std::nullopt);
    shelves->discard(gone);
    // Watches the store without owning it. The test's own handle is dropped next, so if the
    // pointer is still set afterwards, something else, such as the pending run, is keeping the
    // shelf alive.
    QPointer<ShelfStore> goneStore(gone.get());
    gone.reset();
    // Time passes and the event loop turns once, so delayed work on the discarded shelf has its
    // chance to end before the check.
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(goneStore) << "nothing else holds the discarded shelf";
    // Spelled with this-> because the local reference of the same name hides the member. That
    // reference must not be used after this line.
    this->feeds.reset();
    clock.advance(1s);
    runner.finish({{}, QStringLiteral("late")});
    runner.finish({{}, QStringLiteral("late")});
    // The run on the surviving shelf still delivers its message although the feeds that started it
    // are gone.
    EXPECT_EQ(shelf->notice(), QStringLiteral("late"));
}
