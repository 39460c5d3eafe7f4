// The shelves' feeds over the real shelf and clipboard controllers, with the X11 parts, the
// folder events and the recipe runner played by fakes. Delays run on a ManualClock.
#include "shelf/feeds/ShelfFeeds.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/recorder/ClipboardRecorder.h"
#include "platform/core/Defaults.h"
#include "platform/core/Settings.h"
#include "platform/desktop/ShareSpool.h"
#include "platform/fs/Bookmark.h"
#include "platform/x11/HotKeyRegistry.h"
#include "shelf/feeds/LazyClipboardController.h"
#include "shelf/feeds/ShelfInbox.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/recipes/ShelfRecipeError.h"
#include "shelf/windows/ShelfController.h"
#include "support/FakeFolderEventStream.h"
#include "support/FakeHotKeyGrabber.h"
#include "support/FakePointerMonitor.h"
#include "support/FakePrimarySelection.h"
#include "support/FakeSelectionReader.h"
#include "support/FakeSelectionWatcher.h"
#include "support/FakeSourceApps.h"
#include "support/FakeSystemClipboard.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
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

const FakeHotKeyGrabber::Key metaAltV{9, 0x1800};

// A folder event stream that notes in the log when watching starts.
class LoggedEventStream : public FakeFolderEventStream
{
public:
    explicit LoggedEventStream(QStringList &log) : m_log(log) { }
    bool start(const QStringList &watched, Handler handler) override
    {
        m_log.append(QStringLiteral("watch %1 folder(s)").arg(watched.size()));
        return FakeFolderEventStream::start(watched, std::move(handler));
    }

private:
    QStringList &m_log;
};

// Stands in for the recipe runner: notes the items of each run and ends it when the test says.
class FakeRunner
{
public:
    ShelfFeeds::RecipeRun run()
    {
        return [this](ShelfRecipe, QList<ShelfItem> items) -> QCoro::Task<ShelfRecipeResult> {
            runs.append(items);
            auto promise = std::make_shared<QPromise<ShelfRecipeResult>>();
            promise->start();
            m_pending.append(promise);
            const ShelfRecipeResult result = co_await promise->future();
            if (result.message == failWith)
                throw ShelfRecipeError(ShelfRecipeError::Kind::nothingToProcess);
            co_return result;
        };
    }
    // Ends the oldest run with this result.
    void finish(const ShelfRecipeResult &result)
    {
        auto promise = m_pending.takeFirst();
        promise->addResult(result);
        promise->finish();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QList<QList<ShelfItem>> runs;
    // A run ended with this message fails instead.
    const QString failWith = QStringLiteral("fail");

private:
    QList<std::shared_ptr<QPromise<ShelfRecipeResult>>> m_pending;
};

QStringList texts(const QList<ShelfItem> &items)
{
    QStringList list;
    for (const ShelfItem &item : items)
        list.append(item.content.kind == ShelfItem::Content::Kind::text ? item.content.text
                                                                         : item.content.url.fileName());
    return list;
}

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
        shelves = std::make_unique<ShelfController>(home.path() + QStringLiteral("/Shelves"), std::nullopt, environment,
                                                    clock, &settings, desktop);
        QObject::connect(&shelves->library(), &ShelfLibrary::openChanged, [this] {
            log.append(QStringLiteral("open %1").arg(shelves->library().open().size()));
        });
    }
    ~ShelfFeedsTest() override
    {
        feeds.reset();
        clipboard.reset();
    }

    // The feeds as the composition root makes them, with the clipboard history in `folder`.
    ShelfFeeds &makeFeeds(std::optional<QString> folder = QString())
    {
        if (folder && folder->isEmpty())
            folder = home.path() + QStringLiteral("/Clipboard");
        clipboard = std::make_unique<LazyClipboardController>([this, folder] {
            log.append(QStringLiteral("clipboard controller"));
            ClipboardController::Desktop desktop;
            desktop.recorder = [this](ClipboardHistory &history) {
                log.append(QStringLiteral("recorder"));
                return std::make_unique<ClipboardRecorder>(history, changes, reader, apps, clock);
            };
            auto made = std::make_unique<ClipboardController>(folder, board, clock, desktop);
            if (historyLimit)
                made->history().setLimit(*historyLimit);
            QObject::connect(&made->history(), &ClipboardHistory::clipsChanged, [this] {
                if (log.isEmpty() || log.last() != QStringLiteral("history changed"))
                    log.append(QStringLiteral("history changed"));
            });
            return made;
        });
        ShelfFeeds::Sources sources;
        sources.inbox = &inbox;
        sources.installInbox = [this] { log.append(QStringLiteral("inbox entry points")); };
        sources.clipboard = clipboard.get();
        sources.clipboardHotKey = [this](GlobalHotKey::Handler handler) {
            log.append(QStringLiteral("hot key"));
            return GlobalHotKey::create(ClipboardController::hotKeyCombination.keyCode,
                                        ClipboardController::hotKeyCombination.modifiers, std::move(handler), registry,
                                        &grabber);
        };
        sources.runRecipe = runner.run();
        feeds = std::make_unique<ShelfFeeds>(*shelves, settings, events, clock, std::move(sources));
        return *feeds;
    }

    QString makeFolder(const QString &name)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    QList<Shelf> open() const { return shelves->library().open(); }
    ClipboardController *clipboardController() const { return clipboard ? clipboard->ifMade() : nullptr; }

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
    FakeSystemClipboard board;
    FakeSelectionWatcher changes;
    FakeSelectionReader reader;
    FakeSourceApps apps;
    HotKeyRegistry registry;
    FakeHotKeyGrabber grabber{registry};
    LoggedEventStream events{log};
    FakeRunner runner;
    std::optional<int> historyLimit;
    std::unique_ptr<LazyClipboardController> clipboard;
    std::unique_ptr<ShelfFeeds> feeds;
};

} // namespace

TEST_F(ShelfFeedsTest, StartWiresEverythingInOrderAndDeliversWhatWaitedOldestFirst)
{
    settings.setShelfCollectClipboard(true);
    const Shelf old = shelves->library().newShelf(QStringLiteral("Clipboard"), std::nullopt, ShelfKind::clipboard());
    old->add({ShelfItem::text(QStringLiteral("copied"))});
    WatchedFolderStore(settings).add(makeFolder(QStringLiteral("Inbox")));
    inbox.send({ShelfItem::text(QStringLiteral("first"))}, false);
    inbox.send({ShelfItem::text(QStringLiteral("second"))}, true);
    ShelfFeeds &feeds = makeFeeds();
    log.clear();

    feeds.start();

    const QStringList expected = {
        // The two waiting batches: onto a new target shelf, then onto a new shelf of their own.
        QStringLiteral("open 2"),
        QStringLiteral("open 3"),
        QStringLiteral("inbox entry points"),
        QStringLiteral("hot key"),
        // Recording is on: the clipboard shelf moves into the history, then recording starts.
        QStringLiteral("clipboard controller"),
        QStringLiteral("history changed"),
        QStringLiteral("open 2"),
        QStringLiteral("recorder"),
        QStringLiteral("watch 1 folder(s)"),
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(inbox.pendingCount(), 0);
    ASSERT_EQ(open().size(), 2);
    EXPECT_EQ(texts(open().at(0)->items()), QStringList{QStringLiteral("first")});
    EXPECT_EQ(texts(open().at(1)->items()), QStringList{QStringLiteral("second")});
    EXPECT_TRUE(feeds.isCollectingClipboard());
    EXPECT_EQ(grabber.calls, QStringList{QStringLiteral("grabbed Meta+Alt+V")});

    // Meta+Alt+V toggles the panel.
    ASSERT_TRUE(grabber.press(metaAltV));
    ASSERT_TRUE(clipboardController()->panel());
    EXPECT_TRUE(clipboardController()->isVisible());

    // After start, batches go straight to the shelves.
    inbox.send({ShelfItem::text(QStringLiteral("third"))}, false);
    EXPECT_EQ(inbox.pendingCount(), 0);
}

TEST_F(ShelfFeedsTest, WithRecordingOffTheHistoryIsNotReadAtStartAndAClipboardShelfStays)
{
    const Shelf old = shelves->library().newShelf(QStringLiteral("Clipboard"), std::nullopt, ShelfKind::clipboard());
    old->add({ShelfItem::text(QStringLiteral("copied"))});
    ShelfFeeds &feeds = makeFeeds();
    log.clear();
    feeds.start();
    EXPECT_EQ(log, (QStringList{QStringLiteral("inbox entry points"), QStringLiteral("hot key")}));
    EXPECT_EQ(clipboardController(), nullptr);
    EXPECT_FALSE(feeds.isCollectingClipboard());
    EXPECT_EQ(open(), QList<Shelf>{old});

    // The panel's first showing makes the controller.
    ASSERT_TRUE(grabber.press(metaAltV));
    ASSERT_NE(clipboardController(), nullptr);
    EXPECT_TRUE(clipboardController()->isVisible());
}

TEST_F(ShelfFeedsTest, TheNewShelfFlagDecidesWhereABatchGoes)
{
    makeFeeds().start();
    const Shelf visible = shelves->newShelf();
    const struct
    {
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
        shelves->show(visible);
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

TEST_F(ShelfFeedsTest, AClipboardShelfMovesIntoTheHistoryOnlyWhenNothingOfItIsLost)
{
    const struct
    {
        const char *what;
        QStringList items;
        std::optional<int> limit;
        bool saved;
        bool discarded;
        QString why;
    } cases[] = {
        {"every item kept", {"one", "two", "three"}, {}, true, true, "Moved 3 item(s)"},
        {"a blank text", {"one", "  ", "three"}, {}, true, false, "1 of its 3 item(s)"},
        {"over the limit", {"one", "two", "three"}, 2, true, false, "1 of its 3 item(s)"},
        {"a history in memory", {"one", "two"}, {}, false, false, "not saved"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        feeds.reset();
        clipboard.reset();
        for (const Shelf &shelf : open())
            shelves->discard(shelf);
        QDir(home.path() + QStringLiteral("/Clipboard")).removeRecursively();
        settings.setShelfCollectClipboard(true);
        historyLimit = c.limit;

        const Shelf old = shelves->library().newShelf(QStringLiteral("Clipboard"), std::nullopt, ShelfKind::clipboard());
        QList<ShelfItem> items;
        for (const QString &text : c.items)
            items.append(ShelfItem::text(text, text == QStringLiteral("two") ? std::optional(QStringLiteral("Two"))
                                                                             : std::nullopt));
        old->add(items);
        LogCapture messages("app.kavvo.Clipboard");
        makeFeeds(c.saved ? std::optional(QString()) : std::nullopt).start();

        EXPECT_EQ(open().contains(old), !c.discarded);
        const QStringList said = messages.messages().filter(QStringLiteral("clipboard shelf"));
        ASSERT_EQ(said.size(), 1) << messages.messages().join('\n').toStdString();
        EXPECT_TRUE(said.first().contains(c.why)) << said.first().toStdString();
        // The items went in in shelf order: the history lists the last one first.
        QStringList recorded;
        for (const Clip &clip : clipboardController()->history().clips())
            recorded.prepend(*clip.text);
        QStringList expected = c.items;
        expected.removeAll(QStringLiteral("  "));
        if (c.limit)
            expected = expected.mid(expected.size() - *c.limit);
        EXPECT_EQ(recorded, expected);
        if (c.discarded) {
            EXPECT_EQ(clipboardController()->history().clips().at(1).title, QStringLiteral("Two"));
        }
    }
}

TEST_F(ShelfFeedsTest, TurningCollectingOnShowsThePanelAndOffLeavesItShown)
{
    ShelfFeeds &feeds = makeFeeds();
    feeds.start();
    EXPECT_FALSE(feeds.isCollectingClipboard());

    feeds.setClipboardCollecting(true);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("shelfCollectClipboard"), false));
    EXPECT_TRUE(feeds.isCollectingClipboard());
    ASSERT_NE(clipboardController(), nullptr);
    EXPECT_TRUE(clipboardController()->isVisible());
    EXPECT_EQ(clipboardController()->session().openCount(), 1);
    EXPECT_EQ(log.count(QStringLiteral("recorder")), 1);

    feeds.setClipboardCollecting(false);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("shelfCollectClipboard"), true));
    EXPECT_FALSE(feeds.isCollectingClipboard());
    EXPECT_TRUE(clipboardController()->isVisible());
    EXPECT_EQ(clipboardController()->session().openCount(), 1);

    // Another writer of the setting (the history's own "Turn On") is followed as well; the
    // panel is that writer's to show.
    clipboardController()->hide();
    settings.setShelfCollectClipboard(true);
    EXPECT_TRUE(feeds.isCollectingClipboard());
    EXPECT_EQ(clipboardController()->session().openCount(), 1);
}

TEST_F(ShelfFeedsTest, ArrivalsLandOnTheirFolderShelfAndANewOneOnceItWasClosed)
{
    WatchedFolderStore(settings).add(makeFolder(QStringLiteral("Scans")));
    ShelfFeeds &feeds = makeFeeds();
    feeds.start();
    const WatchedFolder folder = feeds.watchedFolders().folders().first();
    const auto file = [this](const QString &name) { return QUrl::fromLocalFile(home.path() + "/Scans/" + name); };

    feeds.receive({}, folder.id);
    EXPECT_TRUE(open().isEmpty()) << "an empty batch does nothing";

    feeds.receive({file("a.pdf")}, folder.id);
    feeds.receive({file("b.pdf"), file("a.pdf")}, folder.id);
    ASSERT_EQ(open().size(), 1);
    const Shelf shelf = open().first();
    EXPECT_EQ(shelf->name(), QStringLiteral("Scans"));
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
    QDir(home.path() + QStringLiteral("/Gone")).removeRecursively();
    ShelfFeeds &feeds = makeFeeds();
    feeds.start();
    const QString one = home.path() + QStringLiteral("/One");
    const QString two = home.path() + QStringLiteral("/Two");
    EXPECT_EQ(events.folders.size(), 2) << "the folder that no longer resolves is left out";
    EXPECT_EQ(feeds.watchedFolders().folders().size(), 3) << "and stays listed";
    EXPECT_EQ(Bookmark::openAccessCount(one), 1);

    feeds.refreshWatchedFolders();
    EXPECT_EQ(Bookmark::openAccessCount(one), 1) << "each refresh ends the access it started before";

    for (const WatchedFolder &folder : QList<WatchedFolder>(feeds.watchedFolders().folders()))
        feeds.watchedFolders().remove(folder.id);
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
            only.emplace();
            for (const int index : *c.given)
                only->append(items.at(index));
        }
        feeds.run(recipe, *shelf, only);
        EXPECT_EQ(shelf->notice(), QStringLiteral("Tidy…"));
        ASSERT_FALSE(runner.runs.isEmpty());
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
    const QList<ShelfItem> before = shelf->items();
    const ShelfRecipe recipe{QUuid::createUuid(), QStringLiteral("Pack"), QStringLiteral("archivebox"), {}};

    // No files: only the message.
    feeds.run(recipe, *shelf, std::nullopt);
    runner.finish({{}, QStringLiteral("Copied")});
    EXPECT_EQ(shelf->notice(), QStringLiteral("Copied"));
    EXPECT_TRUE(shelf->results().isEmpty());
    EXPECT_NE(shelf->phase(), ShelfStore::Phase::ready());

    // Files: the shelf offers them.
    feeds.run(recipe, *shelf, std::nullopt);
    runner.finish({{QStringLiteral("/tmp/out/x.txt")}, QStringLiteral("1 file ready")});
    EXPECT_EQ(shelf->results(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/out/x.txt"))});
    EXPECT_EQ(shelf->phase(), ShelfStore::Phase::ready());
    EXPECT_EQ(shelf->notice(), QStringLiteral("1 file ready"));

    // A failure is the shelf's error message; nothing else changes.
    feeds.run(recipe, *shelf, std::nullopt);
    runner.finish({{}, runner.failWith});
    EXPECT_EQ(shelf->errorMessage(),
              QStringLiteral("Pack: ") + ShelfRecipeError(ShelfRecipeError::Kind::nothingToProcess).message());
    EXPECT_EQ(shelf->items(), before);

    // A run whose shelf went meanwhile ends quietly, as does one whose feeds went.
    Shelf gone = shelves->newShelf();
    gone->add({ShelfItem::text(QStringLiteral("y"))});
    feeds.run(recipe, *gone, std::nullopt);
    feeds.run(recipe, *shelf, std::nullopt);
    shelves->discard(gone);
    QPointer<ShelfStore> goneStore(gone.get());
    gone.reset();
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(goneStore) << "nothing else holds the discarded shelf";
    this->feeds.reset();
    clock.advance(1s);
    runner.finish({{}, QStringLiteral("late")});
    runner.finish({{}, QStringLiteral("late")});
    EXPECT_EQ(shelf->notice(), QStringLiteral("late"));
}
