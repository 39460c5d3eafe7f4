// The file grid's adaptive columns.

#include "views/library/FileGridLayout.h"

#include <gtest/gtest.h>

TEST(FileGridLayout, ColumnsAndWidthFollowTheAvailableWidth)
{
    struct Case
    {
        qreal width;
        int columns;
        qreal tileWidth;
    };
    const Case cases[] = {
        {0, 1, 0},                  // nothing to share
        {100, 1, 100},              // narrower than one column: one column, as wide as there is room
        {140, 1, 140},              // exactly one minimum column
        {291, 1, 200},              // one column capped at the maximum
        {292, 2, 140},              // two minimum columns and one gap
        {412, 2, 200},              // two columns at the maximum
        {500, 3, (500 - 24) / 3.0}, // three columns widened to share the width
        {1000, 6, (1000 - 60) / 6.0},
        {2000, 13, 2000.0 / 13 - 12 * 12 / 13.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const FileGridLayout layout = FileGridLayout::forWidth(c.width);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_NEAR(layout.tileWidth, c.tileWidth, 1e-9);
        EXPECT_LE(layout.usedWidth(), std::max<qreal>(c.width, 0) + 1e-9);
    }
}
