/*
 * Passes the shared column computation's count and tile width on as the file grid's own layout.
 */
#include "views/library/FileGridLayout.h"

#include "views/common/GridColumns.h"

FileGridLayout FileGridLayout::forWidth(qreal width, qreal minimum, qreal maximum, qreal spacing)
{
    const GridColumns grid = GridColumns::forWidth(width, minimum, maximum, spacing);
    return {grid.columns, grid.tileWidth};
}
