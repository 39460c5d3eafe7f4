// The floating panels' window on its own: its kind, its shape without a compositor, its fades
// stepped on a clock moved by hand, and its move by the background.

#include "views/common/FloatingPanel.h"
#include "platform/x11/Compositing.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The opacity of a window is kept in 256 steps.
constexpr double kOpacityStep = 1.0 / 255;

// These two sets of options differ in both flags, so a test that loops over them covers each flag
// on and off.
const FloatingPanel::Options shelfLike{.cornerRadius = 16, .showsWithoutActivating = true, .movesByBackground = true};
const FloatingPanel::Options clipboardLike{
    .cornerRadius = 12, .showsWithoutActivating = false, .movesByBackground = false};

class FloatingPanelTest : public ::testing::Test
{
protected:
    // The size is fixed here because the shape test computes its expected masks from 200 by 150.
    std::unique_ptr<FloatingPanel> makePanel(const FloatingPanel::Options &options)
    {
        auto panel = std::make_unique<FloatingPanel>(clock, options);
        panel->resize(200, 150);
        return panel;
    }

    // A member of the fixture, so it outlives the panels that the tests hold as locals.
    ManualClock clock;
};

} // namespace

TEST_F(FloatingPanelTest, IsAFramelessToolWindowAboveOthersOnADarkTranslucentSurfaceKeptWhenClosed)
{
    for (const auto &options : {shelfLike, clipboardLike}) {
        SCOPED_TRACE(options.showsWithoutActivating ? "shows without activating" : "activates");
        const auto panel = makePanel(options);
        const Qt::WindowFlags flags = panel->windowFlags();
        // Qt::Tool shares bits with other window types, so the whole type is compared under the
        // mask instead of testing a flag.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_EQ(panel->testAttribute(Qt::WA_ShowWithoutActivating), options.showsWithoutActivating);
        EXPECT_FALSE(panel->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(panel->windowHandle()) << "the native window is made with the panel";
        // Lightness runs from 0 to 255: a dark surface under light text.
        EXPECT_LT(panel->palette().color(QPalette::Window).lightness(), 80);
        EXPECT_GT(panel->palette().color(QPalette::WindowText).lightness(), 200);
        ASSERT_TRUE(panel->layout());
        EXPECT_EQ(panel->layout()->contentsMargins(), QMargins());

        panel->orderFront();
        EXPECT_TRUE(panel->isVisible());
        panel->close();
        // Deletion on close is deferred to the event loop, which doesn't run here. Delivering it
        // by hand would destroy a panel that deletes itself, before the visibility is read below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(panel->isVisible());
    }
}

TEST_F(FloatingPanelTest, BroughtToTheFrontItTakesTheActiveWindowOnlyWhenItActivates)
{
    // Brought to the front again while it shows, after another window took the focus. (Whether
    // the first showing activates is the window manager's part: the attribute above asks it.)
    for (const auto &options : {shelfLike, clipboardLike}) {
        SCOPED_TRACE(options.showsWithoutActivating ? "shows without activating" : "activates");
        const auto panel = makePanel(options);
        panel->orderFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QWidget other;
        other.setGeometry(10, 10, 100, 100);
        other.show();
        other.activateWindow();
        // The other window must really be active first, or the checks below could pass without the
        // panel having done anything.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

        panel->orderFront();
        if (options.showsWithoutActivating) {
            // Lets an activation that was wrongly asked for show up before checking that there was
            // none.
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), &other);
        } else {
            // Activation is settled with the window manager and comes later, so it is waited for.
            EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        }
    }
}

TEST_F(FloatingPanelTest, WithoutACompositorItsShapeIsCutToTheRoundedCardAndFollowsItsSize)
{
    for (const bool needsShape : {false, true}) {
        SCOPED_TRACE(needsShape ? "no compositor" : "a compositor");
        const auto panel = makePanel(shelfLike);
        int asked = 0;
        // The test gives the answer itself, so both cases run whatever the display's compositor
        // does, and counts how often it is asked.
        panel->setNeedsWindowShape([&] {
            ++asked;
            return needsShape;
        });
        EXPECT_TRUE(panel->mask().isEmpty()) << "nothing is cut before it shows";
        panel->orderFront();
        // Setting the callback asks nothing; the first showing asks once.
        EXPECT_EQ(asked, 1);
        // An empty region is what mask() returns for a window that isn't cut.
        const QRegion expected = needsShape ? Compositing::roundedShape(QSize(200, 150), 16) : QRegion();
        EXPECT_EQ(panel->mask(), expected);
        if (needsShape) {
            EXPECT_FALSE(panel->mask().contains(QPoint(0, 0))) << "a corner is cut away";
            EXPECT_TRUE(panel->mask().contains(QPoint(100, 75)));
        }

        panel->resize(300, 260);
        // The mask follows the resize alone, without another orderFront(), and keeps the radius of
        // 16.
        EXPECT_EQ(panel->mask(), needsShape ? Compositing::roundedShape(QSize(300, 260), 16) : QRegion());
    }
}

TEST_F(FloatingPanelTest, AFadeStepsTheOpacityOnTheClockAlongItsCurveAndEndsExactlyAtItsTarget)
{
    // One fade of 160 ms. The steps must be in ascending order, since the clock is moved forward
    // from one to the next.
    struct Case
    {
        const char *name;
        qreal from;
        qreal to;
        QEasingCurve::Type easing;
        // Opacities after so long.
        std::vector<std::pair<std::chrono::milliseconds, qreal>> steps;
    };
    // The times are multiples of 16 ms, so each falls on a step. Linear: 16 of 160 ms is a tenth
    // of the way, hence 0.1. InOutQuad is 2t² in its first half: 32 ms gives t = 0.2 and 0.08,
    // mirrored at 128 ms as 0.92. From 0.5 down to 0, half the time leaves 0.25.
    const Case cases[] = {
        {"a linear fade in", 0.0, 1.0, QEasingCurve::Linear, {{0ms, 0.0}, {16ms, 0.1}, {80ms, 0.5}, {144ms, 0.9}}},
        {"a linear fade out", 1.0, 0.0, QEasingCurve::Linear, {{0ms, 1.0}, {48ms, 0.7}, {112ms, 0.3}}},
        {"an eased fade in", 0.0, 1.0, QEasingCurve::InOutQuad, {{32ms, 0.08}, {80ms, 0.5}, {128ms, 0.92}}},
        {"from halfway down", 0.5, 0.0, QEasingCurve::Linear, {{80ms, 0.25}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto panel = makePanel(shelfLike);
        panel->show();
        panel->setWindowOpacity(c.from);
        int done = 0;
        // The cases share one clock, so times are counted from here and not from zero.
        const std::chrono::milliseconds started = clock.elapsed();
        panel->fade(c.to, 160ms, c.easing, [&done] { ++done; });
        EXPECT_TRUE(panel->isFading());
        for (const auto &[after, opacity] : c.steps) {
            // Moves by the difference to the wanted time: from 16 ms to 80 ms after the start it
            // advances 64 ms.
            clock.advance(started + after - clock.elapsed());
            EXPECT_NEAR(panel->windowOpacity(), opacity, kOpacityStep) << after.count() << " ms";
        }
        EXPECT_EQ(done, 0);
        clock.advance(started + 159ms - clock.elapsed());
        EXPECT_EQ(done, 0) << "a millisecond short of its end";
        EXPECT_TRUE(panel->isFading());
        clock.advance(1ms);
        // Compared exactly, unlike the steps before: the end must set the target itself and not a
        // value close to it.
        EXPECT_EQ(panel->windowOpacity(), c.to);
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(panel->isFading());
        EXPECT_EQ(clock.pendingCount(), 0) << "an ended fade asks for no more steps";
    }
}

TEST_F(FloatingPanelTest, AFadeStoppedOrOvertakenStaysWhereItWasAndNeverCallsItsEnd)
{
    // The fades below last 100 ms; the clock moves by whole steps of 16 ms.
    const auto panel = makePanel(clipboardLike);
    panel->show();
    panel->setWindowOpacity(0.0);
    int firstDone = 0;
    panel->fade(1.0, 100ms, QEasingCurve::Linear, [&] { ++firstDone; });
    // Three steps are 48 ms of 100, which leaves the opacity at 0.48.
    clock.advance(3 * FloatingPanel::fadeStep);
    panel->stopFade();
    EXPECT_FALSE(panel->isFading());
    // Long enough for the fade to have ended, had it not been stopped.
    clock.advance(1s);
    EXPECT_NEAR(panel->windowOpacity(), 0.48, kOpacityStep);
    EXPECT_EQ(firstDone, 0);

    // A newer fade takes over from where the opacity is.
    int secondDone = 0;
    int thirdDone = 0;
    panel->fade(1.0, 100ms, QEasingCurve::Linear, [&] { ++secondDone; });
    clock.advance(FloatingPanel::fadeStep);
    const qreal from = panel->windowOpacity();
    // The fade covers the remaining 0.52 in 100 ms, so one step of 16 ms adds 0.0832 and gives
    // about 0.563.
    EXPECT_NEAR(from, 0.48 + 0.52 * 0.16, kOpacityStep);
    panel->fade(0.0, 100ms, QEasingCurve::Linear, [&] { ++thirdDone; });
    clock.advance(3 * FloatingPanel::fadeStep);
    // After 48 of 100 ms, 52% of the starting opacity is left, about 0.293.
    EXPECT_NEAR(panel->windowOpacity(), from * 0.52, kOpacityStep);
    // Completes the 100 ms, which isn't a whole number of steps: the fade ends on its duration and
    // not at the next multiple of 16.
    clock.advance(52ms);
    EXPECT_EQ(panel->windowOpacity(), 0.0);
    // The second fade was overtaken, so its end is never reported, even though its time has passed
    // too.
    EXPECT_EQ(secondDone, 0);
    EXPECT_EQ(thirdDone, 1);

    // A fade of no time ends at once.
    panel->fade(1.0, 0ms, QEasingCurve::Linear, [&] { ++thirdDone; });
    // The clock hasn't moved since the call, so the opacity and the callback are both done within
    // fade() itself.
    EXPECT_EQ(panel->windowOpacity(), 1.0);
    EXPECT_EQ(thirdDone, 2);
    EXPECT_FALSE(panel->isFading());
}

TEST_F(FloatingPanelTest, APanelGoneDuringAFadeTakesNoMoreSteps)
{
    auto panel = makePanel(shelfLike);
    panel->show();
    int done = 0;
    panel->fade(0.0, 100ms, QEasingCurve::Linear, [&done] { ++done; });
    // Between the steps at 16 and 32 ms, so the fade is still under way when the panel goes. A
    // step left behind on the clock would reach a destroyed panel in the second that follows.
    clock.advance(30ms);
    panel.reset();
    clock.advance(1s);
    EXPECT_EQ(done, 0);
}

TEST_F(FloatingPanelTest, OnlyADragOfTheBackgroundPastTheDragDistanceMovesAPanelThatAsksForIt)
{
    struct Case
    {
        const char *name;
        bool movesByBackground;
        Qt::MouseButton button;
        QList<QPointF> moves; // from the press, between press and release
        int expectedMoves;
    };
    const int distance = QApplication::startDragDistance();
    // The limit itself counts as a drag: with a distance of 10, a move of 9 does nothing and a
    // move of 10 starts the move. Further moves of the same press don't start another.
    const Case cases[] = {
        {"a tap", true, Qt::LeftButton, {}, 0},
        {"a wobble short of the drag distance", true, Qt::LeftButton, {{distance - 1.0, 0}}, 0},
        {"a drag", true, Qt::LeftButton, {{0, 1.0 * distance}}, 1},
        {"a long drag moves once", true, Qt::LeftButton, {{0, 1.0 * distance}, {0, 2.0 * distance}, {0, 3.0 * distance}}, 1},
        {"another button", true, Qt::RightButton, {{3.0 * distance, 0}}, 0},
        {"a drag of a panel that doesn't move", false, Qt::LeftButton, {{0, 1.0 * distance}, {0, 3.0 * distance}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FloatingPanel::Options options = shelfLike;
        options.movesByBackground = c.movesByBackground;
        const auto panel = makePanel(options);
        // The events go to this label and not to the panel, so a drag has to work through content
        // that covers the background. The layout makes the label the panel's child, which deletes
        // it.
        auto *background = new QLabel(QStringLiteral("background"));
        panel->layout()->addWidget(background);
        int moves = 0;
        // Counts the moves in place of starting one with the window manager.
        panel->setSystemMove([&moves] { ++moves; });
        panel->show();
        const QPointF at(50, 50);
        // As in real events, a move names no changed button and only the held ones; a press counts
        // its own button among the held, a release no longer does.
        const auto send = [background](QEvent::Type type, QPointF point, Qt::MouseButton button,
                                       Qt::MouseButtons held) {
            QMouseEvent event(type, point, background->mapToGlobal(point), button, held, Qt::NoModifier);
            QApplication::sendEvent(background, &event);
        };
        send(QEvent::MouseButtonPress, at, c.button, c.button);
        for (const QPointF &by : c.moves)
            send(QEvent::MouseMove, at + by, Qt::NoButton, c.button);
        // The release happens where the last move ended, so it adds no distance of its own.
        const QPointF last = c.moves.isEmpty() ? at : at + c.moves.last();
        send(QEvent::MouseButtonRelease, last, c.button, Qt::NoButton);
        // The pointer going on after the release moves nothing.
        send(QEvent::MouseMove, last + QPointF(3 * distance, 3 * distance), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(moves, c.expectedMoves);
    }
}
