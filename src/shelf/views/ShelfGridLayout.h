#pragma once

#include <QtGlobal>

// The adaptive columns of a shelf's grid (GridColumns): as many columns of at least 88 pixels as
// fit the width with 8 pixels between them, each widened to share the width up to 120.
struct ShelfGridLayout
{
    int columns = 1;
    qreal tileWidth = 0;

    static constexpr qreal minimumWidth = 88;
    static constexpr qreal maximumWidth = 120;
    static constexpr qreal spacing = 8;

    // The columns for an available width (a negative one counts as 0).
    static ShelfGridLayout forWidth(qreal width);

    // The width the columns take together.
    qreal usedWidth() const { return columns * tileWidth + (columns - 1) * spacing; }

    bool operator==(const ShelfGridLayout &) const = default;
};
