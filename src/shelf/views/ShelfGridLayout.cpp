/*
 * Hands the shelf's tile limits to the shared GridColumns and keeps its column count and tile
 * width.
 */
#include "shelf/views/ShelfGridLayout.h"

#include "views/common/GridColumns.h"

ShelfGridLayout ShelfGridLayout::forWidth(qreal width)
{
    const GridColumns grid = GridColumns::forWidth(width, minimumWidth, maximumWidth, spacing);
    return {grid.columns, grid.tileWidth};
}
