// The clipboard panel and Meta+Alt+V, made as the application makes them, against a real X server with a window manager
// (openbox, started by the test), xdotool playing the user.
#include "clipboard/ClipboardFeature.h"
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/panel/ClipboardPanel.h"
#include "clipboard/views/ClipListView.h"
#include "clipboard/views/ClipSidebarRow.h"
#include "clipboard/views/ClipTitleField.h"
#include "clipboard/views/ClipboardHistoryView.h"
#include "clipboard/views/ClipboardSidebar.h"
#include "platform/core/Defaults.h"
#include "platform/core/Executors.h"
#include "platform/core/Settings.h"
#include "platform/x11/X11Layers.h"
#include "support/FakeDesktopServices.h"
#include "support/FakeSystemClipboard.h"
#include "support/ManualClock.h"
#include "support/x11/OpenboxSession.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// True only if the program ended within 10 s with exit code 0; one that could not start gives
// false too. The input goes through the X server, so the window manager and global hot keys see
// it. The wait does not run Qt's event loop, so what the input causes in the panel is seen only in
// a later qWaitFor or qWait.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Puts one whole clipboard feature on a real X connection and window manager, with fakes for the
// system clipboard, the clock and the desktop services. Tests reach the panel through the
// controller, and time inside the feature moves only when the clock is advanced.
class ClipboardPanelX11Test : public ::testing::Test
{
protected:
    // A missing program skips the test, while a missing X server or a window manager that does not
    // take the screen fails it. The window manager has to run before the feature is made. Any
    // early return here leaves the feature unmade, and TearDown still runs, so it has to cope with
    // null pointers.
    void SetUp() override
    {
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        const OpenboxSession::Start started = m_windowManager.start();
        if (started == OpenboxSession::Start::notInstalled)
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_EQ(started, OpenboxSession::Start::running) << "openbox did not take the screen";
        // Made as the application makes it, Meta+Alt+V included.
        feature = ClipboardFeature::create({.board = board,
                                            .clock = clock,
                                            .executors = executors,
                                            .settings = settings,
                                            .desktop = desktopServices,
                                            .x11 = &x11,
                                            .folder = home.path() + "/Clipboard"});
        controller = &feature->controller().get();
    }

    void TearDown() override
    {
        // The pointer is borrowed from the feature, so it is cleared before the feature goes. The
        // window manager stops last and is still there while the panel is taken down.
        controller = nullptr;
        feature.reset();
        m_windowManager.stop();
    }

    // The panel's fades run their course on the clock, once they have begun.
    bool shownAndActive()
    {
        if (!QTest::qWaitFor([this] { return controller->isVisible(); }, 5000))
            return false;
        // The manual clock stands still on its own, so without this step the fade in would never
        // end. Activation is the window manager's work and is waited for in real time.
        clock.advance(ClipboardPanel::fadeInDuration);
        return QTest::qWaitForWindowActive(controller->panel(), 5000);
    }
    // Checks two things in turn: the controller must first report the panel as not visible, and
    // once the fade out has run its course the widget itself must be gone. If no panel was ever
    // made, the wait runs out and the answer is false.
    bool hidden()
    {
        if (!QTest::qWaitFor([this] { return controller->panel() && !controller->isVisible(); }, 5000))
            return false;
        clock.advance(ClipboardPanel::fadeOutDuration);
        return !controller->panel()->isVisible();
    }

    // A key pressed on the keyboard: it reaches whatever in the panel has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to the window within Qt and not through xdotool, so the tests can check the outcome
        // straight after the call.
        QTest::keyClick(controller->panel()->windowHandle(), key, modifiers);
    }
    void type(const QString &text)
    {
        // No modifiers are sent, even for capitals, and a character outside Latin-1 would become
        // 0, so the texts have to stay within Latin-1.
        for (const QChar c : text)
            QTest::keyClick(controller->panel()->windowHandle(), c.toLatin1());
    }
    template <typename T>
    T *find(const char *name)
    {
        // Null when nothing below the view has both this object name and the type T.
        return controller->view()->findChild<T *>(name);
    }
    // Searches the history anew at each call, so the pin and title are the present ones. The first
    // match wins, which is why the tests give their clips different texts. An unknown text throws
    // and so fails the test.
    const Clip &clipOf(const QString &text)
    {
        for (const Clip &clip : controller->history().clips()) {
            if (clip.text == text)
                return clip;
        }
        throw std::runtime_error("no such clip");
    }

    // The order of these members matters: the defaults take their path from the temporary home and
    // the settings are built on the defaults. Destruction runs the other way round.
    TempHome home;
    X11Layers x11;
    ManualClock clock;
    FakeSystemClipboard board;
    Defaults defaults{home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf")};
    Settings settings{defaults};
    Executors executors; // outlives the feature
    FakeDesktopServices desktopServices;
    std::unique_ptr<ClipboardFeature> feature;
    ClipboardController *controller = nullptr;

private:
    OpenboxSession m_windowManager;
};

} // namespace

TEST_F(ClipboardPanelX11Test, MetaAltVShowsThePanelTakingFocusThenHidesIt)
{
    // Another window is active first, so the panel has to take the focus from it and cannot merely
    // find it free.
    QWidget other;
    other.setGeometry(40, 40, 300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 5000));

    // The hot key is asked for after start(), and if it could not be had the key presses below
    // would reach nothing. xdotool calls Qt's Meta key "super".
    feature->start();
    ASSERT_TRUE(feature->hasHotKey()) << "Meta+Alt+V could not be had";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+v")}));
    ASSERT_TRUE(shownAndActive());
    EXPECT_EQ(controller->session().openCount(), 1);

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+v")}));
    EXPECT_TRUE(hidden());
    // Still 1: the second press closed the panel and did not count as another opening.
    EXPECT_EQ(controller->session().openCount(), 1);
}

TEST_F(ClipboardPanelX11Test, FocusGoneToAnotherWindowHidesItWhileItsOwnMenuAndDialogDoNot)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.setGeometry(40, 40, 300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 5000));

    controller->show();
    ASSERT_TRUE(shownAndActive());

    // Having the panel as its parent is what makes the menu the panel's own; the dialog below is
    // tied to it the same way.
    QMenu menu(controller->panel());
    menu.addAction(QStringLiteral("Pin"));
    menu.popup(controller->panel()->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, 5000));
    // A hiding set off by the focus change would come a little later, so checking at once would
    // prove nothing.
    QTest::qWait(300);
    EXPECT_TRUE(controller->isVisible()) << "its own menu keeps it";
    menu.close();

    QDialog dialog(controller->panel());
    dialog.resize(200, 100);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 5000));
    QTest::qWait(300);
    EXPECT_TRUE(controller->isVisible()) << "its own dialog keeps it";
    dialog.close();
    // The panel must be active again here, or the click below would not take the focus away from
    // it.
    controller->panel()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->panel(), 5000));

    // For a window 300 × 200 the centre is (149, 99) in its own coordinates, then mapped to the
    // screen for xdotool.
    const QPoint at = other.mapToGlobal(other.rect().center());
    // A real click through the server, so that it is the window manager that moves the focus.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(hidden()) << "a click into another window hides it";
}

TEST_F(ClipboardPanelX11Test, AfterAClickAnywhereInThePanelItsKeysStillWork)
{
    // Listed newest first: gamma, beta, after.
    for (const char *text : {"after", "beta", "gamma"})
        controller->history().record({ClipCandidate::fromText(QString::fromLatin1(text))});

    // A click on a sidebar row or a button of the preview leaves the focus there.
    const struct
    {
        const char *name;
        // Whether the click takes the focus out of the search field; checked before any key is
        // pressed.
        bool takesFocus;
        // An ASSERT that fails in here leaves only the lambda, and the loop body goes on after it.
        std::function<void()> click;
    } clicks[] = {
        {"a row", false,
         [this] {
             auto *list = find<ClipListView>("clipList");
             // Index 1 is the second row, "beta" in the order above, so Down has a clip left to
             // move to. The row's rectangle is in viewport coordinates, hence the mapping from the
             // viewport and not from the list.
             const QPoint at = list->viewport()->mapToGlobal(list->visualRect(list->model()->index(1, 0)).center());
             ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                  QStringLiteral("click"), QStringLiteral("1")}));
             // The click comes back from the X server as an event, so the loop must run before its
             // effect can be checked.
             QTest::qWait(300);
         }},
        {"a sidebar row", true,
         [this] {
             auto *sidebar = controller->view()->findChild<ClipboardSidebar *>();
             QTest::mouseClick(sidebar->row(ClipFilter::kind(ClipKind::text)), Qt::LeftButton);
         }},
        {"a preview button", true, [this] { QTest::mouseClick(find<QPushButton>("copyButton"), Qt::LeftButton); }},
    };
    // The same panel goes through a whole round for each kind of click: show, click, move, pin,
    // unpin, search, copy, hide. A round has to leave the panel hidden and the clips unpinned for
    // the next one.
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        controller->show();
        ASSERT_TRUE(shownAndActive());
        auto *search = find<QLineEdit>("searchField");
        // The search field gets the focus at each showing, so the rounds start alike, whatever had
        // the focus in the one before.
        ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasFocus(); }, 2000));
        c.click();
        QApplication::processEvents();
        EXPECT_EQ(search->hasFocus(), !c.takesFocus);
        // Down is judged by the change of id and not by a fixed text, so it does not matter which
        // clip a click leaves selected.
        const std::optional<Clip> before = controller->view()->focusedClip();
        ASSERT_TRUE(before);

        press(Qt::Key_Down);
        const std::optional<Clip> after = controller->view()->focusedClip();
        ASSERT_TRUE(after);
        EXPECT_NE(after->id, before->id) << "Down moves the selection";
        // The text is kept so that the clip can be looked up again after pinning, as `after` is a
        // copy from before it.
        const QString moved = *after->text;
        EXPECT_FALSE(clipOf(moved).isPinned);
        press(Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(clipOf(moved).isPinned) << "Ctrl+P pins";
        // The same key unpins the clip, so that the next round again starts with nothing pinned.
        press(Qt::Key_P, Qt::ControlModifier);

        // Of the three texts only "after" contains "aft", so Return has one clip to copy. The
        // typing must also bring the focus back to the search field from the row or button that
        // had it.
        type(QStringLiteral("aft"));
        EXPECT_EQ(controller->view()->search(), "aft") << "typing goes into the search";
        EXPECT_TRUE(search->hasFocus());
        press(Qt::Key_Return);
        EXPECT_EQ(board.mimeData()->text(), "after") << "Return copies the match and closes";
        EXPECT_TRUE(hidden());
        // The window manager's own focus change for the hiding lands before the next showing.
        QTest::qWait(300);
    }
}

TEST_F(ClipboardPanelX11Test, AClipsTitleFieldKeepsItsOwnTypingReturnAndArrows)
{
    controller->history().record({ClipCandidate::fromText("older")});
    controller->history().record({ClipCandidate::fromText("newer")});
    controller->show();
    ASSERT_TRUE(shownAndActive());
    // Looked up by type alone, without an object name.
    auto *title = controller->view()->findChild<ClipTitleField *>();
    ASSERT_TRUE(title);
    QTest::mouseClick(find<QWidget>("clipTitleButton"), Qt::LeftButton);
    ASSERT_TRUE(title->isEditing());

    // "Kept" is typed, Down changes nothing, and Backspace takes the last letter away, which
    // leaves the title "Kep" checked below. Had Down moved the selection, the focused clip would
    // be "older".
    type(QStringLiteral("Kept"));
    press(Qt::Key_Down);
    press(Qt::Key_Backspace);
    // An empty search shows that none of the letters went past the title field.
    EXPECT_EQ(controller->view()->search(), "");
    EXPECT_EQ(*controller->view()->focusedClip()->text, "newer") << "the arrows stay in the field";
    // The first Return belongs to the field: it ends the editing and saves, and the panel stays
    // open.
    press(Qt::Key_Return);
    EXPECT_FALSE(title->isEditing());
    EXPECT_EQ(clipOf("newer").title, "Kep");
    EXPECT_TRUE(controller->isVisible()) << "Return saved the title, and copied nothing";
}

TEST_F(ClipboardPanelX11Test, MetaAltVOpensThePanelRightAfterItHidItself)
{
    controller->history().record({ClipCandidate::fromText("one")});
    // Something outside the panel to click on, so that the first hiding is a real loss of focus.
    QWidget other;
    other.setGeometry(40, 40, 300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 5000));
    feature->start();
    ASSERT_TRUE(feature->hasHotKey()) << "Meta+Alt+V could not be had";
    const auto metaAltV = [] { return xdotool({QStringLiteral("key"), QStringLiteral("super+alt+v")}); };

    // The clock moves only by the panel's fades, far less than the grace of a focus loss: one
    // of before stays young.
    ASSERT_TRUE(metaAltV());
    // Each wait here must finish before the next key or click, or the same hot key could meet a
    // panel still on its way in or out.
    ASSERT_TRUE(shownAndActive());
    const QPoint at = other.mapToGlobal(other.rect().center());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    // This hiding leaves a recent focus loss behind. Later hidings have other causes, and the old
    // loss must not make the next Meta+Alt+V count as a closing.
    ASSERT_TRUE(hidden()) << "focus went to another window";

    // Shown again by "Turn On", then hidden by Ctrl+1.
    find<QPushButton>("turnOnButton")->click();
    // The button was pressed by click(), which needs no visible window, so the panel can be shown
    // from its hidden state.
    ASSERT_TRUE(shownAndActive());
    press(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(hidden());
    ASSERT_TRUE(metaAltV());
    EXPECT_TRUE(shownAndActive()) << "after Ctrl+1";

    // Hidden by copy-and-close.
    press(Qt::Key_Return);
    ASSERT_TRUE(hidden());
    ASSERT_TRUE(metaAltV());
    EXPECT_TRUE(shownAndActive()) << "after a copy-and-close";
}

TEST_F(ClipboardPanelX11Test, DraggedByItsBackgroundItMovesAndFromACornerItResizesNoSmallerThanItsLeast)
{
    controller->show();
    ASSERT_TRUE(shownAndActive());
    ClipboardPanel *panel = controller->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 5000));
    QTest::qWait(300);
    // Moves the real pointer to a point in global coordinates; false if xdotool fails.
    const auto pointer = [](const QPoint &point) {
        return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
    };
    // The pointer goes from `from` to `to` in steps with the left button held.
    const auto drag = [&pointer](const QPoint &from, const QPoint &to) {
        if (!pointer(from) || !xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
            return false;
        // A resize is handed to the window manager at the press: give it the moment it takes.
        QTest::qWait(200);
        // The steps divide the way evenly: for a drag by (-150, -90) the first is (-15, -9) and
        // the tenth is the full distance. A single jump would give the window manager nothing to
        // follow after it takes over.
        for (int step = 1; step <= 10; ++step) {
            if (!pointer(from + (to - from) * step / 10))
                return false;
            // xdotool blocks the event loop, so this wait is also when the panel gets to handle
            // the movement.
            QTest::qWait(30);
        }
        return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    };

    // By the key hints' bar at the bottom of the card.
    auto *hintBar = find<QWidget>("hintBar");
    ASSERT_TRUE(hintBar);
    // Taken before the drag, as the place the movement is measured from and the size that must not
    // change.
    const QRect placed = panel->frameGeometry();
    const QPoint grip = hintBar->mapToGlobal(QPoint(hintBar->width() / 2, hintBar->height() / 2));
    ASSERT_TRUE(drag(grip, grip + QPoint(-150, -90)));
    // The window manager takes the move over once the pointer has gone the drag distance, so
    // the panel follows all of the way but the first step.
    const auto movedBy = [&] { return panel->frameGeometry().topLeft() - placed.topLeft(); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return movedBy().x() <= -150 + 15 && movedBy().y() <= -90 + 9; }, 5000))
        << "moved by " << movedBy().x() << "," << movedBy().y();
    // With the bounds above, the movement has to end between -150 and -135 across and between -90
    // and -81 down, so the panel may lag by one step but never overshoot.
    EXPECT_GE(movedBy().x(), -150);
    EXPECT_GE(movedBy().y(), -90);
    EXPECT_EQ(panel->size(), placed.size());
    EXPECT_TRUE(controller->isVisible()) << "moving it keeps it open";

    // From the bottom right corner, to 700 × 420, then as far as 500 × 300 would be.
    const QSize start = panel->size();
    // Inside the card's rounded corner: without a compositor the window is cut to the card.
    const QPoint inCorner(panel->width() - 6, panel->height() - 6);
    const QPoint corner = panel->mapToGlobal(inCorner);
    // The corner moves by the wanted size less the present one, so the result is 700 × 420
    // whatever size the panel opened at. The 6 pixels of inset cancel out, being in both ends of
    // the drag.
    ASSERT_TRUE(drag(corner, corner + QPoint(700 - start.width(), 420 - start.height())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->size() == QSize(700, 420); }, 5000))
        << panel->width() << " × " << panel->height();
    // Worked out again, since the corner has moved with the resize.
    const QPoint smaller = panel->mapToGlobal(QPoint(panel->width() - 6, panel->height() - 6));
    // Drags by (-200, -120), which would make the panel 500 × 300; it must stop at 640 × 380.
    ASSERT_TRUE(drag(smaller, smaller + QPoint(500 - 700, 300 - 420)));
    // A fixed wait and not a wait for the size: 640 × 380 could be passed on the way to something
    // smaller, so the size is checked once it has come to rest.
    QTest::qWait(500);
    EXPECT_EQ(panel->size(), QSize(640, 380));

    // It keeps that size when it hides and shows again.
    controller->hide();
    ASSERT_TRUE(hidden());
    controller->show();
    ASSERT_TRUE(shownAndActive());
    EXPECT_EQ(panel->size(), QSize(640, 380));
}
