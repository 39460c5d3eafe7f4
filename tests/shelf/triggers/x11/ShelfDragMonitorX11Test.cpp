// The drag triggers against a real X server: xdotool plays the user's pointer, and a client
// of the test's own starts the drags.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "platform/core/SystemClock.h"
#include "platform/x11/PointerMonitorX11.h"
#include "platform/x11/SelectionWatcher.h"
#include "platform/x11/X11Layers.h"
#include "shelf/triggers/ShelfDragMonitor.h"
#include "support/x11/XdndOwner.h"

#include <memory>
#include <vector>

namespace {

// Runs xdotool while the event loop goes on, so the poll keeps ticking meanwhile.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A failed ASSERT leaves only this helper, which has to return void for it. The calling test
    // goes on with the failure recorded.
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
        << "xdotool did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Wires a real monitor to the server's pointer and drag selection and counts what its callbacks
// report. The monitor is given pointers taken from x11, so it is declared after x11 and destroyed
// before it.
class ShelfDragMonitorX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // execute() returns a negative value when the program cannot be started, so a missing tool
        // skips the test. A missing server or extension fails it in the checks below.
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        ASSERT_TRUE(x11.pointerMonitor() && x11.dragSelection()) << "the X server lacks XInput 2.2 or XFixes";
        monitor = std::make_unique<ShelfDragMonitor>(x11.pointerMonitor(), x11.dragSelection(), clock);
        monitor->start([this](QPointF) { ++shakes; }, [this](ShelfEdge edge, QPointF) { edges.push_back(edge); },
                       [this](QScreen *screen) { tops.push_back(screen); }, [this] { ++dragEnds; });
        // A second listener on the same connection, after the monitor's: once it has seen a
        // press, the monitor has too.
        presses = PointerMonitorX11::create(*x11.connection());
        ASSERT_TRUE(presses);
        presses->setPressHandler([this] { ++pressCount; });
        // A starting point well away from the left edge and the top band, so a press alone can set
        // off neither.
        xdotool({"mousemove", "400", "500"});
    }
    void TearDown() override
    {
        // Also runs after an ASSERT has cut the test short, so the server's button does not stay
        // down into the next test. The result is ignored because this is reached after a skip for
        // want of xdotool as well.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    void pressAndWait()
    {
        // Read before the button goes down, because the press can already arrive while xdotool()
        // runs the event loop. Read afterwards, the wait could miss it and time out.
        const int before = pressCount;
        xdotool({"mousedown", "1"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return pressCount > before; }, 5000)) << "the press never arrived";
    }
    void releaseAndWait()
    {
        xdotool({"mouseup", "1"});
        // The poll notices the release on a tick of its own, so its end is the sign that the
        // release was handled. With no poll running this would return at once and prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->isPolling(); }, 5000));
    }
    void startDrag()
    {
        // As with the press, the count is read first: the change may come at any time after
        // take().
        const quint64 before = x11.dragSelection()->changeCount();
        drag.take();
        ASSERT_TRUE(QTest::qWaitFor([&] { return x11.dragSelection()->changeCount() > before; }, 5000));
    }

    X11Layers x11;
    SystemClock clock;
    std::unique_ptr<ShelfDragMonitor> monitor;
    std::unique_ptr<PointerMonitorX11> presses;
    XdndOwner drag;
    int pressCount = 0;
    int shakes = 0;
    std::vector<ShelfEdge> edges;
    std::vector<QScreen *> tops;
    int dragEnds = 0;
};

} // namespace

TEST_F(ShelfDragMonitorX11Test, FiveStrokesWithTheButtonHeldAreOneShake)
{
    pressAndWait();
    EXPECT_TRUE(monitor->isPolling());
    // Leaves the poll time to take its start sample at x = 400. Were the first sample taken after
    // the first move, only four strokes would remain, one too few.
    QTest::qWait(50);
    // Five strokes of 24 px, the least that counts. With about 0.06 s between moves the four
    // reversals span some 0.18 s, far inside the 0.6 s window, and each position is held long
    // enough to be sampled.
    xdotool({"mousemove", "424",       "500",       "sleep", "0.06",  "mousemove", "400",       "500", "sleep",
             "0.06",      "mousemove", "424",       "500",   "sleep", "0.06",      "mousemove", "400", "500",
             "sleep",     "0.06",      "mousemove", "424",   "500",   "sleep",     "0.06"});
    QTest::qWait(100);
    EXPECT_EQ(shakes, 1);
    releaseAndWait();
    EXPECT_TRUE(edges.empty());
    EXPECT_TRUE(tops.empty());
}

TEST_F(ShelfDragMonitorX11Test, ADragHeldAtTheLeftEdgeFiresOnce)
{
    ASSERT_TRUE(drag.valid());
    pressAndWait();
    startDrag();
    xdotool({"mousemove", "0", "500"});
    // About twice the dwell of roughly 0.35 s, so an edge that fired again while held would show
    // up as a second entry.
    QTest::qWait(700);
    EXPECT_EQ(edges, std::vector<ShelfEdge>({ShelfEdge::left}));
    releaseAndWait();
    // A release ends the drag only when the band has fired in that press.
    EXPECT_EQ(dragEnds, 0);
}

TEST_F(ShelfDragMonitorX11Test, TheTopBandFiresOnceAndTheReleaseEndsTheDrag)
{
    ASSERT_TRUE(drag.valid());
    pressAndWait();
    startDrag();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Qt and xdotool count y downwards, so 3 is just under the top. The trip to (400, 500) and
    // back shows that leaving the band does not arm it again within one press.
    xdotool({"mousemove", QString::number(screen.center().x()), "3", "sleep", "0.1", "mousemove", "400", "500", "sleep",
             "0.1", "mousemove", QString::number(screen.center().x()), "3", "sleep", "0.1"});
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0], QGuiApplication::primaryScreen());
    EXPECT_EQ(dragEnds, 0);
    releaseAndWait();
    EXPECT_EQ(dragEnds, 1);
}

TEST_F(ShelfDragMonitorX11Test, PressingAndMovingWithoutADragFiresNoEdgeOrBand)
{
    pressAndWait();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The stays at the sides last 0.5 s, longer than the dwell, so the missing drag is what keeps
    // them silent. QRect's right() is the last pixel column, which is within the edge's limit.
    xdotool({"mousemove", "0", "500", "sleep", "0.5", "mousemove", QString::number(screen.center().x()), "3", "sleep",
             "0.2", "mousemove", QString::number(screen.right()), "500", "sleep", "0.5"});
    releaseAndWait();
    EXPECT_TRUE(edges.empty());
    EXPECT_TRUE(tops.empty());
    EXPECT_EQ(dragEnds, 0);
}

TEST_F(ShelfDragMonitorX11Test, WithEveryTriggerOffAPressStartsNoPoll)
{
    monitor->setShakeEnabled(false);
    monitor->setEdgesEnabled(false);
    monitor->setTopEnabled(false);
    // Waiting for the press is what gives the next check its meaning: without it, no poll could
    // just mean that the press had not arrived yet.
    pressAndWait();
    EXPECT_FALSE(monitor->isPolling());
    // Released directly, since there is no poll whose end could be awaited. The button must be up
    // before the next mousedown can count as a press.
    xdotool({"mouseup", "1"});

    monitor->setEdgesEnabled(true);
    pressAndWait();
    EXPECT_TRUE(monitor->isPolling());
    releaseAndWait();
}
