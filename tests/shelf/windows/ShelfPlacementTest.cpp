// Where shelf panels go, in y-up points: a 1440 × 900 screen with a 25-point top bar, so its
// visible frame is (0, 0, 1440, 875).
#include "shelf/windows/ShelfPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

// Checks the arithmetic that places shelf panels, on plain rectangles and without any window. The
// tests go through the choice of screen, the default corner with its cascade, a place beside a
// point or at an edge, the clamp to the visible frame, and the change between compact and expanded
// size. The y axis points up, so a panel's y is its bottom and its top is y plus height. PrintTo
// lets GoogleTest print a rectangle readably when a comparison fails, and it stands in the global
// namespace, as QRectF does, to be found there.
inline void PrintTo(const QRectF &rect, std::ostream *out)
{
    *out << '(' << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ')';
}

namespace {

const QSizeF compact(200, 232);
const QRectF screenFrame(0, 0, 1440, 900);
const QRectF visible(0, 0, 1440, 875);
const QList<ScreenFrame> oneScreen{{screenFrame, visible}};
const QPointF mouse(700, 400);

// Fills in the compact size and the mouse position. The others are the frames of panels already
// shown, which the cascade has to avoid.
QRectF place(std::optional<QPointF> point, std::optional<ShelfEdge> edge, const QList<QRectF> &others = {},
             const QList<ScreenFrame> &screens = oneScreen)
{
    return ShelfPlacement::frame(compact, point, edge, screens, others, mouse);
}

} // namespace

TEST(ShelfPlacement, WithoutAPointGoesTopRightAndCascadesLeftwardsWithGapsUntilTheLeftEdge)
{
    // Top right, 24 inside: x = 1440 − 200 − 24, y = 875 − 232 − 24.
    QList<QRectF> shown;
    // Each x is 212 less than the one before, the width of 200 plus a gap of 12. The sixth is 1216
    // − 5 × 212 = 156.
    const QList<qreal> expectedX{1216, 1004, 792, 580, 368, 156};
    for (qreal x : expectedX) {
        const QRectF frame = place(std::nullopt, std::nullopt, shown);
        EXPECT_EQ(frame, QRectF(x, 619, 200, 232)) << "panel " << shown.size();
        // Each result joins the panels in the way, so the next call has to step past all of them.
        shown.append(frame);
    }
    // One more step would pass the left edge (156 − 212 < 0): it stays where it overlaps.
    EXPECT_EQ(place(std::nullopt, std::nullopt, shown), QRectF(156, 619, 200, 232));
}

TEST(ShelfPlacement, OverlapIsTestedOnTheCandidateInsetByFourPoints)
{
    // The candidate at x = 1216 reaches to 1416: a panel from 1412 on touches only its inset.
    EXPECT_EQ(place(std::nullopt, std::nullopt, {QRectF(1412, 619, 100, 232)}).x(), 1216);
    // The inset candidate runs from 1220 to 1412. A panel that starts at 1411 overlaps it by one
    // point, so the place moves a step left, to 1216 − 212 = 1004.
    EXPECT_EQ(place(std::nullopt, std::nullopt, {QRectF(1411, 619, 100, 232)}).x(), 1004);
}

TEST(ShelfPlacement, NearAPointOrDockedAtAnEdgeKeepsInsideTheVisibleFrame)
{
    struct Case
    {
        const char *name;
        QPointF point;
        std::optional<ShelfEdge> edge;
        QRectF expected;
    };
    // Beside (300, 400): x = 300 + 24 and y = 400 − 116 = 284. The limits are x = 1440 − 200 − 8 =
    // 1232 and y = 875 − 232 − 8 = 635. Docking drops the side margin, so x = 1440 − 200 = 1240 or
    // 0, but keeps the 8 above and below. The point (3, 890) lies in the top bar, above the
    // visible frame, and still ends at y = 635.
    const Case cases[] = {
        {"right of the pointer, centred on it", {300, 400}, std::nullopt, {324, 284, 200, 232}},
        {"near the right edge: 8 inside", {1400, 400}, std::nullopt, {1232, 284, 200, 232}},
        {"near the bottom: 8 above it", {300, 20}, std::nullopt, {324, 8, 200, 232}},
        {"near the top: 8 below it", {300, 870}, std::nullopt, {324, 635, 200, 232}},
        {"docked right: flush with the edge", {1400, 400}, ShelfEdge::right, {1240, 284, 200, 232}},
        {"docked left: flush with the edge", {3, 400}, ShelfEdge::left, {0, 284, 200, 232}},
        {"docked, still 8 inside at the bottom", {1400, 10}, ShelfEdge::right, {1240, 8, 200, 232}},
        {"docked, still 8 inside at the top", {3, 890}, ShelfEdge::left, {0, 635, 200, 232}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(place(c.point, c.edge), c.expected) << c.name;
}

TEST(ShelfPlacement, PicksTheScreenHoldingThePointElseTheFirstAndCopesWithNone)
{
    // A second screen to the right, 1920 × 1080 with no top bar.
    const QList<ScreenFrame> two{{screenFrame, visible}, {QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1080)}};
    EXPECT_EQ(place(std::nullopt, std::nullopt, {}, two), QRectF(1216, 619, 200, 232));
    // Without a point the mouse chooses the screen, here the second: x = 1440 + 1920 − 200 − 24 =
    // 3136 and y = 1080 − 232 − 24 = 824.
    EXPECT_EQ(ShelfPlacement::frame(compact, std::nullopt, std::nullopt, two, {}, QPointF(2000, 500)),
              QRectF(3136, 824, 200, 232));
    // A point on no screen: the first screen's visible frame.
    EXPECT_EQ(place(QPointF(-500, 400), std::nullopt, {}, two), QRectF(8, 284, 200, 232));
    // No screen at all: a visible frame of the panel's own size; the clamp then keeps the
    // maximum (right and top bounds) over the minimum.
    EXPECT_EQ(place(std::nullopt, std::nullopt, {}, {}), QRectF(-8, -8, 200, 232));
}

TEST(ShelfPlacement, APanelLargerThanTheVisibleFrameAlignsToItsRightAndTopBounds)
{
    const QList<ScreenFrame> small{{QRectF(0, 0, 300, 200), QRectF(0, 0, 300, 200)}};
    const QRectF frame = ShelfPlacement::frame(QSizeF(340, 460), QPointF(10, 10), std::nullopt, small, {}, mouse);
    // Nothing can fit, so the upper bounds decide: x = −48 and y = −268. The panel sticks out at
    // the left and the bottom.
    EXPECT_EQ(frame, QRectF(300 - 340 - 8, 200 - 460 - 8, 340, 460));
}

TEST(ShelfPlacement, ExpandingGrowsLeftAtTheRightEdgeElseRightKeepingTheTop)
{
    const QSizeF expanded(340, 460);
    struct Case
    {
        const char *name;
        QRectF old;
        std::optional<QRectF> vf;
        QSizeF size;
        QRectF expected;
    };
    // The top is kept, so with y = 500 the top is 732 and the new y is 732 − 460 = 272. At 1.5
    // from the edge the right side stays at 1438.5, giving x = 1098.5. At 2 the panel grows right
    // from 1238 and is pulled back to 1440 − 340 = 1100, where growing left would have given 1098.
    // Near the bottom, 332 − 460 = −128 is raised to 8.
    const Case cases[] = {
        {"right edge at the visible frame's: grows left", {1240, 500, 200, 232}, visible, expanded,
         {1100, 272, 340, 460}},
        {"right edge 1.5 from it: still grows left", {1238.5, 500, 200, 232}, visible, expanded,
         {1098.5, 272, 340, 460}},
        {"right edge 2 from it: grows right, pulled back inside", {1238, 500, 200, 232}, visible, expanded,
         {1100, 272, 340, 460}},
        {"in the middle: grows right", {600, 500, 200, 232}, visible, expanded, {600, 272, 340, 460}},
        {"near the bottom: the top moves up to keep 8 above it", {600, 100, 200, 232}, visible, expanded,
         {600, 8, 340, 460}},
        {"left of the screen: pulled inside without a margin", {-50, 500, 200, 232}, visible, expanded,
         {0, 272, 340, 460}},
        {"no upper bound on y", {600, 800, 200, 232}, visible, expanded, {600, 572, 340, 460}},
        {"back to compact at the right edge", {1100, 272, 340, 460}, visible, QSizeF(200, 232),
         {1240, 500, 200, 232}},
        {"without a screen: no clamp", {-50, -100, 200, 232}, std::nullopt, expanded, {-50, -328, 340, 460}},
    };
    // The frame is computed from the old one alone, so going back to compact needs no memory of
    // the earlier place: a right edge at 1440 and a top at 732 give (1240, 500) again.
    for (const Case &c : cases)
        EXPECT_EQ(ShelfPlacement::expandedFrame(c.old, c.size, c.vf), c.expected) << c.name;
}
