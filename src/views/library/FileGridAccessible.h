#pragma once

#include "views/common/PaintedItemsAccessible.h"

class FileGridView;

// The library's file grid as assistive technologies see it: a list with one element per tile
// in the grid's order, named by the file's name, size and date as the tile shows them, and
// selected with the view model's selection.
class FileGridAccessible : public PaintedItemsAccessible
{
public:
    explicit FileGridAccessible(FileGridView *grid);

    // Has every FileGridView made from now on use this element.
    static void install();

    int itemCount() const override;
    QString itemKey(int index) const override;
    QString itemName(int index) const override;
    QString itemDescription(int index) const override;
    QRect itemRect(int index) const override;
    bool itemSelected(int index) const override;
    int indexOfKey(const QString &key) const override;

private:
    FileGridView *grid() const;
    QVariant data(int index, int role) const;
};
