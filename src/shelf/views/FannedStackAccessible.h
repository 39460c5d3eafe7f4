#pragma once

#include "views/common/PaintedItemsAccessible.h"

class FannedStack;

// The compact card's pile as assistive technologies see it: a group with one picture element
// per card, the front card first, each named by its item's title.
class FannedStackAccessible : public PaintedItemsAccessible
{
public:
    explicit FannedStackAccessible(FannedStack *stack);

    // Has every FannedStack made from now on use this element.
    static void install();

    int itemCount() const override;
    QString itemKey(int index) const override;
    QString itemName(int index) const override;
    QRect itemRect(int index) const override;

private:
    FannedStack *stack() const;
};
