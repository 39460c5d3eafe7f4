/*
 * Opens the root view on a view model over an empty in-memory store and checks which of the
 * splash, the welcome screen and the split view shows, what the welcome buttons ask for, and how
 * the model's error message becomes an alert. The order of the first steps decides the case: a
 * window built before restoreEmptyLibrary() starts on its splash, one built after it starts past
 * it. The fixture's clock moves just when a test advances it, so a splash timeout can be checked
 * to the millisecond.
 */
#include <gtest/gtest.h>

#include "app/LibraryViewModel.h"
#include "library/catalog/LibraryContainer.h"
#include "support/Artifacts.h"
#include "support/FakeFolderChooser.h"
#include "support/ManualClock.h"
#include "views/design/SystemColor.h"
#include "views/shell/LibrarySplitView.h"
#include "views/shell/RootView.h"
#include "views/shell/SplashView.h"
#include "views/shell/WelcomeView.h"
#include "store/ModelContainer.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;

namespace {

class RootViewTest : public ::testing::Test
{
protected:
    void SetUp() override { environment.folderChooser = &chooser; }

    // A view model over an empty in-memory store whose folders are restored.
    void restoreEmptyLibrary()
    {
        // The store has to be attached first, as the folders are restored from it. Waiting for the
        // coroutine runs the event loop until it ends, so a test can check the restored state on
        // the very next line.
        model.attach(*container);
        QCoro::waitFor(model.restoreFolders());
    }

    // Members are built in the order they are declared: the clock has to stand before the
    // environment, which takes its address, and the environment before the model, which is
    // constructed from it. Reordering them would hand out something not yet built.
    FakeFolderChooser chooser;
    ManualClock clock;
    LibraryEnvironment environment = [this] {
        LibraryEnvironment on;
        on.clock = &clock;
        return on;
    }();
    LibraryViewModel model{environment};
    std::unique_ptr<ModelContainer> container = LibraryContainer::inMemory();
};

TEST_F(RootViewTest, FirstLaunchShowsTheSplashThenTheWelcomeScreen)
{
    // Nothing advances the clock in this test, so the ten seconds never run out and the splash can
    // go only because the folders have been restored.
    RootView root(model, 10s);
    root.resize(1280, 820);
    root.show();
    EXPECT_TRUE(root.splash()->isVisible());
    EXPECT_FALSE(root.isSplashDismissed());
    EXPECT_EQ(root.splash()->accessibleName(), QStringLiteral("Kavvo is loading"));
    EXPECT_EQ(root.splash()->findChild<QLabel *>(QStringLiteral("splashTitle"))->text(), QStringLiteral("Kavvo"));

    restoreEmptyLibrary();
    EXPECT_TRUE(model.showWelcome());
    EXPECT_FALSE(root.splash()->isVisible());
    EXPECT_TRUE(root.isSplashDismissed());
    EXPECT_TRUE(root.welcome()->isVisible());
    EXPECT_FALSE(root.splitView()->isVisible());
    saveArtifact(root, QStringLiteral("welcome"));
}

TEST_F(RootViewTest, TheSplashGoesAfterItsTimeoutAndNeverReturns)
{
    RootView root(model, 50ms);
    root.show();
    EXPECT_TRUE(root.splash()->isVisible());
    // The limit is tested from both sides: at 49 ms the splash still stands, and one more
    // millisecond makes the full 50 and dismisses it.
    clock.advance(49ms);
    EXPECT_FALSE(root.isSplashDismissed());
    clock.advance(1ms);
    EXPECT_TRUE(root.isSplashDismissed());
    EXPECT_FALSE(root.splash()->isVisible());
    // Without roots and without the welcome screen, the empty split view shows.
    EXPECT_TRUE(root.splitView()->isVisible());

    // The library finishes loading only now, after the timeout has already dismissed the splash;
    // this late end must not bring it back.
    restoreEmptyLibrary();
    EXPECT_FALSE(root.splash()->isVisible());
}

TEST_F(RootViewTest, AWindowOverALoadedLibraryShowsNoSplash)
{
    restoreEmptyLibrary();
    RootView root(model, 10s);
    root.show();
    EXPECT_TRUE(root.isSplashDismissed());
    EXPECT_FALSE(root.splash()->isVisible());
}

TEST_F(RootViewTest, TheWelcomeScreenHoldsItsTextsAndButtons)
{
    restoreEmptyLibrary();
    RootView root(model, 10s);
    root.show();
    const struct
    {
        const char *name;
        QString text;
    } texts[] = {
        {"welcomeTitle", QStringLiteral("A clearer view of your files.")},
        {"welcomeSubtitle", QStringLiteral("Browse and search folders you choose. Your files stay on your computer.")},
        {"welcomeHint", QStringLiteral("Try searches like “pdfs from last week over 5 mb”.")},
    };
    // The labels are found by object name, so renaming one in the view fails here. The assertion
    // stops the test before a missing label is dereferenced.
    for (const auto &[name, text] : texts) {
        const auto *label = root.welcome()->findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), text) << name;
        EXPECT_TRUE(label->isVisible()) << name;
    }
    const auto *downloads = root.welcome()->findChild<QPushButton *>(QStringLiteral("chooseDownloadsButton"));
    const auto *another = root.welcome()->findChild<QPushButton *>(QStringLiteral("chooseAnotherButton"));
    ASSERT_NE(downloads, nullptr);
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(downloads->text(), QStringLiteral("Choose Downloads Folder"));
    EXPECT_TRUE(downloads->isDefault());
    EXPECT_GE(downloads->width(), 240);
    EXPECT_EQ(another->text(), QStringLiteral("Choose Another Folder"));

    // The main action is filled with the accent colour, light and dark; the symbol sits in its
    // backdrop with 18 points all round.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        QPalette palette = QApplication::palette();
        if (dark) {
            // The dark pass changes just the window's background and text colours, and the welcome
            // view has to recolour its main button from that palette change alone.
            palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
            palette.setColor(QPalette::WindowText, Qt::white);
        }
        root.welcome()->setPalette(palette);
        // The expected accent is worked out from the view's own palette after the change, so each
        // pass compares with the blue that belongs to its colours.
        const QColor accent = SystemColors::color(SystemColor::blue, root.welcome()->palette());
        EXPECT_EQ(downloads->palette().color(QPalette::Button), accent);
        EXPECT_EQ(downloads->palette().color(QPalette::ButtonText), QColor(Qt::white));
        EXPECT_NE(another->palette().color(QPalette::Button), accent);
        QLabel *symbol = root.welcome()->symbol();
        // The backdrop adds 18 on both sides of 52, which makes a square of 88 by 88.
        EXPECT_EQ(symbol->size(), QSize(52 + 2 * 18, 52 + 2 * 18));
        saveArtifact(*root.welcome(), dark ? QStringLiteral("welcome-dark") : QStringLiteral("welcome"));
    }
}

TEST_F(RootViewTest, TheWelcomeButtonsAskForAFolderAndReturnProposesDownloads)
{
    restoreEmptyLibrary();
    RootView root(model, 10s);
    root.show();
    // The signal's argument tells whether Downloads is to be proposed. Return and the Downloads
    // button send true, the other button false, so the three requests must read true, false, true
    // in the order they were made.
    QSignalSpy asked(root.welcome(), &WelcomeView::chooseFolder);

    QTest::keyClick(root.welcome(), Qt::Key_Return);
    root.welcome()->findChild<QPushButton *>(QStringLiteral("chooseAnotherButton"))->click();
    root.welcome()->downloadsButton()->click();

    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0][0].toBool(), true);
    EXPECT_EQ(asked[1][0].toBool(), false);
    EXPECT_EQ(asked[2][0].toBool(), true);
}

TEST_F(RootViewTest, TheErrorMessageShowsAsAWindowModalAlertThatOkClears)
{
    restoreEmptyLibrary();
    RootView root(model, 10s);
    root.resize(1280, 820);
    root.show();
    EXPECT_EQ(root.alert(), nullptr);

    // The alert is there as soon as the message is set; no event loop has to run in between.
    model.setErrorMessage(QStringLiteral("The first problem."));
    QMessageBox *alert = root.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->objectName(), QStringLiteral("errorAlert"));
    EXPECT_EQ(alert->text(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("The first problem."));
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), QStringLiteral("OK"));
    saveArtifact(*alert, QStringLiteral("alert"));

    // The spy starts after the message was set, so it counts the clearing alone: one click on OK
    // must give one change, not a second one as the alert closes.
    QSignalSpy changes(&model, &LibraryViewModel::errorMessageChanged);
    alert->buttons().front()->click();
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(root.alert(), nullptr);

    // A second error presents the alert again; a message cleared elsewhere closes it.
    model.setErrorMessage(QStringLiteral("The second problem."));
    ASSERT_NE(root.alert(), nullptr);
    EXPECT_EQ(root.alert()->informativeText(), QStringLiteral("The second problem."));
    model.setErrorMessage(std::nullopt);
    EXPECT_EQ(root.alert(), nullptr);
}

TEST_F(RootViewTest, EscapeDismissesTheAlertAndClearsTheMessage)
{
    RootView root(model, 10s);
    root.show();
    model.setErrorMessage(QStringLiteral("A problem."));
    ASSERT_NE(root.alert(), nullptr);
    // A message box with a single button takes that button as its answer to Escape, so the key has
    // to end the same way as OK, with the message cleared. The folders are not restored here, so
    // the alert also has to work while the splash is up.
    QTest::keyClick(root.alert(), Qt::Key_Escape);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(root.alert(), nullptr);
}

} // namespace
