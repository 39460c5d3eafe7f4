// The shelves and the clipboard history composed as the application composes them, with the X11
// parts, the folder events and the desktop played by fakes. Delays run on a ManualClock.
#include "clipboard/ClipboardFeature.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/engine/ClipboardStorage.h"
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/recorder/ClipboardRecorder.h"
#include "platform/core/Defaults.h"
#include "platform/core/Executors.h"
#include "platform/core/Settings.h"
#include "platform/desktop/ShareSpool.h"
#include "platform/x11/HotKeyRegistry.h"
#include "shelf/ShelfFeature.h"
#include "shelf/feeds/ShelfFeeds.h"
#include "shelf/feeds/ShelfInbox.h"
#include "shelf/model/ShelfKind.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/windows/ShelfController.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeFolderEventStream.h"
#include "support/FakeHotKeyGrabber.h"
#include "support/FakePointerMonitor.h"
#include "support/FakePrimarySelection.h"
#include "support/FakeSelectionReader.h"
#include "support/FakeSelectionWatcher.h"
#include "support/FakeSourceApps.h"
#include "support/FakeSystemClipboard.h"
#include "support/LogCapture.h"
#include "support/LoggedEventStream.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/ShelfItemTexts.h"
#include "support/TempHome.h"

#include "platform/core/ScriptProcess.h"
#include "shelf/model/ExportPreset.h"
#include "shelf/recipes/ShelfRecipe.h"
#include "shelf/recipes/ShelfRecipeStore.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <QDir>

#include <gtest/gtest.h>

using Shelf = ShelfController::Shelf;

namespace {

// Spelled out here rather than read from ClipboardController::hotKeyCombination, so a changed
// combination makes the expected grab text and the presses below fail.
const FakeHotKeyGrabber::Key metaAltV{9, 0x1800};

// Builds both features on one set of settings, clock, executors and fake clipboard, so that a
// change made through one is seen by the other. The fakes, callbacks and signal handlers append to
// one shared log, which lets a test compare the order of steps across features and not just their
// results. A test calls makeClipboard() first, then start(); the shelves already exist by then, so
// they can be filled before anything runs.
class ClipboardFeatureTest : public ::testing::Test
{
protected:
    ClipboardFeatureTest()
    {
        // The callbacks and the pointers passed here lead back into the fixture, which is why the
        // features must be gone before its other members are.
        shelves = ShelfFeature::create({.clock = clock,
                                        .executors = executors,
                                        .settings = settings,
                                        .desktop = desktopServices,
                                        .folderChooser = chooser,
                                        .clipboard = board,
                                        .shareSpool = spool,
                                        .primarySelection = selection,
                                        .folderEvents = &events,
                                        .pointer = &pointer,
                                        .drags = &drags,
                                        .installInbox = [this] { log.append(QStringLiteral("inbox entry points")); },
                                        .folder = home.path() + QStringLiteral("/Shelves"),
                                        .legacyFile = std::nullopt});
        // The number logged is the count of open shelves after the change, so "open 3" followed by
        // "open 2" tells that a shelf went away.
        QObject::connect(&shelves->controller().library(), &ShelfLibrary::openChanged, [this] {
            log.append(QStringLiteral("open %1").arg(shelves->controller().library().open().size()));
        });
    }
    ~ClipboardFeatureTest() override
    {
        // The clipboard was handed a pointer to the shelves' controller, so it has to go first.
        clipboard.reset();
        shelves.reset();
    }

    // The clipboard history as the composition root makes it, kept in `folder`.
    ClipboardFeature &makeClipboard(std::optional<QString> folder = QString())
    {
        // An empty folder selects the Clipboard folder in the temporary home. No folder at all is
        // passed on as it is and gives a history that is not saved.
        if (folder && folder->isEmpty())
            folder = home.path() + QStringLiteral("/Clipboard");
        // Replaces the fixture's clipboard feature; a reference returned by an earlier call
        // dangles afterwards.
        clipboard = ClipboardFeature::create(
            {.board = board,
             .clock = clock,
             .executors = executors,
             .settings = settings,
             .desktop = desktopServices,
             .hotKeys =
                 [this](GlobalHotKey::Handler handler) {
                     // Logged when the feature asks for its key, not when it is created, so the
                     // entry marks the moment of the grab. The same holds for the recorder below.
                     log.append(QStringLiteral("hot key"));
                     return GlobalHotKey::create(ClipboardController::hotKeyCombination.keyCode,
                                                 ClipboardController::hotKeyCombination.modifiers, std::move(handler),
                                                 registry, &grabber);
                 },
             .recorder =
                 [this](ClipboardHistory &history) {
                     // The recorder gets fakes for the selection changes, the reader and the
                     // source applications, so no X server is touched, while the history it writes
                     // to is the real one.
                     log.append(QStringLiteral("recorder"));
                     return std::make_unique<ClipboardRecorder>(history, changes, reader, apps, clock, textRecognition);
                 },
             .shelves = &shelves->controller(),
             .folder = folder});
        // Connected before start(), since starting may already make the controller. The handler
        // runs inside the signal, so a limit set here applies before a clipboard shelf's items are
        // moved in.
        QObject::connect(clipboard.get(), &ClipboardFeature::controllerMade, [this](ClipboardController &made) {
            log.append(QStringLiteral("clipboard controller"));
            if (historyLimit)
                made.history().setLimit(*historyLimit);
            // A run of changes with nothing else logged in between counts as one entry. Moving a
            // shelf of three items or of one therefore gives the same log, and the tests don't
            // depend on how many signals the history sends.
            QObject::connect(&made.history(), &ClipboardHistory::clipsChanged, [this] {
                if (log.isEmpty() || log.last() != QStringLiteral("history changed"))
                    log.append(QStringLiteral("history changed"));
            });
        });
        return *clipboard;
    }

    // Both features started, as the library window's start-up starts them.
    void start()
    {
        // The shelves come first: the expected log has the waiting batches delivered before the
        // clipboard feature touches the clipboard shelf.
        shelves->start();
        clipboard->start();
    }

    QString makeFolder(const QString &name)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    ShelfController &controller() { return shelves->controller(); }
    ShelfInbox &inbox() { return shelves->inbox(); }
    QList<Shelf> open() { return controller().library().open(); }
    // Asks without making: null before makeClipboard() and as long as the feature has not needed a
    // controller. Tests use it to check that nothing was made too early; clipboard->controller()
    // would make one.
    ClipboardController *clipboardController() const { return clipboard ? clipboard->controllerIfMade() : nullptr; }

    // Members are built in this order and destroyed in reverse. The home precedes the defaults and
    // the spool, whose paths lie in it, the log precedes the event stream that writes to it, and
    // the two features come last so that they go before everything they were given.
    TempHome home;
    ManualClock clock;
    Defaults defaults{home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf")};
    Settings settings{defaults};
    Executors executors;
    // Bound to a queue of the executors, so it must stay declared after them.
    WorkerPool &textRecognition = executors.serialQueue(QStringLiteral("clipboard text recognition"));
    FakeDesktopServices desktopServices;
    FakeFolderChooser chooser;
    FakePointerMonitor pointer;
    FakeSelectionWatcher drags;
    QStringList log;
    ShareSpool spool{home.runtimeDir() + QStringLiteral("/kavvo/pasteboards/app.kavvo.share")};
    FakePrimarySelection selection;
    FakeSystemClipboard board;
    FakeSelectionWatcher changes;
    FakeSelectionReader reader;
    FakeSourceApps apps;
    HotKeyRegistry registry;
    FakeHotKeyGrabber grabber{registry};
    LoggedEventStream events{log};
    // Read when a controller is made, so it must be set before that; without a value the history
    // keeps its own limit.
    std::optional<int> historyLimit;
    std::unique_ptr<ShelfFeature> shelves;
    std::unique_ptr<ClipboardFeature> clipboard;
};

} // namespace

// Checks the whole start sequence through the shared log, then the state it leaves behind.
TEST_F(ClipboardFeatureTest, StartWiresEverythingInOrderAndDeliversWhatWaitedOldestFirst)
{
    // Has to be on before the start: it is what makes the feature build its controller and move
    // the clipboard shelf at once.
    settings.setShelfCollectClipboard(true);
    const Shelf old =
        controller().library().newShelf(QStringLiteral("Clipboard"), std::nullopt, ShelfKind::clipboard());
    old->add({ShelfItem::text(QStringLiteral("copied"))});
    shelves->feeds().watchedFolders().add(makeFolder(QStringLiteral("Inbox")));
    // Sent before the start, so both batches wait. The flag decides where they land: false puts
    // the items on the target shelf, true on a new shelf of their own.
    inbox().send({ShelfItem::text(QStringLiteral("first"))}, false);
    inbox().send({ShelfItem::text(QStringLiteral("second"))}, true);
    ClipboardFeature &clipboard = makeClipboard();
    // Drops the entries from the set-up above, such as the opening of the clipboard shelf.
    log.clear();

    start();

    // The counts follow from the set-up: the clipboard shelf is 1, the first batch makes 2, the
    // second 3, and the clipboard shelf's removal brings it back to 2.
    const QStringList expected = {
        // The two waiting batches: onto a new target shelf, then onto a new shelf of their own.
        QStringLiteral("open 2"),
        QStringLiteral("open 3"),
        QStringLiteral("inbox entry points"),
        QStringLiteral("watch 1 folder(s)"),
        // Then the clipboard history: its key, and as recording is on, the clipboard shelf moves
        // into the history before recording starts.
        QStringLiteral("hot key"),
        QStringLiteral("clipboard controller"),
        QStringLiteral("history changed"),
        QStringLiteral("open 2"),
        QStringLiteral("recorder"),
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(inbox().pendingCount(), 0);
    ASSERT_EQ(open().size(), 2);
    // With the clipboard shelf gone, the shelves of the two batches move up to positions 0 and 1,
    // in the order they were sent.
    EXPECT_EQ(texts(open().at(0)->items()), QStringList{QStringLiteral("first")});
    EXPECT_EQ(texts(open().at(1)->items()), QStringList{QStringLiteral("second")});
    EXPECT_TRUE(clipboard.isCollecting());
    EXPECT_EQ(grabber.calls, QStringList{QStringLiteral("grabbed Meta+Alt+V")});

    // Meta+Alt+V toggles the panel.
    ASSERT_TRUE(grabber.press(metaAltV));
    ASSERT_TRUE(clipboardController()->panel());
    EXPECT_TRUE(clipboardController()->isVisible());

    // After start, batches go straight to the shelves.
    inbox().send({ShelfItem::text(QStringLiteral("third"))}, false);
    EXPECT_EQ(inbox().pendingCount(), 0);
}

// The counterpart of the test above: the setting is left off, so the start grabs the key but makes
// no controller.
TEST_F(ClipboardFeatureTest, WithRecordingOffTheHistoryIsNotReadAtStartAndAClipboardShelfStays)
{
    const Shelf old =
        controller().library().newShelf(QStringLiteral("Clipboard"), std::nullopt, ShelfKind::clipboard());
    old->add({ShelfItem::text(QStringLiteral("copied"))});
    ClipboardFeature &clipboard = makeClipboard();
    log.clear();
    start();
    // The absence of "clipboard controller" and "history changed" is the point here, as is that of
    // another "open" entry: the shelf was not touched.
    EXPECT_EQ(log, (QStringList{QStringLiteral("inbox entry points"), QStringLiteral("hot key")}));
    EXPECT_EQ(clipboardController(), nullptr);
    EXPECT_FALSE(clipboard.isCollecting());
    EXPECT_EQ(open(), QList<Shelf>{old});

    // The panel's first showing makes the controller.
    ASSERT_TRUE(grabber.press(metaAltV));
    ASSERT_NE(clipboardController(), nullptr);
    EXPECT_TRUE(clipboardController()->isVisible());
}

// Runs four starts on the same fixture, each with a fresh clipboard feature and a fresh clipboard
// shelf. The shelf may go only if its items are all in a history that is saved; otherwise it
// stays, and the log message gives the reason.
TEST_F(ClipboardFeatureTest, AClipboardShelfMovesIntoTheHistoryOnlyWhenNothingOfItIsLost)
{
    const struct
    {
        const char *what;
        QStringList items;
        // The history's limit for this case; none leaves the default.
        std::optional<int> limit;
        // Whether the history gets a folder or lives in memory.
        bool saved;
        bool discarded;
        // A piece of the one log message that the move must write.
        QString why;
    } cases[] = {
        {"every item kept", {"one", "two", "three"}, {}, true, true, "Moved 3 item(s)"},
        {"a blank text", {"one", "  ", "three"}, {}, true, false, "1 of its 3 item(s)"},
        {"over the limit", {"one", "two", "three"}, 2, true, false, "1 of its 3 item(s)"},
        {"a history in memory", {"one", "two"}, {}, false, false, "not saved"},
    };
    // What the case before left behind is cleared first: the feature, the open shelves and the
    // saved history. Clips left in the folder would be loaded again and spoil the comparison of
    // the recorded texts.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clipboard.reset();
        // open() returns a list of its own, so discarding shelves does not disturb the loop over
        // it.
        for (const Shelf &shelf : open())
            controller().discard(shelf);
        QDir(home.path() + QStringLiteral("/Clipboard")).removeRecursively();
        settings.setShelfCollectClipboard(true);
        historyLimit = c.limit;

        const Shelf old =
            controller().library().newShelf(QStringLiteral("Clipboard"), std::nullopt, ShelfKind::clipboard());
        QList<ShelfItem> items;
        // "two" carries a title, used below to check that titles move along with the texts.
        for (const QString &text : c.items)
            items.append(ShelfItem::text(
                text, text == QStringLiteral("two") ? std::optional(QStringLiteral("Two")) : std::nullopt));
        old->add(items);
        LogCapture messages("app.kavvo.Clipboard");
        // Here the empty folder means "use the default one", so a saved case passes a value and
        // the case in memory passes none.
        makeClipboard(c.saved ? std::optional(QString()) : std::nullopt);
        start();

        EXPECT_EQ(open().contains(old), !c.discarded);
        const QStringList said = messages.messages().filter(QStringLiteral("clipboard shelf"));
        // Exactly one message may speak of the clipboard shelf, so a move can't report both
        // success and a reason for staying.
        ASSERT_EQ(said.size(), 1) << messages.messages().join('\n').toStdString();
        EXPECT_TRUE(said.first().contains(c.why)) << said.first().toStdString();
        // The items went in in shelf order: the history lists the last one first.
        QStringList recorded;
        // Prepending turns the newest-first list back into shelf order.
        for (const Clip &clip : clipboardController()->history().clips())
            recorded.prepend(*clip.text);
        // Also checked where the shelf stays, because the items that could be kept are recorded
        // all the same. The blank text leaves "one" and "three"; a limit of 2 on three items gives
        // mid(1), that is "two" and "three".
        QStringList expected = c.items;
        expected.removeAll(QStringLiteral("  "));
        if (c.limit)
            expected = expected.mid(expected.size() - *c.limit);
        EXPECT_EQ(recorded, expected);
        if (c.discarded) {
            // Newest first, the three clips are "three", "two", "one", so "two" is at position 1.
            EXPECT_EQ(clipboardController()->history().clips().at(1).title, QStringLiteral("Two"));
        }
    }
}

// Separates the feature's own switch, which shows the panel, from a change of the setting, which
// starts or stops collecting without touching the panel.
TEST_F(ClipboardFeatureTest, TurningCollectingOnShowsThePanelAndOffLeavesItShown)
{
    ClipboardFeature &clipboard = makeClipboard();
    start();
    EXPECT_FALSE(clipboard.isCollecting());

    clipboard.setCollecting(true);
    EXPECT_TRUE(settings.shelfCollectClipboard());
    EXPECT_TRUE(clipboard.isCollecting());
    ASSERT_NE(clipboardController(), nullptr);
    EXPECT_TRUE(clipboardController()->isVisible());
    // The open count tells a panel that stayed shown from one that was shown again; it has to stay
    // at 1 through the rest of the test.
    EXPECT_EQ(clipboardController()->session().openCount(), 1);
    EXPECT_EQ(log.count(QStringLiteral("recorder")), 1);

    clipboard.setCollecting(false);
    EXPECT_FALSE(settings.shelfCollectClipboard());
    EXPECT_FALSE(clipboard.isCollecting());
    EXPECT_TRUE(clipboardController()->isVisible());
    EXPECT_EQ(clipboardController()->session().openCount(), 1);

    // Another writer of the setting (the history's own "Turn On") is followed as well; the
    // panel is that writer's to show.
    clipboardController()->hide();
    settings.setShelfCollectClipboard(true);
    EXPECT_TRUE(clipboard.isCollecting());
    EXPECT_EQ(clipboardController()->session().openCount(), 1);
}

// Starts the feature twice in a row: the second start must neither grab the key again nor replace
// the first grab.
TEST_F(ClipboardFeatureTest, MetaAltVIsRegisteredOnceAndToggles)
{
    ClipboardFeature &clipboard = makeClipboard();
    EXPECT_TRUE(grabber.calls.isEmpty()) << "nothing is registered before the start";
    clipboard.start();
    clipboard.start();
    EXPECT_TRUE(clipboard.hasHotKey());
    EXPECT_EQ(grabber.calls, QStringList{"grabbed " + FakeHotKeyGrabber::text(metaAltV)});

    ASSERT_TRUE(grabber.press(metaAltV));
    EXPECT_TRUE(clipboardController()->isVisible());
    ASSERT_TRUE(grabber.press(metaAltV));
    EXPECT_FALSE(clipboardController()->isVisible());
    // Two presses, one opening: the hiding press does not count.
    EXPECT_EQ(clipboardController()->session().openCount(), 1);
}

TEST_F(ClipboardFeatureTest, AKeyHeldElsewhereOrNoXServerLeavesNoHotKey)
{
    // Makes the grab fail as if another program held the key.
    grabber.taken.insert(metaAltV);
    ClipboardFeature &clipboard = makeClipboard();
    clipboard.start();
    EXPECT_FALSE(clipboard.hasHotKey());
    // controller() makes the controller on demand, so the panel can be shown without the key ever
    // having worked.
    clipboard.controller().get().show();
    EXPECT_TRUE(clipboardController()->isVisible()) << "the panel stays reachable";

    // Without an X server (offscreen here) there is neither a key nor a recorder.
    const auto without = ClipboardFeature::create({.board = board,
                                                   .clock = clock,
                                                   .executors = executors,
                                                   .settings = settings,
                                                   .desktop = desktopServices,
                                                   .folder = std::nullopt});
    without->start();
    EXPECT_FALSE(without->hasHotKey());
    EXPECT_FALSE(without->controller().get().startRecording());
}

namespace {

// Reads the folder through a storage of its own, so the result is what is on disk and not what a
// running history holds. Texts come in saved order, newest first; a clip without text gives "?",
// and a folder that can't be loaded gives an empty list.
QStringList savedTexts(const QString &folder)
{
    QStringList texts;
    if (const std::optional<ClipboardStorage::Snapshot> saved = ClipboardStorage(folder).load()) {
        for (const Clip &clip : saved->clips)
            texts.append(clip.text.value_or(QStringLiteral("?")));
    }
    return texts;
}

} // namespace

// At quit the history's last save waits for the save still being written, then writes the
// newest state; the deadline allows both here.
TEST_F(ClipboardFeatureTest, QuittingWhileTheHistoryIsBeingSavedWritesItsNewestStateWhole)
{
    ClipboardFeature &clipboard = makeClipboard();
    ClipboardHistory &history = clipboard.controller().get().history();
    // The history loads in the background; recording starts once that is done, so the saves below
    // hold just the two records.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.isLoading(); }, 10000));
    // A copied log: the history holding it is saved on its queue, which takes a while.
    const QString log = QStringLiteral("12:00:01 INFO done\n").repeated(int(ClipboardHistory::longTextLength / 4));
    history.record({ClipCandidate::fromText(log)});
    // Moves the manual clock past the save delay, which starts the first save without any real
    // waiting.
    clock.advance(ClipboardHistory::saveDelay);
    EXPECT_FALSE(history.hasPendingSave()) << "the save is under way";
    // Comes too late for the save already started, so it reaches the disk only if shutting down
    // writes once more.
    history.record({ClipCandidate::fromText(QStringLiteral("newest"))});

    QElapsedTimer quitting;
    quitting.start();
    clipboard.shutDown(QDeadlineTimer(Executors::quitBound));
    // Returning before the bound shows that both saves ended by themselves and were not cut off by
    // the deadline.
    EXPECT_LT(quitting.elapsed(), Executors::quitBound.count());
    EXPECT_EQ(savedTexts(home.path() + QStringLiteral("/Clipboard")), (QStringList{"newest", log}));
}

// A save that outlasts the quit's deadline does not hold the quit: shutDown() returns by the
// deadline, the save goes on unwaited, and the file is whole all along, first the older state,
// then the newer.
TEST_F(ClipboardFeatureTest, QuittingReturnsByItsDeadlineWhileASlowSaveGoesOnAndTheHistoryStaysWhole)
{
    const QString folder = home.path() + QStringLiteral("/Clipboard");
    ClipboardFeature &clipboard = makeClipboard();
    ClipboardHistory &history = clipboard.controller().get().history();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.isLoading(); }, 10000));
    // 65,536 lines of 19 characters, about 1.2 million in all, to make the save measurably slow.
    const QString log = QStringLiteral("12:00:01 INFO done\n").repeated(64 * 1024);
    history.record({ClipCandidate::fromText(log)});
    QElapsedTimer saving;
    saving.start();
    history.flush();
    // The time of one complete save on this machine sets the scale for the deadline below, so the
    // test does not rely on a fixed speed. A save of 200 ms, for example, gives a deadline of 20
    // ms and a limit of 100 ms for the quit.
    const qint64 wholeSave = saving.elapsed();
    // At 40 ms the deadline is already down to 4 ms; with less, ordinary timing noise would decide
    // the result.
    ASSERT_GE(wholeSave, 40) << "the save must be slow enough to outlast the deadline";

    history.record({ClipCandidate::fromText(QStringLiteral("late"))});
    QElapsedTimer quitting;
    quitting.start();
    clipboard.shutDown(QDeadlineTimer(wholeSave / 10));
    EXPECT_LT(quitting.elapsed(), wholeSave / 2) << "the quit did not wait for the save";
    // Read while the save may still be running. Both complete states are accepted, but an empty or
    // partial list is not.
    const QStringList atQuit = savedTexts(folder);
    EXPECT_TRUE(atQuit == QStringList{log} || atQuit == (QStringList{"late", log})) << "whole, old or new";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return savedTexts(folder) == QStringList{"late", log};
        },
        30000))
        << "the save left running ends with the newest state";
}

// Quits with three things in progress at once: a history with a fresh clip, an export of large
// pictures and a script that would run for more than a day. The quit must stay within its bound,
// and both stores must be readable afterwards.
TEST_F(ClipboardFeatureTest, QuittingWhileAnExportAndAScriptRunEndsWithinTheBoundAndLeavesTheStoresWhole)
{
    ClipboardFeature &clipboard = makeClipboard();
    start();
    clipboard.setCollecting(true);
    clipboard.controller().get().history().record({ClipCandidate::fromText(QStringLiteral("kept"))});

    // Photos of noise, each a long conversion to the web preset.
    QList<ShelfItem> photos;
    // Random pixels hardly compress, which keeps the conversion slow. Format_RGB32 stores a pixel
    // in 32 bits, so a row can be filled as quint32 values.
    QImage noise(2400, 1800, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = QRandomGenerator::global()->generate();
    }
    for (int i = 0; i < 6; ++i) {
        const QString path = home.path() + QStringLiteral("/photo%1.bmp").arg(i);
        ASSERT_TRUE(noise.save(path));
        photos.append(ShelfItem::file(path));
    }
    const Shelf shelf = controller().newShelf();
    shelf->add(photos);
    shelf->setPreset(ExportPreset::web());

    // A recipe whose script never ends.
    ASSERT_TRUE(QDir().mkpath(ShelfRecipeStore::scriptsFolder()));
    const QString script = ShelfRecipeStore::scriptsFolder() + QStringLiteral("/forever.sh");
    QFile body(script);
    ASSERT_TRUE(body.open(QIODevice::WriteOnly));
    // The shell writes its process number and then exec replaces it with sleep, so the number in
    // the file is that of the process that keeps running.
    body.write("#!/bin/sh\necho $$ > \"$HOME/script.pid\"\nexec sleep 100000\n");
    body.close();
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const Shelf scripted = controller().newShelf();
    scripted->add({ShelfItem::text(QStringLiteral("input"))});
    shelves->feeds().run({QUuid::createUuid(),
                          QStringLiteral("Forever"),
                          QStringLiteral("terminal"),
                          {ShelfRecipeStep::runScript(QStringLiteral("forever.sh"))}},
                         *scripted, std::nullopt);

    // The task is kept so that it can be awaited after the quit; the export refers to the shelf
    // and must not outlive it.
    QCoro::Task<> exporting = shelf->exportItems();
    const QString pidFile = home.path() + QStringLiteral("/script.pid");
    // The shell creates the file before echo fills it, so a size above zero is needed to know that
    // the script has got that far.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pidFile) && QFile(pidFile).size() > 0; }, 10000));
    ASSERT_EQ(shelf->phase().kind, ShelfStore::Phase::Kind::exporting) << "the export is under way as the app quits";

    // The quit, in the order the application's end runs it.
    QElapsedTimer quitting;
    quitting.start();
    // One deadline for all three calls: time used by the first is no longer there for the next, so
    // together they are held to a single bound.
    const QDeadlineTimer deadline(Executors::quitBound);
    clipboard.shutDown(deadline);
    shelves->shutDown(deadline);
    executors.shutDown(deadline);
    EXPECT_LT(quitting.elapsed(), 5000);
    ScriptProcess::allowStarts();
    // The export, whose steps were dropped or cut short, ends before what it uses goes.
    QCoro::waitFor(std::move(exporting));
    EXPECT_NE(shelf->phase().kind, ShelfStore::Phase::Kind::exporting);

    // What the stores wrote reads back whole.
    QFile index(home.path() + QStringLiteral("/Shelves/index.json"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QJsonDocument::fromJson(index.readAll()).isNull());
    // A second library on the same folder sees only what was written, so an equal count means that
    // the open shelves all reached the disk.
    ShelfLibrary again(home.path() + QStringLiteral("/Shelves"), std::nullopt);
    EXPECT_EQ(again.open().size(), controller().library().open().size());
    const std::optional<ClipboardStorage::Snapshot> history =
        ClipboardStorage(home.path() + QStringLiteral("/Clipboard")).load();
    ASSERT_TRUE(history);
    ASSERT_FALSE(history->clips.isEmpty());
    EXPECT_EQ(history->clips.first().text, QStringLiteral("kept"));
}
