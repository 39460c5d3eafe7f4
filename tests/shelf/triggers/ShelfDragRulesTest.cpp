// The edge and top-band rules, in y-up coordinates.
#include <gtest/gtest.h>

#include "shelf/triggers/ShelfDragMonitor.h"

#include <optional>

namespace {

// With y growing upwards a rectangle's y is its lowest line, so the top of this screen is y +
// height = 1080, the value QRectF itself calls bottom().
const QRectF kMain(0, 0, 1920, 1080);
// A shorter screen to the right of the main one, bottom edges aligned.
const QRectF kShortRight(1920, 0, 1280, 720);

// Both sides of the comparison pass through here, so a failing row prints a word instead of a bare
// enum value, and no edge is an answer of its own.
std::string nameOf(std::optional<ShelfEdge> edge)
{
    if (!edge)
        return "none";
    return *edge == ShelfEdge::left ? "left" : "right";
}

} // namespace

TEST(ShelfDragRulesTest, EdgesAreTheOuterSidesOfTheScreens)
{
    struct Row
    {
        const char *name;
        QPointF p;
        // The screen the pointer is on. It is listed in screens too, so the rule must not take it
        // for its own neighbour.
        QRectF frame;
        QList<QRectF> screens;
        std::optional<ShelfEdge> expected;
    };
    // The limit of 2 is inclusive on both sides: x = 2 counts and 3 does not, 1920 - 1918 = 2
    // counts and 2.5 does not. A neighbour's top line still belongs to it, so y = 720 is beside it
    // and gives no edge.
    const Row rows[] = {
        {"1 from the left", {1, 500}, kMain, {kMain}, ShelfEdge::left},
        {"2 from the left", {2, 500}, kMain, {kMain}, ShelfEdge::left},
        {"3 from the left", {3, 500}, kMain, {kMain}, std::nullopt},
        {"2 from the right", {1918, 500}, kMain, {kMain}, ShelfEdge::right},
        {"2.5 from the right", {1917.5, 500}, kMain, {kMain}, std::nullopt},
        {"the middle", {960, 500}, kMain, {kMain}, std::nullopt},
        // The shared edge, where the neighbour lies beside the pointer.
        {"main's right beside the neighbour", {1919, 500}, kMain, {kMain, kShortRight}, std::nullopt},
        {"main's right at the neighbour's top", {1919, 720}, kMain, {kMain, kShortRight}, std::nullopt},
        {"neighbour's left beside main", {1920, 500}, kShortRight, {kMain, kShortRight}, std::nullopt},
        // Above the shorter screen nothing adjoins main's right side.
        {"main's right above the neighbour", {1919, 900}, kMain, {kMain, kShortRight}, ShelfEdge::right},
        {"main's outer left", {0, 900}, kMain, {kMain, kShortRight}, ShelfEdge::left},
        {"neighbour's outer right", {3199, 300}, kShortRight, {kMain, kShortRight}, ShelfEdge::right},
    };
    for (const Row &row : rows)
        EXPECT_EQ(nameOf(ShelfDragMonitor::edge(row.p, row.frame, row.screens)), nameOf(row.expected)) << row.name;
}

TEST(ShelfDragRulesTest, TheTopBandIsTheTopBarPlusSixAtTheMiddle)
{
    struct Row
    {
        const char *name;
        QPointF p;
        // The bar's height is the frame's top less this, so 1043 on kMain means a bar of 37.
        qreal visibleTop;
        bool expected;
    };
    // The depth is the bar, taken as at least 24, plus 6. A bar of 37 gives 43, so the band begins
    // at 1080 - 43 = 1037; a bar of 20 or none gives 30 and begins at 1050. Sideways it reaches
    // 150 from x = 960, both ends included.
    const Row rows[] = {
        {"37 bar, 43 under the top", {960, 1037}, 1043, true},
        {"37 bar, 43.5 under the top", {960, 1036.5}, 1043, false},
        {"hidden bar, 30 under the top", {960, 1050}, 1080, true},
        {"hidden bar, 31 under the top", {960, 1049}, 1080, false},
        {"20 bar counts as 24", {960, 1050}, 1060, true},
        {"20 bar counts as 24, below", {960, 1049}, 1060, false},
        {"150 left of the middle", {810, 1079}, 1043, true},
        {"150 right of the middle", {1110, 1079}, 1043, true},
        {"151 right of the middle", {1111, 1079}, 1043, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ShelfDragMonitor::isTopCentre(row.p, kMain, row.visibleTop), row.expected) << row.name;
    // A screen that doesn't start at the origin: its own middle and top.
    EXPECT_TRUE(ShelfDragMonitor::isTopCentre({2560, 715}, kShortRight, 720));
    // The height fits, but this frame's middle is 1920 + 1280 / 2 = 2560, so x = 960 is far
    // outside the band.
    EXPECT_FALSE(ShelfDragMonitor::isTopCentre({960, 715}, kShortRight, 720));
}
