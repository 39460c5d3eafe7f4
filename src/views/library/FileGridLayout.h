#pragma once

#include <QtGlobal>

// The adaptive columns of the file grid (GridColumns) with the file grid's widths and spacing.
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
