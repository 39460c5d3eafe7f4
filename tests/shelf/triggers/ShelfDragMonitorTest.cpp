// The drag monitor over a fake pointer, a fake drag selection and a clock moved by hand.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/x11/ScreenCoordinates.h"
#include "platform/x11/X11Layers.h"
#include "shelf/triggers/ShelfDragMonitor.h"
#include "support/FakePointerMonitor.h"
#include "support/FakeSelectionWatcher.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kTick = 16ms;

class ShelfDragMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
        frame = ScreenCoordinates::current().frameOf(*QGuiApplication::primaryScreen()).frame;
        monitor.start([this](QPointF p) { shakes.push_back(p); },
                      [this](ShelfEdge e, QPointF p) {
                          edges.push_back({e, p});
                      },
                      [this](QScreen *screen) { tops.push_back(screen); }, [this] { ++dragEnds; });
    }

    // Pointer positions are given y-up, as the rules and the callbacks see them.
    QPointF qt(QPointF yUp) const { return ScreenCoordinates::current().toQt(yUp); }
    void press(QPointF yUp) { pointer.press(qt(yUp)); }
    void moveTo(QPointF yUp) { pointer.moveTo(qt(yUp)); }
    void ticks(int count) { clock.advance(count * kTick); }
    QPointF middle() const { return frame.center(); }
    QPointF leftEdge() const { return {frame.x() + 1, frame.center().y()}; }
    QPointF rightEdge() const { return {frame.x() + frame.width() - 1, frame.center().y()}; }
    QPointF topBand() const { return {frame.center().x(), frame.y() + frame.height() - 5}; }

    ManualClock clock;
    FakePointerMonitor pointer;
    FakeSelectionWatcher drags;
    ShelfDragMonitor monitor{&pointer, &drags, clock};
    QRectF frame;

    struct Edge
    {
        ShelfEdge edge;
        QPointF p;
    };
    std::vector<QPointF> shakes;
    std::vector<Edge> edges;
    std::vector<QScreen *> tops;
    int dragEnds = 0;
};

} // namespace

// Nothing dragged: a shake still fires, on the tick of its fifth stroke and only then, while
// the edge and the band stay silent however long they are held.
TEST_F(ShelfDragMonitorTest, AShakeFiresWithoutADragButEdgesAndTheBandDoNot)
{
    const QPointF start = topBand();
    press(start);
    EXPECT_TRUE(monitor.isPolling());
    ticks(1); // the start sample
    for (int stroke = 1; stroke <= 5; ++stroke) {
        const QPointF at(start.x() + (stroke % 2 == 1 ? 24 : 0), start.y());
        moveTo(at);
        if (stroke == 3)
            pointer.press(); // a press during the poll starts nothing over
        ticks(1);
        EXPECT_EQ(shakes.size(), stroke == 5 ? 1u : 0u) << "stroke " << stroke;
        if (stroke == 5) {
            EXPECT_EQ(shakes.front(), at);
        }
    }
    ticks(5);
    moveTo(leftEdge());
    ticks(60);
    EXPECT_EQ(shakes.size(), 1u);
    EXPECT_TRUE(edges.empty());
    EXPECT_TRUE(tops.empty());
}

TEST_F(ShelfDragMonitorTest, AnEdgeFiresOnceAfterTheDwellAndLeavingRestartsIt)
{
    press(middle());
    ticks(1);
    drags.bump(); // a drag begins
    moveTo(leftEdge());
    ticks(19); // 0.288 s at the left edge
    moveTo(middle());
    ticks(1); // leaving forgets the dwell
    moveTo(leftEdge());
    ticks(21); // 0.32 s since it came back
    moveTo(rightEdge());
    ticks(22); // the other edge starts its own dwell: 0.336 s since the first tick there
    EXPECT_TRUE(edges.empty());
    ticks(1); // 0.352 s
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].edge, ShelfEdge::right);
    EXPECT_EQ(edges[0].p, rightEdge());
    // Held longer, or moved along or to another edge: nothing more in this press.
    ticks(30);
    moveTo(leftEdge() + QPointF(0, 40));
    ticks(40);
    EXPECT_EQ(edges.size(), 1u);

    pointer.release();
    ticks(1);
    EXPECT_FALSE(monitor.isPolling());
    EXPECT_EQ(clock.pendingCount(), 0);
    // The next press may fire again.
    press(leftEdge());
    drags.bump();
    ticks(23);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[1].edge, ShelfEdge::left);
    EXPECT_EQ(dragEnds, 0);
}

TEST_F(ShelfDragMonitorTest, TheBandFiresOnceAndItsReleaseEndsTheDrag)
{
    press(middle());
    drags.bump();
    ticks(2);
    moveTo(topBand());
    ticks(1);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0], QGuiApplication::primaryScreen());
    moveTo(middle());
    ticks(3);
    moveTo(topBand());
    ticks(3);
    EXPECT_EQ(tops.size(), 1u);
    EXPECT_EQ(dragEnds, 0);

    pointer.release();
    ticks(1);
    EXPECT_EQ(dragEnds, 1);
    EXPECT_FALSE(monitor.isPolling());
    ticks(10);
    EXPECT_EQ(dragEnds, 1);

    // A press that never reaches the band ends with nothing.
    press(middle());
    drags.bump();
    ticks(5);
    pointer.release();
    ticks(1);
    EXPECT_EQ(dragEnds, 1);
    EXPECT_EQ(tops.size(), 1u);
}

TEST_F(ShelfDragMonitorTest, WithEveryTriggerOffNoPollStartsAndARunningOneFiresNothing)
{
    press(middle());
    drags.bump();
    ticks(1);
    monitor.setShakeEnabled(false);
    monitor.setEdgesEnabled(false);
    monitor.setTopEnabled(false);
    // The poll already running goes on to the release, but nothing fires.
    moveTo(leftEdge());
    ticks(30);
    moveTo(topBand());
    ticks(2);
    EXPECT_TRUE(monitor.isPolling());
    pointer.release();
    ticks(1);
    EXPECT_FALSE(monitor.isPolling());
    EXPECT_TRUE(edges.empty());
    EXPECT_TRUE(tops.empty());

    const int queries = pointer.queries;
    press(middle());
    EXPECT_FALSE(monitor.isPolling());
    EXPECT_EQ(clock.pendingCount(), 0);
    ticks(10);
    EXPECT_EQ(pointer.queries, queries);

    // One trigger back on is enough for the next press.
    monitor.setTopEnabled(true);
    pointer.press();
    EXPECT_TRUE(monitor.isPolling());
}

TEST_F(ShelfDragMonitorTest, TheHookIsInstalledOnceAndStartOnlyReplacesTheCallbacks)
{
    int later = 0;
    monitor.start([&](QPointF) { ++later; }, {}, {}, {});
    EXPECT_EQ(pointer.handlerSets, 1);
    press(middle());
    ticks(1);
    for (const qreal dx : {24, 0, 24, 0, 24}) {
        moveTo(middle() + QPointF(dx, 0));
        ticks(1);
    }
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(shakes.empty());
}

// Without a pointer monitor or a drag watch there is nothing to hook: that is said once, and
// start() keeps the callbacks without doing anything else.
TEST(ShelfDragMonitorWithoutDisplayTest, StartOnlyKeepsTheCallbacks)
{
    ManualClock clock;
    FakePointerMonitor pointer;
    FakeSelectionWatcher drags;
    LogCapture log("app.kavvo.Platform");
    ShelfDragMonitor noPointer(nullptr, &drags, clock);
    ShelfDragMonitor noDrags(&pointer, nullptr, clock);
    EXPECT_EQ(log.messages().size(), 2);
    bool called = false;
    noPointer.start([&](QPointF) { called = true; }, {}, {}, {});
    noDrags.start([&](QPointF) { called = true; }, {}, {}, {});
    EXPECT_EQ(pointer.handlerSets, 0);
    pointer.press({10, 10});
    EXPECT_FALSE(noDrags.isPolling());
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_FALSE(called);
}

// Offscreen, as on a desktop without X11, the layers have neither source to give.
TEST(ShelfDragMonitorWithoutDisplayTest, TheLayersGiveNoSourcesWithoutX11)
{
    ManualClock clock;
    X11Layers x11;
    EXPECT_EQ(x11.pointerMonitor(), nullptr);
    EXPECT_EQ(x11.dragSelection(), nullptr);
    ShelfDragMonitor monitor(x11.pointerMonitor(), x11.dragSelection(), clock);
    monitor.start([](QPointF) {}, {}, {}, {});
    EXPECT_FALSE(monitor.isPolling());
    EXPECT_EQ(clock.pendingCount(), 0);
}
