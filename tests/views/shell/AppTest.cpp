/*
 * Drives an App on an in-memory library through its commands, menus and widgets, and checks which
 * windows exist and what reaches the parts around it. Fakes and recorders take the place of the
 * folder chooser, the clipboard, window activation, the system entry points, the inbox and the
 * shelves. They are declared before the App that uses them, so they outlive it. The library window
 * is made by the reopen command and its start-up work ends later, so tests usually build an App
 * and then go through the fixture's reopen(), which waits for the startedUp signal. Folder
 * choices, scans and previews also finish later and are polled with a time limit.
 */
#include <gtest/gtest.h>

#include "app/LibraryViewModel.h"
#include "app/ShelfControl.h"
#include "platform/core/Paths.h"
#include "platform/desktop/ShelfInboxControl.h"
#include "platform/desktop/WindowPlacement.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeWindowActivation.h"
#include "views/preview/PreviewWindow.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SettingsWindow.h"
#include "views/shell/App.h"
#include "views/shell/LibraryMenus.h"
#include "views/shell/LibrarySplitView.h"
#include "views/shell/LibraryWindow.h"
#include "views/shell/RootView.h"
#include "views/shell/ShelfEntryPoints.h"
#include "views/shell/WelcomeView.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Counts the calls, so a test can tell start-up work that repeats with each new window from the
// installation, which must happen once.
class CountingEntryPoints : public ShelfEntryPoints
{
public:
    void installSystemEntryPoints() override { ++installs; }
    int installs = 0;
};

// The shelves, recording which command reached them.
class RecordingShelves : public ShelfControl
{
public:
    void addFiles(const QStringList &paths) override { calls.append(QStringLiteral("add ") + paths.join(u',')); }
    void toggleShelves() override { calls.append(QStringLiteral("toggle")); }
    void newShelf() override { calls.append(QStringLiteral("new")); }
    void addClipboard() override { calls.append(QStringLiteral("clipboard")); }
    QStringList calls;
};

// Records what is handed over. Whether a selection can be read is set by the test, and it starts
// as unreadable, so a "service" command fails until the test changes it.
class RecordingInbox : public ShelfInboxControl
{
public:
    void receive(const QList<QUrl> &urls) override { received.append(urls); }
    void handleGetURL(const QString &text) override { urlTexts.append(text); }
    bool addSelection() override
    {
        // Counted before the answer is given, so failed reads are included.
        ++selectionReads;
        return selectionReadable;
    }
    QList<QUrl> received;
    QStringList urlTexts;
    int selectionReads = 0;
    bool selectionReadable = false;
};

class AppTest : public ::testing::Test
{
protected:
    // The shelf entry of the environment is left alone here. A test that needs shelves must set it
    // before it makes the App.
    void SetUp() override
    {
        environment.folderChooser = &chooser;
        environment.clipboard = &clipboard;
    }

    // An issue passed in only adds the message of a store that could not be opened. The library is
    // in memory either way, so nothing is written to the user's data. The activation fake is put
    // in before the App is handed out, so the first reopen already goes through it.
    std::unique_ptr<App> makeApp(std::optional<QString> startupIssue = std::nullopt)
    {
        LibraryContainer store{LibraryContainer::inMemory(), std::move(startupIssue)};
        auto app = std::make_unique<App>(std::move(store), environment, entryPoints, noInbox);
        app->setWindowActivation(&windowManager);
        return app;
    }

    // Opens (or raises) the library window and waits for its start-up task.
    static void reopen(App &app)
    {
        // The spy has to exist before the call, or a signal sent during reopen() would be missed.
        // The wait is skipped if the signal has already come, since it would then sit out two
        // seconds waiting for another one.
        QSignalSpy started(&app, &App::startedUp);
        app.reopen();
        if (started.isEmpty())
            started.wait(2000);
    }

    FakeFolderChooser chooser;
    FakeTextClipboard clipboard;
    LibraryEnvironment environment;
    CountingEntryPoints entryPoints;
    RecordingInbox noInbox;
    FakeWindowActivation windowManager;
};

TEST_F(AppTest, FirstLaunchOpensTheLibraryWindowOnTheWelcomeScreen)
{
    auto app = makeApp();
    // Building the App alone opens nothing, so a process that only takes in files can stay without
    // a window.
    EXPECT_EQ(app->libraryWindow(), nullptr);
    reopen(*app);
    LibraryWindow *window = app->libraryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The default size, made smaller where the screen has no room for it (the offscreen screen
    // is smaller than 1280 × 820; its height was cut before the frame was known).
    const QRect room = window->screen()->availableGeometry().marginsRemoved(WindowPlacement::frameMargins(*window));
    // With a default width of 1280 and room for 790, exactly 790 is expected. The height is
    // checked only as an upper limit.
    EXPECT_EQ(window->width(), std::min(LibraryWindow::defaultSize.width(), room.width()));
    EXPECT_LE(window->height(), std::min(LibraryWindow::defaultSize.height(), room.height()));
    EXPECT_TRUE(app->library().showWelcome());
    EXPECT_TRUE(window->rootView()->welcome()->isVisible());
    EXPECT_EQ(window->rootView()->alert(), nullptr);
    EXPECT_EQ(entryPoints.installs, 1);
    // A new window is activated as it maps; it names the app and carries its icon.
    EXPECT_TRUE(windowManager.requests.isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kavvo")) << window->windowTitle().toStdString();
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_FALSE(window->windowIcon().pixmap(64, 64).isNull());
}

TEST_F(AppTest, AnUnopenableStoreShowsTheWarningAndOkClearsIt)
{
    auto app = makeApp(LibraryContainer::startupWarning());
    reopen(*app);
    RootView *root = app->libraryWindow()->rootView();
    ASSERT_NE(root->alert(), nullptr);
    EXPECT_EQ(root->alert()->informativeText(),
              QStringLiteral("Kavvo couldn’t open its local library and is running without saved data. Your "
                             "original files have not been changed. Free disk space or repair the app’s data "
                             "folder before relying on this session."));
    // The click must clear both the message and the alert directly, as no events are processed
    // before the next two checks.
    root->alert()->buttons().front()->click();
    EXPECT_EQ(app->library().errorMessage(), std::nullopt);
    EXPECT_EQ(root->alert(), nullptr);
    // The window stays usable on the in-memory store.
    EXPECT_TRUE(root->welcome()->isVisible());
}

TEST_F(AppTest, ClosingTheWindowKeepsTheProcessAndReopenRunsStartUpAgain)
{
    auto app = makeApp(LibraryContainer::startupWarning());
    reopen(*app);
    // Cleared first, so that the warning found after the second reopen can only come from the new
    // start-up and not from the first one.
    app->library().setErrorMessage(std::nullopt);

    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    app->libraryWindow()->close();
    // The App drops its window some time after close() returns, so the test waits for the pointer
    // to become null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->libraryWindow() == nullptr; }, 2000));
    // Gives a quit that was posted when the last window closed the chance to run before the spy is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(quitting.isEmpty());

    reopen(*app);
    ASSERT_NE(app->libraryWindow(), nullptr);
    EXPECT_TRUE(app->libraryWindow()->isVisible());
    // The warning comes again with the new window; the entry points stay installed once.
    EXPECT_EQ(app->library().errorMessage(), LibraryContainer::startupWarning());
    EXPECT_NE(app->libraryWindow()->rootView()->alert(), nullptr);
    EXPECT_EQ(entryPoints.installs, 1);
    EXPECT_TRUE(app->library().showWelcome());
}

TEST_F(AppTest, ReopeningWithAWindowOpenRaisesItWithoutStartingUpAgain)
{
    auto app = makeApp();
    reopen(*app);
    LibraryWindow *first = app->libraryWindow();
    // Made after the first start-up, so it counts only what the second reopen causes. The window
    // is then hidden but not closed: it still exists, and reopening must show that same object
    // again.
    QSignalSpy started(app.get(), &App::startedUp);
    app->libraryWindow()->hide();
    app->reopen();
    EXPECT_EQ(app->libraryWindow(), first);
    EXPECT_TRUE(first->isVisible());
    // A start-up task that was wrongly queued would run here, so the empty spy afterwards means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(AppTest, ReopeningAMinimizedWindowRestoresItAndAsksTheWindowManagerToActivateIt)
{
    auto app = makeApp();
    reopen(*app);
    LibraryWindow *window = app->libraryWindow();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());

    // What a second `kavvo` asks for.
    app->handle({QStringLiteral("reopen"), {}});
    EXPECT_EQ(app->libraryWindow(), window);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    // Opening the window made no request, so the one found here comes from restoring it. The first
    // part of the recorded entry is the native id of the window to activate.
    ASSERT_EQ(windowManager.requests.size(), 1);
    EXPECT_EQ(windowManager.requests.front().first, window->winId());

    // Minimized on top of maximized: reopening must remove only the minimized state and keep the
    // other. It asks for activation again, which brings the count to two.
    window->showMaximized();
    window->showMinimized();
    app->reopen();
    EXPECT_TRUE(window->isMaximized()) << "restored to the state it had before it was minimized";
    EXPECT_EQ(windowManager.requests.size(), 2);
}

TEST_F(AppTest, SettingsOpensOneWindowFromTheMenuAndTheSidebar)
{
    auto app = makeApp();
    reopen(*app);
    // Actions and buttons are looked up by object name, so renaming one in the views breaks these
    // tests even if it still works.
    app->libraryWindow()->findChild<QAction *>(QStringLiteral("settingsAction"))->trigger();
    auto *settings = qobject_cast<SettingsWindow *>(app->settingsWindow());
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Settings — Kavvo"));
    EXPECT_EQ(settings->view()->currentIndex(), int(SettingsTab::folders));

    // The window is already open, so the same object must be kept and only its tab changed.
    app->showSettings(SettingsTab::actions);
    EXPECT_EQ(app->settingsWindow(), settings);
    EXPECT_EQ(settings->view()->currentIndex(), int(SettingsTab::actions)) << "Edit Actions… opens its tab";

    settings->close();
    // The closed window is deleted through a deferred delete event, which ordinary event
    // processing can leave waiting. Delivering it directly empties the App's pointer, so the next
    // click has to build a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(app->settingsWindow(), nullptr);
    auto *link = app->libraryWindow()->findChild<QToolButton *>(QStringLiteral("settingsLink"));
    ASSERT_NE(link, nullptr);
    link->click();
    ASSERT_NE(app->settingsWindow(), nullptr) << "the sidebar's link opens a new one";
    EXPECT_TRUE(app->settingsWindow()->isVisible());
}

TEST_F(AppTest, TheWindowsTheAppPlacesLieInsideTheAvailableAreaOfTheirScreen)
{
    // geometry() leaves out the window manager's frame, so its margins are added. A window at x =
    // 0 with a left border of 4 has a frame starting at -4, which lies outside an area that starts
    // at 0.
    const auto inside = [](const QWidget *window) {
        const QRect frame = window->geometry().marginsAdded(WindowPlacement::frameMargins(*window));
        return window->screen()->availableGeometry().contains(frame);
    };
    // Turns the position and size into text for the failure message, such as "10,20 300×200".
    const auto where = [](const QWidget *window) {
        const QRect r = window->geometry();
        return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    auto app = makeApp();
    reopen(*app);
    // The offscreen screen is smaller than the library window's default size.
    EXPECT_TRUE(inside(app->libraryWindow())) << where(app->libraryWindow());
    app->showSettings(SettingsTab::folders);
    ASSERT_NE(app->settingsWindow(), nullptr);
    EXPECT_TRUE(inside(app->settingsWindow())) << where(app->settingsWindow());
    // An empty list still opens the preview window, which is enough to check its placement.
    app->showPreview({}, 0);
    ASSERT_NE(app->previewWindow(), nullptr);
    EXPECT_TRUE(inside(app->previewWindow())) << where(app->previewWindow());
}

TEST_F(AppTest, HandedOverFilesAndUrlsGoToTheInboxWithoutAWindow)
{
    RecordingInbox inbox;
    // Built by hand because makeApp() passes the fixture's own inbox. The local inbox is declared
    // first, so it outlives the App that refers to it.
    App app(LibraryContainer{LibraryContainer::inMemory(), std::nullopt}, environment, entryPoints, inbox);

    // "open" turns each argument into a URL, whatever its scheme, and passes them on together.
    // "url" hands over the text unparsed, so a kavvo address reaches a different method depending
    // on the command.
    EXPECT_TRUE(
        app.handle({QStringLiteral("open"), {QStringLiteral("file:///tmp/a.txt"), QStringLiteral("kavvo://x")}}).ok);
    EXPECT_TRUE(app.handle({QStringLiteral("url"), {QStringLiteral("kavvo://share")}}).ok);
    EXPECT_EQ(inbox.received,
              (QList<QUrl>{QUrl(QStringLiteral("file:///tmp/a.txt")), QUrl(QStringLiteral("kavvo://x"))}));
    EXPECT_EQ(inbox.urlTexts, QStringList{QStringLiteral("kavvo://share")});
    // Nothing readable on the selection: the client is told so, to show it.
    const InstanceChannel::Reply empty = app.handle({QStringLiteral("service"), {}});
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.error, QStringLiteral("Kavvo couldn’t find any files, links or text to add."));
    // The same command now succeeds. With the failed attempt before it, that makes two reads.
    inbox.selectionReadable = true;
    EXPECT_TRUE(app.handle({QStringLiteral("service"), {}}).ok);
    EXPECT_EQ(inbox.selectionReads, 2);
    // None of the commands so far may bring up the library. Only the "reopen" below does.
    EXPECT_EQ(app.libraryWindow(), nullptr);

    // An unknown command is answered with a refusal, so the client that sent it learns of it.
    EXPECT_FALSE(app.handle({QStringLiteral("launch-rockets"), {}}).ok);
    EXPECT_TRUE(app.handle({QStringLiteral("reopen"), {}}).ok);
    EXPECT_NE(app.libraryWindow(), nullptr);
}

TEST_F(AppTest, WelcomeButtonsAndAddFolderAskForAFolder)
{
    auto app = makeApp();
    reopen(*app);
    WelcomeView *welcome = app->libraryWindow()->rootView()->welcome();
    const QString downloads = Paths::downloadsDir();

    // Return chooses the Downloads folder, the link any other, Add Folder… proposes Downloads.
    QTest::keyClick(welcome, Qt::Key_Return);
    welcome->findChild<QPushButton *>(QStringLiteral("chooseAnotherButton"))->click();
    app->libraryWindow()->menus()->action(QStringLiteral("addFolderAction"))->trigger();
    // The requests reach the chooser only after the event loop has turned, and the list must hold
    // all three before it is indexed. No answer is set, so no folder is added in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser.requests().size() == 3; }, 2000));
    EXPECT_EQ(chooser.requests()[0].startFolder, downloads);
    // No start folder means that the app proposes none for this choice.
    EXPECT_EQ(chooser.requests()[1].startFolder, std::nullopt);
    EXPECT_EQ(chooser.requests()[2].startFolder, downloads);
}

TEST_F(AppTest, ChoosingAFolderOnTheWelcomeScreenOpensTheLibrary)
{
    QTemporaryDir folder;
    // The temporary QFile creates an empty file and closes it again at the end of the statement.
    // The folder is declared before the App, so it is removed only after the App has gone.
    QFile(folder.filePath(QStringLiteral("first.txt"))).open(QIODevice::WriteOnly);
    // The answer must be in place before the button is clicked, as the fake replies with it in
    // place of a dialog.
    chooser.setAnswer(folder.path());
    auto app = makeApp();
    reopen(*app);
    RootView *root = app->libraryWindow()->rootView();
    root->welcome()->downloadsButton()->click();
    // The chosen folder arrives later, and its appearance among the roots is what ends the welcome
    // screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->library().roots().size() == 1; }, 5000));
    EXPECT_FALSE(app->library().showWelcome());
    EXPECT_TRUE(root->splitView()->isVisible());
    EXPECT_EQ(app->libraryWindow()->windowTitle(), QStringLiteral("Library — Kavvo"));
    // The folder's scan ends before the app goes.
    app->library().selectCategory(FileCategory::all);
    EXPECT_EQ(app->libraryWindow()->windowTitle(), QStringLiteral("All Files — Kavvo"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return app->library().files().size() == 1 && !app->library().isIndexing(); }, 10000));
}

TEST_F(AppTest, RefreshRescansAndCopyPathCopiesTheSelectedFile)
{
    QTemporaryDir folder;
    QFile(folder.filePath(QStringLiteral("first.txt"))).open(QIODevice::WriteOnly);
    chooser.setAnswer(folder.path());
    auto app = makeApp();
    reopen(*app);
    LibraryViewModel &library = app->library();
    LibraryMenus *menus = app->libraryWindow()->menus();
    menus->action(QStringLiteral("addFolderAction"))->trigger();
    library.selectCategory(FileCategory::all);
    // The file may be listed while the scan is still running. Waiting for the scan as well keeps
    // it from overlapping with the refresh below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.files().size() == 1 && !library.isIndexing(); }, 5000));

    // Nothing selected: Copy Path is off and copies nothing.
    QAction *copyPath = menus->action(QStringLiteral("copyPathAction"));
    EXPECT_FALSE(copyPath->isEnabled());
    copyPath->trigger();
    EXPECT_TRUE(clipboard.texts.isEmpty());
    // Selecting the file must switch the action on directly, with no events processed in between.
    library.select(library.files().front()->id());
    ASSERT_TRUE(copyPath->isEnabled());
    copyPath->trigger();
    EXPECT_EQ(clipboard.texts, QStringList{folder.filePath(QStringLiteral("first.txt"))});
    EXPECT_EQ(library.statusMessage(), QStringLiteral("Path copied."));

    // Refresh finds a file that arrived since.
    QFile(folder.filePath(QStringLiteral("second.txt"))).open(QIODevice::WriteOnly);
    menus->action(QStringLiteral("refreshAction"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.files().size() == 2; }, 5000));
}

// Ctrl+F from anywhere in the library window: the search field takes the focus with its text
// selected, so typing replaces the search.
TEST_F(AppTest, CtrlFPutsTheFocusInTheSearchFieldWithItsTextSelected)
{
    QTemporaryDir folder;
    QFile(folder.filePath(QStringLiteral("first.txt"))).open(QIODevice::WriteOnly);
    chooser.setAnswer(folder.path());
    auto app = makeApp();
    reopen(*app);
    LibraryWindow *window = app->libraryWindow();
    window->menus()->action(QStringLiteral("addFolderAction"))->trigger();
    LibrarySplitView *split = window->rootView()->splitView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return split->isVisible(); }, 5000));
    // Keyboard focus and window shortcuts need an active window. Without this wait hasFocus()
    // could be false even if the shortcut did its work.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    app->library().updateSearch(QStringLiteral("invoice"));
    ASSERT_EQ(split->searchField()->text(), QStringLiteral("invoice"));

    // Moves the focus away from the search field, so that the shortcut has to bring it back. The
    // key is then sent to the window and not to the field.
    split->sidebar()->setFocus();
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(split->searchField()->hasFocus());
    EXPECT_EQ(split->searchField()->selectedText(), QStringLiteral("invoice"));
    // If the old text were not selected, typing would add to it and give "invoicebudget".
    QTest::keyClicks(split->searchField(), QStringLiteral("budget"));
    EXPECT_EQ(app->library().searchText(), QStringLiteral("budget"));
}

TEST_F(AppTest, SpaceInTheLibraryWindowOpensThePreviewWindow)
{
    QTemporaryDir folder;
    QFile notes(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("first line\n");
    // Closing writes the buffered text to disk before the scan and the preview read the file.
    notes.close();
    chooser.setAnswer(folder.path());
    auto app = makeApp();
    reopen(*app);
    LibraryViewModel &library = app->library();
    app->libraryWindow()->menus()->action(QStringLiteral("addFolderAction"))->trigger();
    library.selectCategory(FileCategory::all);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.files().size() == 1 && !library.isIndexing(); }, 5000));
    library.select(library.files().front()->id());

    LibrarySplitView *split = app->libraryWindow()->rootView()->splitView();
    // Space is sent to the split view, with the file already selected: the preview takes its item
    // from the library's selection.
    split->setFocus();
    EXPECT_EQ(app->previewWindow(), nullptr); // made when first asked for
    QTest::keyClick(split, Qt::Key_Space);
    PreviewWindow *preview = app->previewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->items(), QList<QUrl>{QUrl::fromLocalFile(notes.fileName())});
    // The window opens before its content is loaded, so the kind of content and the text are
    // checked only once loading has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->isLoading(); }, 5000));
    EXPECT_EQ(preview->content(), PreviewWindow::Content::text);
    EXPECT_EQ(preview->textView()->toPlainText(), QStringLiteral("first line\n"));

    // Space in the preview window closes it again; the app takes its window along when it goes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    QTest::keyClick(preview, Qt::Key_Space);
    EXPECT_FALSE(preview->isVisible());
    // A QPointer becomes null when its object is deleted, so after the reset it shows that the
    // hidden preview window went with the App and was not leaked.
    const QPointer<PreviewWindow> gone(preview);
    app.reset();
    EXPECT_EQ(gone, nullptr);
}

} // namespace

TEST_F(AppTest, TheShelfCommandsAndTheToolbarsShelfButtonReachTheShelves)
{
    RecordingShelves shelves;
    // Set before makeApp(), because the App is given the environment when it is constructed.
    environment.shelf = &shelves;
    const std::unique_ptr<App> app = makeApp();
    reopen(*app);
    LibraryWindow *window = app->libraryWindow();
    for (const char *name : {"toggleShelvesAction", "newShelfAction", "addClipboardToShelfAction"})
        window->findChild<QAction *>(QString::fromLatin1(name))->trigger();
    window->findChild<QToolButton *>(QStringLiteral("shelfButton"))->click();
    // The order of the calls counts too: three come from the menu actions, and the second "toggle"
    // at the end comes from the toolbar button.
    EXPECT_EQ(shelves.calls,
              (QStringList{QStringLiteral("toggle"), QStringLiteral("new"), QStringLiteral("clipboard"),
                           QStringLiteral("toggle")}));
}
