#pragma once

#include <QtGlobal>

#include <optional>

// The adaptive columns of a grid of tiles: as many columns of at least the minimum width as fit
// the width with the spacing between them, each widened to share the width, up to the maximum
// when there is one: n = max(1, floor((W + s) / (min + s))), width = min(max, (W − s(n − 1)) / n).
struct GridColumns
{
    int columns = 1;
    qreal tileWidth = 0;

    // The columns for an available width (a negative one counts as 0).
    static GridColumns forWidth(qreal width, qreal minimum, std::optional<qreal> maximum, qreal spacing);

    // The width the columns take together.
    qreal usedWidth(qreal spacing) const { return columns * tileWidth + (columns - 1) * spacing; }

    bool operator==(const GridColumns &) const = default;
};
