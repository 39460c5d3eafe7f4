#pragma once

#include <QtGlobal>

// The adaptive columns of the file grid: as many columns of at least the minimum width as fit
// the width with the spacing between them, each widened to share the width, up to the
// maximum: n = max(1, floor((W + s) / (min + s))), width = min(max, (W − s(n − 1)) / n).
struct FileGridLayout
{
    int columns = 1;
    qreal tileWidth = 0;

    static constexpr qreal minimumWidth = 140;
    static constexpr qreal maximumWidth = 200;
    static constexpr qreal spacing = 12;

    // The columns for an available width (a negative one counts as 0).
    static FileGridLayout forWidth(qreal width, qreal minimum = minimumWidth, qreal maximum = maximumWidth,
                                   qreal spacing = FileGridLayout::spacing);

    // The width the columns take together.
    qreal usedWidth(qreal spacing = FileGridLayout::spacing) const
    {
        return columns * tileWidth + (columns - 1) * spacing;
    }

    bool operator==(const FileGridLayout &) const = default;
};
