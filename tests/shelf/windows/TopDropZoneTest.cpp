/*
 * Drives the drop tab at the top of the screen with made-up drag events and a clock moved by hand,
 * and checks its window, its model and its look. The first show makes the window; drag events then
 * go straight to it, mark the model as targeted and hand dropped items to the fixture's callback.
 * A hide closes the model at once, but the window goes away only after a delayed check. A test
 * therefore shows the zone before it sends events, and advances the clock or settles the view
 * before it expects a motion to be over.
 */
#include <gtest/gtest.h>

#include "shelf/windows/DropReceiverView.h"
#include "shelf/windows/TopDropZone.h"
#include "shelf/windows/TopDropZoneView.h"
#include "support/Artifacts.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
#include "views/common/MotionSettings.h"
#include "views/common/Spring.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The caller owns the data and must keep it alive while an event is handled, since a drag event
// holds only a pointer to it.
std::unique_ptr<QMimeData> textData(const QByteArray &text)
{
    auto data = std::make_unique<QMimeData>();
    // Even with no bytes the entry lists text/plain among the formats, so an empty text is taken
    // as a drag and refused only as a drop.
    data->setData(QStringLiteral("text/plain"), text);
    return data;
}

class TopDropZoneTest : public ::testing::Test
{
protected:
    TopDropZone zone{clock, [this](const QList<ShelfItem> &items) { dropped.append(items); }};

    QScreen *screen() const { return QGuiApplication::primaryScreen(); }

    // Sends a drag over the zone's window; true when the window takes it.
    bool enter(const QMimeData &data)
    {
        QDragEnterEvent event(QPoint(150, 40), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone.window(), &event);
        // Being accepted is not enough. The source offers a move as well, and the zone has to
        // answer with a copy so that the source keeps its original.
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(zone.window(), &event);
    }
    // Drops on the zone's window; true when the drop is taken.
    bool drop(const QMimeData &data)
    {
        QDropEvent event(QPointF(150, 40), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone.window(), &event);
        return event.isAccepted();
    }

    ManualClock clock;
    QList<ShelfItem> dropped;
};

} // namespace

TEST(TopDropZoneFrame, CentredOnTheTopEdgeOfTheScreen)
{
    struct Case
    {
        QRect screen;
        QRect expected;
    };
    // The left edge is the screen's left plus half of what the 300 wide tab leaves over: 1440 +
    // (1512 - 300) / 2 = 2046. The top is the screen's own, so a screen above the origin gives
    // -1024, not 0.
    const Case cases[] = {
        {QRect(1440, 0, 1512, 982), QRect(2046, 0, 300, 92)},
        {QRect(0, 0, 1920, 1080), QRect(810, 0, 300, 92)},
        {QRect(-1280, -1024, 1280, 1024), QRect(-790, -1024, 300, 92)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TopDropZone::frame(c.screen), c.expected);
}

TEST_F(TopDropZoneTest, TheFirstShowMakesTheWindowAndLaterOnesReuseIt)
{
    EXPECT_EQ(zone.window(), nullptr);
    zone.hide(); // never shown: nothing to do
    EXPECT_EQ(clock.pendingCount(), 0);

    zone.show(screen());
    DropReceiverView *window = zone.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(zone.isVisible());
    EXPECT_TRUE(zone.model().isOpen());
    EXPECT_FALSE(zone.model().hasNotch());
    EXPECT_EQ(window->geometry(), TopDropZone::frame(screen()->geometry()));
    EXPECT_TRUE(window->acceptDrops());
    const Qt::WindowFlags flags = window->windowFlags();
    // Qt::Tool is made of several bits and testFlag wants them all, so an ordinary window would
    // fail here.
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::BypassWindowManagerHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;

    zone.show(screen());
    // The same window has to come back, because callers keep pointers to it and its view across a
    // hide and a show.
    EXPECT_EQ(zone.window(), window);
}

TEST_F(TopDropZoneTest, HidingWaitsForTheFadeAndAShowInBetweenKeepsTheWindow)
{
    zone.show(screen());
    zone.hide();
    EXPECT_FALSE(zone.model().isOpen());
    clock.advance(100ms);
    EXPECT_TRUE(zone.isVisible());
    zone.show(screen());
    // Now 300 ms after the hide, well past its delayed check. The check found the zone open again
    // and left the window alone.
    clock.advance(200ms);
    EXPECT_TRUE(zone.isVisible());
    EXPECT_TRUE(zone.model().isOpen());

    // Two hides while fading: two checks, both find it closed. (Counted once the tab's own
    // 0.16 s close has run its frames.)
    zone.hide();
    clock.advance(50ms);
    zone.hide();
    clock.advance(120ms);
    // 170 ms after the first hide. The second hide must not restart the close: begun again at 50
    // ms it would run until 210 ms and add a pending frame to the two checks.
    EXPECT_EQ(clock.pendingCount(), 2);
    EXPECT_TRUE(zone.isVisible());
    // At 180 ms the first check has run and taken the window away. The second, 50 ms behind it,
    // then finds nothing left to do.
    clock.advance(10ms);
    EXPECT_FALSE(zone.isVisible());
    clock.advance(50ms);
    EXPECT_EQ(clock.pendingCount(), 0);
    // Once gone, a hide does nothing.
    zone.hide();
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(TopDropZoneTest, ADragOverTheZoneTargetsItUntilItLeaves)
{
    zone.show(screen());
    TopDropZoneView &view = *zone.view();
    // Takes the view to the end of its motion without moving the clock, so the picture and the
    // values below are final ones.
    view.settle();
    saveArtifact(*zone.window(), QStringLiteral("top-drop-zone-open"));

    auto unknown = std::make_unique<QMimeData>();
    unknown->setData(QStringLiteral("application/x-unknown"), "1");
    // The format is judged when the drag enters, so an unusable drag never lights up the tab.
    EXPECT_FALSE(enter(*unknown));
    EXPECT_FALSE(zone.model().isTargeted());

    const auto text = textData("hello");
    EXPECT_TRUE(enter(*text));
    EXPECT_TRUE(zone.model().isTargeted());
    view.settle();
    EXPECT_EQ(view.appearance().title, "Release to add");
    EXPECT_EQ(view.appearance().symbol, "tray.and.arrow.down.fill");
    EXPECT_DOUBLE_EQ(view.appearance().scale, 1.04);
    saveArtifact(*zone.window(), QStringLiteral("top-drop-zone-targeted"));

    leave();
    view.settle();
    const TopDropZoneView::Appearance after = view.appearance();
    EXPECT_FALSE(zone.model().isTargeted());
    EXPECT_EQ(after.title, "Drop on Shelf");
    EXPECT_FALSE(after.accent);
    EXPECT_DOUBLE_EQ(after.borderOpacity, 0);
    EXPECT_DOUBLE_EQ(after.scale, 1.0);

    // A new show clears a targeting left from before, at once.
    EXPECT_TRUE(enter(*text));
    // A hide leaves the targeting as it is, and the next show is what resets it.
    zone.hide();
    EXPECT_TRUE(zone.model().isTargeted());
    zone.show(screen());
    EXPECT_FALSE(zone.model().isTargeted());
    // Read without settling or advancing: the emphasis has to jump to 0, or the tab would come
    // back still highlighted.
    EXPECT_DOUBLE_EQ(view.emphasis(), 0);
}

TEST_F(TopDropZoneTest, ADropThatGivesNothingIsRefusedAndOneThatGivesItemsCloses)
{
    zone.show(screen());
    const auto empty = textData("");
    EXPECT_TRUE(enter(*empty)); // what a drag gives is known only at the drop
    EXPECT_FALSE(drop(*empty));
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_FALSE(zone.model().isTargeted());
    EXPECT_TRUE(zone.model().isOpen());
    // Long enough for a delayed check to have run, had the refused drop closed the zone.
    clock.advance(1s);
    EXPECT_TRUE(zone.isVisible());

    const auto text = textData("a note");
    EXPECT_TRUE(enter(*text));
    EXPECT_TRUE(drop(*text));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0].content, ShelfItem::Content::fromText(QStringLiteral("a note")));
    EXPECT_FALSE(zone.model().isOpen());
    // The drop itself closed the zone, with no hide() from the test. Advancing by exactly the
    // delay is enough, as a check due at that very moment runs too.
    clock.advance(TopDropZone::orderOutDelay);
    EXPECT_FALSE(zone.isVisible());
}

TEST(TopDropZoneView, TheTabsLookFromItsState)
{
    struct Case
    {
        bool targeted;
        qreal openness;
        qreal emphasis;
        bool reduceMotion;
        QSizeF size;
        qreal scale;
        qreal opacity;
        qreal shadow;
    };
    // The size runs from 180 x 32 to 300 x 92 with the openness: at 0.5 it is 180 + 60 = 240 by 32
    // + 30 = 62. The opacity equals the openness. Full emphasis adds 0.04 to the scale, and the
    // shadow deepens from 0.25 to 0.45, also under reduced motion.
    const Case cases[] = {
        {false, 1, 0, false, QSizeF(300, 92), 1.0, 1, 0.25},
        {true, 1, 1, false, QSizeF(300, 92), 1.04, 1, 0.45},
        {false, 0, 0, false, QSizeF(180, 32), 1.0, 0, 0.25},
        {false, 0.5, 0, false, QSizeF(240, 62), 1.0, 0.5, 0.25},
        // Reduced motion: no growing or scaling, only the fade.
        {true, 0.5, 1, true, QSizeF(300, 92), 1.0, 0.5, 0.45},
    };
    for (const Case &c : cases) {
        const TopDropZoneView::Appearance look =
            TopDropZoneView::appearance(c.targeted, c.openness, c.emphasis, c.reduceMotion);
        EXPECT_EQ(look.tabSize, c.size);
        EXPECT_DOUBLE_EQ(look.scale, c.scale);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
        EXPECT_DOUBLE_EQ(look.shadowOpacity, c.shadow);
        EXPECT_EQ(look.accent, c.targeted);
        EXPECT_EQ(look.title, c.targeted ? "Release to add" : "Drop on Shelf");
    }
    EXPECT_EQ(TopDropZoneView::rowTopPadding(false), 22);
    EXPECT_EQ(TopDropZoneView::rowTopPadding(true), 30);
}

namespace {

// Sets reduced motion for one test and sets it back, whatever happens in between.
class ReducedMotion
{
public:
    explicit ReducedMotion(bool reduced) { MotionSettings::setReduced(reduced); }
    // The setting is shared by the whole process and would otherwise carry over into later tests.
    // A failed ASSERT returns early from the test, and the destructor still runs. It sets false
    // whatever was there before, so these objects can't be nested.
    ~ReducedMotion() { MotionSettings::setReduced(false); }
};

TEST_F(TopDropZoneTest, TheTabSpringsOpenGrowsWhenTargetedAndEasesShut)
{
    zone.show(screen());
    TopDropZoneView &view = *zone.view();
    // The window is there at once; the tab inside starts collapsed and transparent.
    EXPECT_TRUE(zone.isVisible());
    EXPECT_EQ(view.appearance().tabSize, TopDropZoneView::closedSize);
    EXPECT_EQ(view.appearance().opacity, 0);

    const Spring opening(0.32, 0.72);
    clock.advance(64ms);
    // The spring takes seconds where the clock takes milliseconds. Its value is the share of the
    // way from closed to open, hence 120 times it for the width and 60 times it for the height.
    const double progress = opening.value(0.064);
    EXPECT_NEAR(view.openness(), progress, 1e-9);
    EXPECT_NEAR(view.appearance().tabSize.width(), 180 + 120 * progress, 1e-9);
    EXPECT_NEAR(view.appearance().tabSize.height(), 32 + 60 * progress, 1e-9);
    // From here the values are compared exactly, without a tolerance: a finished motion has to
    // land on its end value, not merely come close to it.
    clock.advance(opening.settleTime());
    EXPECT_EQ(view.openness(), 1);
    EXPECT_EQ(view.appearance().tabSize, TopDropZoneView::openSize);
    EXPECT_EQ(view.appearance().opacity, 1);
    EXPECT_FALSE(view.isMoving());
    saveArtifact(*zone.window(), QStringLiteral("top-drop-zone-opened"));

    // A drag over it: the spring of 0.25 s with 0.75 to 104 %, and a bounce of the symbol.
    const auto text = textData("hello");
    ASSERT_TRUE(enter(*text));
    const Spring targeting(0.25, 0.75);
    clock.advance(48ms);
    EXPECT_NEAR(view.appearance().scale, 1 + 0.04 * targeting.value(0.048), 1e-9);
    // The bounce is under way at 48 ms, and has to be back at exactly 1 once the motion is over.
    EXPECT_GT(view.symbolScale(), 1);
    clock.advance(1s);
    EXPECT_EQ(view.appearance().scale, TopDropZoneView::targetedScale);
    EXPECT_EQ(view.appearance().borderOpacity, 1);
    EXPECT_EQ(view.symbolScale(), 1);
    leave();
    clock.advance(1s);
    EXPECT_EQ(view.appearance().scale, 1);
    EXPECT_EQ(view.appearance().borderOpacity, 0);

    // Closing eases in over 0.16 s: a quarter of the way at half time.
    zone.hide();
    clock.advance(80ms);
    EXPECT_NEAR(view.openness(), 0.75, 1e-9);
    clock.advance(80ms);
    EXPECT_EQ(view.openness(), 0);
    EXPECT_EQ(view.appearance().tabSize, TopDropZoneView::closedSize);
    EXPECT_EQ(view.appearance().opacity, 0);
    // The tab was fully transparent at 160 ms. The window follows by 180 ms, so it never vanishes
    // with the tab still in sight.
    clock.advance(20ms);
    EXPECT_FALSE(zone.isVisible());
}

TEST_F(TopDropZoneTest, WithReducedMotionTheTabOnlyFades)
{
    // Set before the show, so that the opening already runs without growth.
    const ReducedMotion reduced(true);
    zone.show(screen());
    TopDropZoneView &view = *zone.view();
    const auto text = textData("hello");
    QList<qreal> opacities;
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(view.appearance().tabSize, TopDropZoneView::openSize) << frame;
        // Read before the clock moves, so the first value belongs to time 0. The last advance ends
        // at 160 ms, where the fade must be complete.
        opacities.append(view.appearance().opacity);
        clock.advance(16ms);
    }
    EXPECT_EQ(opacities.first(), 0);
    // Equal neighbours count as sorted, so the fade may reach 1 early and stay there.
    EXPECT_TRUE(std::is_sorted(opacities.begin(), opacities.end()));
    EXPECT_EQ(view.appearance().opacity, 1);

    ASSERT_TRUE(enter(*text));
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(view.appearance().scale, 1) << frame;
        EXPECT_EQ(view.symbolScale(), 1) << frame;
        clock.advance(16ms);
    }
    // With no growth or bounce to show it, the border still marks the tab as targeted.
    EXPECT_EQ(view.appearance().borderOpacity, 1);

    zone.hide();
    // Half way through the 0.16 s close the tab keeps its full size, and only its opacity has
    // moved.
    clock.advance(80ms);
    EXPECT_EQ(view.appearance().tabSize, TopDropZoneView::openSize);
    EXPECT_GT(view.appearance().opacity, 0);
    EXPECT_LT(view.appearance().opacity, 1);
}

} // namespace
