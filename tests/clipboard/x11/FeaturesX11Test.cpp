// The shelves and the clipboard history composed as the application composes them, against a
// real X server with a window manager (openbox, started by the test), inotify and the real clock:
// xdotool plays the user, files are written into a real watched folder, and recipes run with the
// real runner.
#include "clipboard/ClipboardFeature.h"
#include "clipboard/engine/ClipboardStorage.h"
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/panel/ClipboardPanel.h"
#include "platform/core/Defaults.h"
#include "platform/core/Executors.h"
#include "platform/core/Settings.h"
#include "platform/core/SystemClock.h"
#include "platform/desktop/ShareSpool.h"
#include "platform/x11/X11Layers.h"
#include "shelf/ShelfFeature.h"
#include "shelf/export/ShelfExportService.h"
#include "shelf/feeds/ShelfFeeds.h"
#include "shelf/feeds/ShelfInbox.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/windows/ShelfController.h"
#include "shelf/windows/ShelfPanel.h"
#include "support/Artifacts.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeFolderChooser.h"
#include "support/FakePrimarySelection.h"
#include "support/FakeSystemClipboard.h"
#include "support/x11/OpenboxSession.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Shelf = ShelfController::Shelf;

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

class FeaturesX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        const OpenboxSession::Start started = m_windowManager.start();
        if (started == OpenboxSession::Start::notInstalled)
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_EQ(started, OpenboxSession::Start::running) << "openbox did not take the screen";

        features = std::make_unique<Features>(*this);
        feeds = &features->shelves->feeds();
        shelves = &features->shelves->controller();
    }

    void TearDown() override
    {
        // The export estimates of dropped pictures run on the I/O pool; they end before the
        // shelves they report to go.
        executors.io().waitForDone();
        features.reset();
        m_windowManager.stop();
    }

    // As the library window's start-up starts them.
    void start()
    {
        features->shelves->start();
        features->clipboard->start();
    }
    LazyClipboardController &clipboard() { return features->clipboard->controller(); }

    TempHome home;
    X11Layers x11;
    SystemClock clock;
    Defaults defaults{home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf")};
    Settings settings{defaults};
    Executors executors;
    FakeDesktopServices desktop;
    FakeFolderChooser chooser;
    FakeSystemClipboard board;
    ShareSpool spool{home.runtimeDir() + QStringLiteral("/kavvo/pasteboards/app.kavvo.share")};
    FakePrimarySelection selection;
    // The shelves and the clipboard history, made as the composition root makes them.
    struct Features
    {
        explicit Features(FeaturesX11Test &test)
            : shelves(ShelfFeature::create({.clock = test.clock,
                                            .executors = test.executors,
                                            .settings = test.settings,
                                            .desktop = test.desktop,
                                            .folderChooser = test.chooser,
                                            .clipboard = test.board,
                                            .shareSpool = test.spool,
                                            .primarySelection = test.selection,
                                            .x11 = &test.x11,
                                            // The launch's instance channel is not part of these tests.
                                            .installInbox = [] {}})),
              clipboard(ClipboardFeature::create({.board = test.board,
                                                  .clock = test.clock,
                                                  .executors = test.executors,
                                                  .settings = test.settings,
                                                  .desktop = test.desktop,
                                                  .x11 = &test.x11,
                                                  .shelves = &shelves->controller()}))
        { }
        std::unique_ptr<ShelfFeature> shelves;
        std::unique_ptr<ClipboardFeature> clipboard;
    };
    std::unique_ptr<Features> features;
    ShelfFeeds *feeds = nullptr;
    ShelfController *shelves = nullptr;

private:
    OpenboxSession m_windowManager;
};

} // namespace

TEST_F(FeaturesX11Test, MetaAltVOpensTheClipboardPanel)
{
    start();
    EXPECT_EQ(clipboard().ifMade(), nullptr) << "the history waits for its first use";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+v")}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return clipboard().ifMade() && clipboard().ifMade()->isVisible(); }, 5000));
    EXPECT_TRUE(QTest::qWaitForWindowActive(clipboard().ifMade()->panel(), 5000));
    saveArtifact(*clipboard().ifMade()->panel(), QStringLiteral("feeds-clipboard-panel"));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+v")}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !clipboard().ifMade()->panel()->isVisible(); }, 5000));
}

TEST_F(FeaturesX11Test, CopiesMadeFromLaunchOnAreRecordedWhileALargeSavedHistoryIsRead)
{
    if (QProcess::execute(QStringLiteral("xclip"), {QStringLiteral("-version")}) != 0)
        GTEST_SKIP() << "xclip is not installed";
    // A saved history with a copied log of 20 MB, which takes seconds to read, and a clip whose
    // content is copied again.
    const QString folder = home.dataHome() + QStringLiteral("/Kavvo/Clipboard");
    const QDateTime saved = QDateTime::currentDateTimeUtc().addSecs(-3600);
    Clip log;
    log.kind = ClipKind::text;
    QString lines;
    lines.reserve(20'100'000);
    for (int line = 0; lines.size() < 20'000'000; ++line)
        lines += QStringLiteral("12:%1:%2 [info] request %3 answered in %4 ms\n")
                     .arg(line / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(line % 60, 2, 10, QLatin1Char('0'))
                     .arg(line)
                     .arg(line % 997);
    log.text = lines;
    log.characterCount = int(log.text->size());
    log.copiedAt = saved;
    Clip again;
    again.kind = ClipKind::text;
    again.text = QStringLiteral("copy 4");
    again.title = QStringLiteral("Kept");
    again.copiedAt = saved.addSecs(-60);
    ClipboardStorage(folder).save({{log, again}, {}, {}, 500});
    // Recording was left on: written behind the features' back, so that the launch starts it.
    QSettings(home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf"), QSettings::IniFormat)
        .setValue(QStringLiteral("shelfCollectClipboard"), true);
    ASSERT_TRUE(settings.shelfCollectClipboard());

    // The user copies once a second from the moment the application starts; each copy's owner
    // serves it until the next copy takes the clipboard, the last one for a second more.
    QProcess copier;
    copier.start(QStringLiteral("bash"),
                 {QStringLiteral("-c"),
                  QStringLiteral("owners=(); for i in 1 2 3 4 5 6; do printf 'copy %s' $i | timeout 30 xclip -quiet "
                                 "-selection clipboard & owners+=($!); sleep 1; done; sleep 1; kill ${owners[@]} "
                                 "2>/dev/null; true")});
    ASSERT_TRUE(copier.waitForStarted(5000));
    QElapsedTimer launch;
    launch.start();
    start();
    const qint64 startedIn = launch.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&copier] { return copier.state() == QProcess::NotRunning; }, 20000));
    ClipboardController *controller = clipboard().ifMade();
    ASSERT_NE(controller, nullptr);
    ClipboardHistory &history = controller->history();
    const auto texts = [&history] {
        QStringList list;
        for (const Clip &clip : history.clips())
            list.append(clip.text->size() > 100 ? QStringLiteral("log") : *clip.text);
        return list;
    };
    const auto hasRecorded = [&] { return !history.isLoading() && texts().startsWith(QStringLiteral("copy 6")); };
    EXPECT_TRUE(QTest::qWaitFor(hasRecorded, 10000)) << texts().join(QLatin1String(", ")).toStdString();

    // Every copy is recorded (the first may have been on the clipboard as recording started),
    // newest first, the saved clips after them, and a content copied again is the saved clip.
    QStringList expected{QStringLiteral("copy 6"), QStringLiteral("copy 5"), QStringLiteral("copy 4"),
                         QStringLiteral("copy 3"), QStringLiteral("copy 2"), QStringLiteral("copy 1"),
                         QStringLiteral("log")};
    if (!texts().contains(QStringLiteral("copy 1")))
        expected.removeAll(QStringLiteral("copy 1"));
    EXPECT_EQ(texts(), expected) << texts().join(QLatin1String(", ")).toStdString() << "; started in " << startedIn
                                 << " ms";
    const auto renewed = std::find_if(history.clips().cbegin(), history.clips().cend(),
                                      [](const Clip &clip) { return clip.text == QStringLiteral("copy 4"); });
    ASSERT_NE(renewed, history.clips().cend());
    EXPECT_EQ(renewed->id, again.id);
    EXPECT_EQ(renewed->title, QStringLiteral("Kept"));

    // What is saved is the whole history.
    history.flush();
    const std::optional<ClipboardStorage::Snapshot> written = ClipboardStorage(folder).load();
    ASSERT_TRUE(written);
    ASSERT_EQ(written->clips.size(), expected.size());
    EXPECT_EQ(written->clips.last().id, log.id);
}

TEST_F(FeaturesX11Test, AFileFinishingInAWatchedFolderAppearsOnThatFolderShelf)
{
    const QString folder = home.path() + QStringLiteral("/Scans");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile(folder + QStringLiteral("/before.pdf")).open(QIODevice::WriteOnly);
    feeds->watchedFolders().add(folder);
    start();
    QTest::qWait(300);

    // Written in two parts, as a download or a scanner would.
    QFile file(folder + QStringLiteral("/page.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 first part");
    file.flush();
    QTest::qWait(400);
    file.write(" second part");
    file.close();

    const auto arrived = [this] {
        const QList<Shelf> open = shelves->library().open();
        return !open.isEmpty() && !open.first()->items().isEmpty();
    };
    ASSERT_TRUE(QTest::qWaitFor(arrived, 10000));
    const Shelf shelf = shelves->library().open().first();
    EXPECT_EQ(shelf->name(), QStringLiteral("Scans"));
    ASSERT_EQ(shelf->items().size(), 1) << "what was there before is not an arrival";
    EXPECT_EQ(shelf->items().first().content.url.fileName(), QStringLiteral("page.pdf"));
    ShelfPanel *panel = shelves->panel(shelf->id());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel, 5000));
    QTest::qWait(400);
    saveArtifact(*panel, QStringLiteral("feeds-arrival-shelf"));
}

TEST_F(FeaturesX11Test, ARecipeRunsOnTheItemsDroppedOnItsTile)
{
    start();
    QList<ShelfItem> dropped;
    for (const QString &name : {QStringLiteral("red"), QStringLiteral("blue")}) {
        QImage image(2400, 1800, QImage::Format_RGB32);
        image.fill(QColor(name));
        const QString path = home.path() + QLatin1Char('/') + name + QStringLiteral(".png");
        ASSERT_TRUE(image.save(path));
        dropped.append(ShelfItem::file(path));
    }
    const Shelf shelf = shelves->newShelf();
    shelf->add({ShelfItem::text(QStringLiteral("already there"))});
    // What a drop on a recipe tile does: the dropped items join the shelf, and the recipe runs on
    // exactly those, through what the shelf's views are given.
    shelf->add(dropped);
    ShelfRecipeActions *recipes = shelves->viewServices().recipes;
    ASSERT_EQ(recipes, feeds);
    const ShelfRecipe web = recipes->recipes().recipes().at(1);
    ASSERT_EQ(web.name, QStringLiteral("Web Images"));
    recipes->run(web, *shelf, dropped);
    EXPECT_EQ(shelf->notice(), QStringLiteral("Web Images…"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return shelf->phase() == ShelfStore::Phase::ready(); }, 20000))
        << shelf->errorMessage().value_or(QString()).toStdString();
    QStringList names;
    for (const QUrl &url : shelf->results())
        names.append(url.fileName());
    EXPECT_EQ(names, (QStringList{QStringLiteral("red-web.jpg"), QStringLiteral("blue-web.jpg")}));
    EXPECT_EQ(shelf->notice(), QStringLiteral("2 files ready"));
    EXPECT_EQ(QImage(shelf->results().first().toLocalFile()).width(), 1600);
}
