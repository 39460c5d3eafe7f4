// The adaptive columns of every grid of tiles: the library's file grid, a shelf's grid and the
// dashboard's cards take their columns from this one formula.

#include "views/common/GridColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

// Runs a table of widths through one call and compares the column count and tile width it returns.
// A further column appears once its minimum and a gap fit: 209 holds one column of 100, while 210
// holds two, as 100 + 10 + 100 = 210. The gaps come off before the columns share the rest, and a
// maximum, where given, caps each share.
TEST(GridColumns, ColumnsAndWidthFollowTheAvailableWidth)
{
    struct Case
    {
        const char *name;
        qreal width;
        qreal minimum;
        std::optional<qreal> maximum;
        qreal spacing;
        int columns;
        qreal tileWidth;
    };
    const Case cases[] = {
        {"a negative width counts as none", -30, 100, 150, 10, 1, 0},
        {"no width", 0, 100, 150, 10, 1, 0},
        {"narrower than one column: one, as wide as there is room", 60, 100, 150, 10, 1, 60},
        {"exactly one minimum column", 100, 100, 150, 10, 1, 100},
        {"one column capped at the maximum", 209, 100, 150, 10, 1, 150},
        {"a second column once it fits with its gap", 210, 100, 150, 10, 2, 100},
        {"columns widened to share the width", 340, 100, 150, 10, 3, (340 - 20) / 3.0},
        {"two columns capped at the maximum", 315, 100, 150, 10, 2, 150},
        {"no maximum: the columns share the whole width", 480, 100, std::nullopt, 10, 4, (480 - 30) / 4.0},
        {"no spacing", 250, 50, std::nullopt, 0, 5, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GridColumns grid = GridColumns::forWidth(c.width, c.minimum, c.maximum, c.spacing);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_NEAR(grid.tileWidth, c.tileWidth, 1e-9);
        // Capped columns may leave room over: at 315 they use 150 + 10 + 150 = 310. A negative
        // width is compared as 0.
        EXPECT_LE(grid.usedWidth(c.spacing), std::max<qreal>(c.width, 0) + 1e-9) << "never wider than the room";
    }
}
