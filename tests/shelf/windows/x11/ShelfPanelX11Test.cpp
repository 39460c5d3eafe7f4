// The shelf panel and the shelves' hot key against a real X server with a window manager
// (openbox, started by the test), xdotool playing the user.
#include "platform/x11/WindowDesktops.h"
#include "platform/x11/X11Layers.h"
#include "shelf/windows/ShelfController.h"
#include "shelf/windows/ShelfPanel.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Waits for the tool to end without running the test's own event loop, so the widgets see the
// input only in a later qWait or qWaitFor. A tool that can't be started gives false as well.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// A connection of the test's own, for reading what the window manager and the server hold.
class ServerSide
{
public:
    ServerSide() : m_connection(xcb_connect(nullptr, nullptr))
    {
        // The root of the first screen, matching the screen number in the selection name WM_S0
        // below.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~ServerSide() { xcb_disconnect(m_connection); }

    // The first 32-bit value of a window's property; none when it isn't set.
    std::optional<quint32> cardinal(xcb_window_t window, const char *name)
    {
        // The 0 has the server create an atom it doesn't know yet. A name nobody has used
        // therefore still gives a valid atom, and its property is then found to be unset.
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t property = atom ? atom->atom : XCB_NONE;
        std::free(atom);
        // Offset and length count in units of 32 bits, so this asks for the first four bytes at
        // most.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr);
        std::optional<quint32> value;
        // An unset property still gets a reply, only one of length 0, so the length has to be
        // checked before the value is read.
        if (reply && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<const quint32 *>(xcb_get_property_value(reply));
        // Replies are allocated by xcb and belong to the caller. The value has been copied out by
        // now, and free accepts null from a failed request.
        std::free(reply);
        return value;
    }
    // A window manager owns the screen's manager selection while it runs, and names the same
    // window in _NET_SUPPORTING_WM_CHECK once it manages the screen (the property alone may be
    // left over from a manager that has gone).
    bool windowManagerRuns()
    {
        static constexpr char kName[] = "WM_S0";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen(kName), kName), nullptr);
        const xcb_atom_t selection = atom ? atom->atom : XCB_NONE;
        std::free(atom);
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
        const xcb_window_t window = owner ? owner->owner : XCB_NONE;
        std::free(owner);
        // An empty optional is unequal to a window id, so a missing property counts as no manager.
        return window != XCB_NONE && cardinal(m_root, "_NET_SUPPORTING_WM_CHECK") == window;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
};

class ShelfPanelX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Missing tools skip the test, while a missing X server or a manager that never takes the
        // screen fails it. A program that can't be started gives a negative code here, which also
        // leads to the skip.
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_windowManager.waitForStarted(5000))
            GTEST_SKIP() << "openbox is not installed";
        // A started process says nothing about its hold on the screen, so the server itself is
        // asked until the manager shows up there.
        ASSERT_TRUE(QTest::qWaitFor([this] { return server.windowManagerRuns(); }, 10000))
            << "openbox did not take the screen";
        // Openbox takes the selection before it is ready to manage the first windows.
        QTest::qWait(300);
    }

    void TearDown() override
    {
        // This also runs after a skip or a failure in SetUp, when openbox may never have started.
        // Waiting for its end frees the screen for the next test's manager.
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_windowManager.terminate();
            m_windowManager.waitForFinished(5000);
        }
    }

    X11Layers x11;
    ServerSide server;

private:
    QProcess m_windowManager;
};

} // namespace

TEST_F(ShelfPanelX11Test, ShowsOnEveryDesktopWithoutTakingFocusAndItsFieldTakesTypingOnceClicked)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    auto *otherField = new QLineEdit(&other);
    other.setGeometry(100, 100, 300, 200);
    other.show();
    other.activateWindow();
    // Another window must hold the focus first, or the checks that the panel doesn't take it would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 5000));

    ManualClock clock;
    ShelfPanel panel(clock);
    auto *content = new QWidget;
    auto *field = new QLineEdit(content);
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(field);
    panel.setContent(content);
    panel.setGeometry(900, 100, 200, 232);
    panel.orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 5000));
    // Gives an unwanted activation time to arrive. Checked right after the exposure, the focus
    // could still be about to change.
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), &other);
    EXPECT_TRUE(otherField->hasFocus());
    // Read from the server, not from Qt, and polled because the property may settle only after the
    // window is exposed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.cardinal(panel.winId(), "_NET_WM_DESKTOP") == WindowDesktops::kAllDesktops; }, 5000));

    const QPoint at = field->mapToGlobal(field->rect().center());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    // xdotool types into whatever window has the focus, so the letters may be sent only once the
    // panel is active and its field focused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus() && panel.isActiveWindow(); }, 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("shelf")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("shelf"); }, 5000)) << field->text().toStdString();
    // The same letters must not have reached the window that had the focus before.
    EXPECT_TRUE(otherField->text().isEmpty());
}

TEST_F(ShelfPanelX11Test, MetaAltSShowsAShelfAndSendsItAwayAgain)
{
    TempHome home;
    ManualClock clock;
    ShelfEnvironment environment;
    environment.clock = &clock;
    ShelfController::Desktop desktop;
    // The hot key comes from the fixture's X11Layers, which outlives the controller made in this
    // test.
    desktop.hotKeys = [this](GlobalHotKey::Handler handler) {
        return x11.createHotKey(GlobalHotKey::shelfDefault.keyCode, GlobalHotKey::shelfDefault.modifiers,
                                std::move(handler));
    };
    ShelfController controller(home.path() + QStringLiteral("/Shelves"), std::nullopt, environment, clock, nullptr,
                               std::move(desktop));
    controller.installSystemEntryPoints();
    // Stops here when the key can't be had, so that it doesn't look like a timeout further down.
    ASSERT_TRUE(controller.hasHotKey()) << "Meta+Alt+S could not be had";

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+s")}));
    // Two kinds of time run side by side: qWaitFor waits in real time for the X events, while the
    // fades move only with the manual clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.isVisible(); }, 5000));
    ASSERT_EQ(controller.library().open().size(), 1);
    ShelfPanel *panel = controller.panel(controller.library().open().first()->id());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, 5000));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+s")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isVisible(); }, 5000));
    // The controller counts as hidden as soon as the key arrives, but the panel's window stays
    // until the fade is over.
    clock.advance(ShelfController::kFadeOut);
    EXPECT_FALSE(panel->isVisible());
    // Hiding is not closing: the shelf stays open in the library and can be shown again.
    EXPECT_EQ(controller.library().open().size(), 1);

    // Closed by the window manager once clicked, the shelf hides as by the hot key.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+s")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.isVisible(); }, 5000));
    // The panel has to be at rest before its centre is taken, or the click could miss it.
    clock.advance(ShelfController::kFadeIn);
    panel->stopAnimations();
    const QPoint at = panel->mapToGlobal(panel->rect().center());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    // The window manager sends the close for alt+F4 to the active window, so the key must wait
    // until that is the panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isActiveWindow(); }, 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isVisible(); }, 5000));
    EXPECT_TRUE(controller.library().visibleIDs().isEmpty());
    clock.advance(ShelfController::kFadeOut);
    EXPECT_FALSE(panel->isVisible());
    // The close from outside must hide the panel and not delete it: the controller still hands out
    // the same one.
    EXPECT_EQ(controller.panel(controller.library().open().first()->id()), panel);
}

TEST_F(ShelfPanelX11Test, ATapOnTheBackgroundLeavesThePanelAndADragMovesIt)
{
    ManualClock clock;
    ShelfPanel panel(clock);
    panel.setContent(new QWidget);
    panel.setGeometry(600, 300, 200, 232);
    panel.orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 5000));
    QTest::qWait(300);
    const QRect placed = panel.frameGeometry();
    const QPoint at = panel.mapToGlobal(panel.rect().center());
    const auto pointer = [](const QPoint &point) {
        return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
    };

    // A press released at once, then the pointer goes on without a button: the panel stays.
    ASSERT_TRUE(pointer(at));
    // Both go in one call, so the release may already have happened when the panel handles the
    // press. A window move begun only then would miss the release and follow the pointer with no
    // button held.
    ASSERT_TRUE(
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTest::qWait(300);
    for (int step = 1; step <= 5; ++step) {
        ASSERT_TRUE(pointer(at + QPoint(30 * step, 20 * step)));
        // Runs the event loop between the steps, so that a panel wrongly following the pointer has
        // the chance to move.
        QTest::qWait(50);
    }
    QTest::qWait(300);
    EXPECT_EQ(panel.frameGeometry(), placed);
    // Another click, as the user's next one, ends a move that may have been left running.
    ASSERT_TRUE(pointer(at));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTest::qWait(300);
    // The drag below is measured from this place, so there is no point in going on from another.
    ASSERT_EQ(panel.frameGeometry(), placed);

    // Dragged with the button held, the panel follows the pointer and stays where it is let go.
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 10; ++step) {
        ASSERT_TRUE(pointer(at + QPoint(10 * step, 5 * step)));
        QTest::qWait(30);
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.frameGeometry().topLeft() != placed.topLeft(); }, 5000));
    QTest::qWait(300);
    const QRect dropped = panel.frameGeometry();
    // The pointer went 100 to the right. Asking for more than 50 leaves room for the part of the
    // way that passes before the move takes hold.
    EXPECT_GT(dropped.x(), placed.x() + 50);
    // Goes on without a button, far beyond the drop: a move still running would take the panel
    // along.
    ASSERT_TRUE(pointer(at + QPoint(300, 200)));
    QTest::qWait(300);
    EXPECT_EQ(panel.frameGeometry(), dropped);
}
