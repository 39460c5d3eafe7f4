/*
 * Presents a pile's cards to assistive technologies as children of one group element. A factory
 * registered with Qt wraps each stack that Qt asks about, and the element then answers count, key,
 * name and box by reading the stack's items anew on each call. Nothing is cached here, so an index
 * is good only until the pile changes.
 */
#include "shelf/views/FannedStackAccessible.h"

#include "shelf/views/FannedStack.h"
#include "shelf/views/StackCard.h"

namespace {

// Null for another class or a failed cast leaves the object to Qt's other factories.
QAccessibleInterface *makeFannedStackElement(const QString &className, QObject *object)
{
    if (className != QLatin1String("FannedStack"))
        return nullptr;
    auto *stack = qobject_cast<FannedStack *>(object);
    return stack ? new FannedStackAccessible(stack) : nullptr;
}

} // namespace

FannedStackAccessible::FannedStackAccessible(FannedStack *stack)
    : PaintedItemsAccessible(stack, QAccessible::Grouping, QAccessible::Graphic)
{ }

void FannedStackAccessible::install()
{
    QAccessible::installFactory(&makeFannedStackElement);
}

FannedStack *FannedStackAccessible::stack() const
{
    return static_cast<FannedStack *>(widget());
}

int FannedStackAccessible::itemCount() const
{
    return int(stack()->items().size());
}

QString FannedStackAccessible::itemKey(int index) const
{
    // The key comes from the item's id, so it stays with the item when its index shifts.
    return stack()->items().at(index).id.toString(QUuid::WithoutBraces);
}

QString FannedStackAccessible::itemName(int index) const
{
    return stack()->items().at(index).shownTitle();
}

// The card's upright box around its place in the pile; the turn of a few degrees is left out.
QRect FannedStackAccessible::itemRect(int index) const
{
    const QList<ShelfItem> items = stack()->items();
    const ShelfItem &item = items.at(index);
    const QSizeF size = item.content.kind == ShelfItem::Content::Kind::file ? StackCard::kMaxSize : StackCard::kNoteSize;
    const FannedStack::Placement placement = FannedStack::placement(index, int(items.size()));
    QRectF box(QPointF(0, 0), size);
    box.moveCenter(QRectF(stack()->rect()).center() + placement.offset);
    // Rounds outwards, so a box at a fractional offset still covers the whole card.
    return box.toAlignedRect();
}
