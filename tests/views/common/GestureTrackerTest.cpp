// The gesture tracker of file items, driven by synthetic presses, moves and releases and a
// clock moved by hand.

#include "views/common/GestureTracker.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QList>

using Kind = GestureTracker::Kind;
using Gesture = GestureTracker::Gesture;

namespace {

const QUuid fileA = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
const QUuid fileB = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));

// Each test gets a fresh tracker with the default settings, whose gestures are collected in the
// order they are reported. Time passes only through advance(), so holds and pauses are exact.
class GestureTrackerTest : public ::testing::Test
{
protected:
    GestureTrackerTest()
    {
        tracker = std::make_unique<GestureTracker>([this](const Gesture &g) { gestures.append(g); }, clock,
                                                   GestureTracker::Settings{});
    }

    // Rounded to whole milliseconds, so that a product a hair below one isn't cut to the
    // millisecond before.
    void advance(double seconds) { clock.advance(std::chrono::milliseconds(qRound64(seconds * 1000))); }

    // Held for 50 ms, well short of a long press. The clock stays moved, so two calls in a row
    // make two quick clicks.
    void click(const QUuid &file, QPointF at = {50, 50}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        tracker->press(file, at, Qt::LeftButton, modifiers);
        advance(0.05);
        tracker->release(at, Qt::LeftButton, modifiers);
    }

    QList<Kind> kinds() const
    {
        QList<Kind> list;
        for (const Gesture &g : gestures)
            list.append(g.kind);
        return list;
    }

    ManualClock clock;
    std::unique_ptr<GestureTracker> tracker;
    QList<Gesture> gestures;
};

} // namespace

TEST_F(GestureTrackerTest, ClickIsReportedAtReleaseWithTheModifiersHeldThen)
{
    tracker->press(fileA, {10, 10}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(gestures.isEmpty());
    EXPECT_TRUE(tracker->isPressed());
    EXPECT_EQ(tracker->pressedFileID(), fileA);
    tracker->move({13, 12}); // a little wobble is still a click
    // The press had no modifiers and was at (10, 10); the click below carries the modifiers and
    // the position of the release.
    tracker->release({13, 12}, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);

    ASSERT_EQ(gestures.size(), 1);
    EXPECT_EQ(gestures[0], (Gesture{Kind::click, fileA, {13, 12}, Qt::ControlModifier | Qt::ShiftModifier}));
    EXPECT_FALSE(tracker->isPressed());
    advance(5); // no long press after the release
    EXPECT_EQ(gestures.size(), 1);
}

TEST_F(GestureTrackerTest, DoubleClickNeedsTheSameFileSoonAndNearby)
{
    struct Case
    {
        const char *name;
        QUuid second;
        double pause;
        QPointF at;
        QList<Kind> expected;
    };
    // The pause runs from the first release to the second press. The first click is at (50, 50),
    // so (52, 51) is about 2.2 points away and (60, 50) is 10, which is already too far.
    const Case cases[] = {
        {"same file, soon, near", fileA, 0.1, {52, 51}, {Kind::click, Kind::doubleClick}},
        {"too late", fileA, 0.5, {50, 50}, {Kind::click, Kind::click}},
        {"too far", fileA, 0.1, {60, 50}, {Kind::click, Kind::click}},
        {"another file", fileB, 0.1, {50, 50}, {Kind::click, Kind::click}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gestures.clear();
        // The tracker is shared by the cases, and without this gap a click of the case before
        // could pair with the first one here.
        advance(5); // forget earlier clicks
        click(fileA);
        advance(c.pause);
        click(c.second, c.at);
        EXPECT_EQ(kinds(), c.expected);
        EXPECT_EQ(gestures.last().fileID, c.second);
    }
}

TEST_F(GestureTrackerTest, ThirdQuickClickStartsAFreshPair)
{
    // Four clicks at one place with no pause between them. A double-click uses up both of its
    // clicks, so the third counts as a first one again.
    click(fileA);
    click(fileA);
    click(fileA);
    click(fileA);
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::click, Kind::doubleClick, Kind::click, Kind::doubleClick}));
}

TEST_F(GestureTrackerTest, HoldingFiresLongPressOnceAndSwallowsTheRelease)
{
    tracker->press(fileA, {20, 20}, Qt::LeftButton, Qt::NoModifier);
    // Just short of the 0.4 seconds of a hold; the 0.02 further down takes it past them, to 0.41.
    advance(0.39);
    EXPECT_TRUE(gestures.isEmpty());
    // 9.2 points from the press, so the hold goes on.
    tracker->move({27, 26}); // within 10 points
    advance(0.02);
    ASSERT_EQ(kinds(), QList<Kind>{Kind::longPress});
    EXPECT_EQ(gestures[0].fileID, fileA);
    // The long press reports where the button went down, not where the pointer has wobbled to
    // since.
    EXPECT_EQ(gestures[0].position, QPointF(20, 20));

    tracker->move({60, 20}); // no drag after a long press
    tracker->release({60, 20}, Qt::LeftButton, Qt::NoModifier);
    advance(1);
    EXPECT_EQ(kinds(), QList<Kind>{Kind::longPress});

    // The long press is not the first half of a double-click.
    click(fileA);
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::longPress, Kind::click}));
}

TEST_F(GestureTrackerTest, MovingBeyondTheToleranceCancelsTheHold)
{
    GestureTracker::Settings settings;
    settings.dragDistance = 30; // let the move stay short of a drag
    tracker->setSettings(settings);
    tracker->press(fileA, {0, 0}, Qt::LeftButton, Qt::NoModifier);
    tracker->move({8, 8}); // 11.3 points
    advance(1);
    // Too far for a hold and too near for a drag, the press still ends as a click, however long it
    // lasted.
    tracker->release({8, 8}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(kinds(), QList<Kind>{Kind::click});
}

TEST_F(GestureTrackerTest, DraggingHandsOutThePressedFileOnce)
{
    tracker->press(fileB, {100, 100}, Qt::LeftButton, Qt::ShiftModifier);
    // Five points are short of a drag; the ten points of the next move start it, and the move
    // after that reports nothing more.
    tracker->move({105, 100});
    EXPECT_TRUE(gestures.isEmpty());
    tracker->move({110, 100});
    tracker->move({150, 120});
    // Longer than a hold: a press that became a drag doesn't turn into a long press as well.
    advance(1);
    tracker->release({150, 120}, Qt::LeftButton, Qt::NoModifier);

    ASSERT_EQ(gestures.size(), 1);
    // The position is that of the press. The modifiers are empty although Shift was held at the
    // press.
    EXPECT_EQ(gestures[0], (Gesture{Kind::dragOut, fileB, {100, 100}, Qt::NoModifier}));
}

TEST_F(GestureTrackerTest, RightPressAsksForTheMenuAtOnce)
{
    tracker->press(fileA, {5, 6}, Qt::RightButton, Qt::NoModifier);
    ASSERT_EQ(gestures.size(), 1);
    EXPECT_EQ(gestures[0], (Gesture{Kind::contextMenu, fileA, {5, 6}, Qt::NoModifier}));
    // The menu was reported at the press, so the release adds no gesture.
    tracker->release({5, 6}, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(gestures.size(), 1);

    // A right press during a left press ends it without a click.
    tracker->press(fileA, {5, 6}, Qt::LeftButton, Qt::NoModifier);
    tracker->press(fileB, {5, 6}, Qt::RightButton, Qt::NoModifier);
    tracker->release({5, 6}, Qt::LeftButton, Qt::NoModifier);
    // The left press was dropped by the right one, so neither its release nor the passing of the
    // hold time reports anything.
    advance(1);
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::contextMenu, Kind::contextMenu}));
    EXPECT_EQ(gestures.last().fileID, fileB);
}

TEST_F(GestureTrackerTest, CancelForgetsThePressAndOtherButtonsAreIgnored)
{
    tracker->press(fileA, {0, 0}, Qt::LeftButton, Qt::NoModifier);
    tracker->cancel();
    // Past the hold time, to show that cancelling also ends the wait for a long press; the release
    // after it is no click either.
    advance(1);
    tracker->release({0, 0}, Qt::LeftButton, Qt::NoModifier);
    tracker->press(fileA, {0, 0}, Qt::MiddleButton, Qt::NoModifier);
    tracker->release({0, 0}, Qt::MiddleButton, Qt::NoModifier);
    EXPECT_TRUE(gestures.isEmpty());
    EXPECT_FALSE(tracker->isPressed());
}

// The tests above rely on these defaults: 0.39 seconds must be too short for a hold, and a wobble
// of 9.2 points must not end it.
TEST(GestureTrackerSettings, DefaultsHoldForFourTenthsWithinTenPoints)
{
    const GestureTracker::Settings settings;
    EXPECT_DOUBLE_EQ(settings.holdDuration, 0.4);
    EXPECT_DOUBLE_EQ(settings.holdTolerance, 10);
}
