#include "views/library/FileGridLayout.h"

#include <algorithm>
#include <cmath>

FileGridLayout FileGridLayout::forWidth(qreal width, qreal minimum, qreal maximum, qreal spacing)
{
    width = std::max<qreal>(width, 0);
    FileGridLayout layout;
    layout.columns = std::max(1, int(std::floor((width + spacing) / (minimum + spacing))));
    layout.tileWidth = std::min(maximum, (width - spacing * (layout.columns - 1)) / layout.columns);
    return layout;
}
