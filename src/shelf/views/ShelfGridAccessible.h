#pragma once

#include "views/common/PaintedItemsAccessible.h"

class ShelfGrid;

// A shelf's grid as assistive technologies see it: a list with one element per item in shelf
// order, named by the tile's title and described by its size line, selected as the shelf's
// selection says.
class ShelfGridAccessible : public PaintedItemsAccessible
{
public:
    explicit ShelfGridAccessible(ShelfGrid *grid);

    // Has every ShelfGrid made from now on use this element.
    static void install();

    int itemCount() const override;
    QString itemKey(int index) const override;
    QString itemName(int index) const override;
    QString itemDescription(int index) const override;
    QRect itemRect(int index) const override;
    bool itemSelected(int index) const override;
    int indexOfKey(const QString &key) const override;

private:
    ShelfGrid *grid() const;
};
