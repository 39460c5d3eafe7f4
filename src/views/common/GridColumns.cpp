/*
 * Works out how many tiles fit a width and how wide each becomes.
 */
#include "views/common/GridColumns.h"

#include <algorithm>
#include <cmath>

GridColumns GridColumns::forWidth(qreal width, qreal minimum, std::optional<qreal> maximum, qreal spacing)
{
    const qreal available = std::max<qreal>(0, width);
    GridColumns grid;
    // The last column needs no spacing after it, hence the added one: width 500, minimum 100 and
    // spacing 10 give 510 / 110, so 4 columns sharing 470, or 117.5 each.
    grid.columns = std::max(1, int(std::floor((available + spacing) / (minimum + spacing))));
    const qreal shared = std::max<qreal>(0, (available - spacing * (grid.columns - 1)) / grid.columns);
    grid.tileWidth = maximum ? std::min(*maximum, shared) : shared;
    return grid;
}
