#include "shelf/views/ShelfGridLayout.h"

#include <algorithm>
#include <cmath>

ShelfGridLayout ShelfGridLayout::forWidth(qreal width)
{
    const qreal available = std::max<qreal>(0, width);
    ShelfGridLayout layout;
    layout.columns = std::max(1, int(std::floor((available + spacing) / (minimumWidth + spacing))));
    layout.tileWidth = std::min(maximumWidth, (available - spacing * (layout.columns - 1)) / layout.columns);
    layout.tileWidth = std::max<qreal>(0, layout.tileWidth);
    return layout;
}
