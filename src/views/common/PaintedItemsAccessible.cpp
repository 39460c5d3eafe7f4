/*
 * Joins a widget's painted items and its child widgets into one row of children, items first. An
 * item's element is made when first asked for, registered with Qt and remembered by key, so the
 * same key gives the same element wherever the item has moved. Elements of items that are gone are
 * dropped when a new one is made and they have piled up, and the rest go with this object.
 */
#include "views/common/PaintedItemsAccessible.h"

#include "views/common/PaintedItemAccessible.h"

#include <QSet>
#include <QWidget>

PaintedItemsAccessible::PaintedItemsAccessible(QWidget *widget, QAccessible::Role role, QAccessible::Role itemRole)
    : QAccessibleWidget(widget, role), m_itemRole(itemRole)
{ }

PaintedItemsAccessible::~PaintedItemsAccessible()
{
    // The items' elements point at this one: they go with it.
    for (const QAccessible::Id id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

void PaintedItemsAccessible::itemsReordered(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

QString PaintedItemsAccessible::itemDescription(int) const
{
    return {};
}

bool PaintedItemsAccessible::itemSelected(int) const
{
    return false;
}

int PaintedItemsAccessible::indexOfKey(const QString &key) const
{
    const int count = itemCount();
    for (int index = 0; index < count; ++index) {
        if (itemKey(index) == key)
            return index;
    }
    return -1;
}

int PaintedItemsAccessible::childCount() const
{
    return itemCount() + QAccessibleWidget::childCount();
}

QAccessibleInterface *PaintedItemsAccessible::child(int index) const
{
    if (index < 0)
        return nullptr;
    const int items = itemCount();
    // With 5 items, index 6 is the widget's own child 1.
    if (index >= items)
        return QAccessibleWidget::child(index - items);

    const QString key = itemKey(index);
    if (const auto known = m_items.constFind(key); known != m_items.cend())
        return QAccessible::accessibleInterface(*known);
    // Runs only when a key has no element yet, so repeated look-ups of known items don't pay for
    // it.
    forgetGoneItems();
    auto *element = new PaintedItemAccessible(const_cast<PaintedItemsAccessible *>(this), key);
    // Registering hands the element to Qt, which is why the id is kept and removal goes through
    // deleteAccessibleInterface().
    m_items.insert(key, QAccessible::registerAccessibleInterface(element));
    return element;
}

int PaintedItemsAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // The base class looks children up by their object, which painted items lack. An item of
    // another widget's element gets -1, even if its key is also in use here.
    if (child->object() == nullptr) {
        const auto *item = dynamic_cast<const PaintedItemAccessible *>(child);
        return item && item->items() == this ? indexOfKey(item->key()) : -1;
    }
    const int index = QAccessibleWidget::indexOfChild(child);
    return index < 0 ? -1 : itemCount() + index;
}

QAccessibleInterface *PaintedItemsAccessible::childAt(int x, int y) const
{
    const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
    if (widget()->rect().contains(point)) {
        const int count = itemCount();
        for (int index = 0; index < count; ++index) {
            // Where items overlap, the one with the lowest index is taken.
            if (itemRect(index).contains(point))
                return child(index);
        }
    }
    return QAccessibleWidget::childAt(x, y);
}

void PaintedItemsAccessible::forgetGoneItems() const
{
    const int count = itemCount();
    // 12 elements for 10 items means at least 2 are gone, as keys are unique in the hash. With no
    // more elements than items, some may be stale, but they are too few to be worth building the
    // set.
    if (m_items.size() <= count)
        return;
    QSet<QString> shown;
    shown.reserve(count);
    for (int index = 0; index < count; ++index)
        shown.insert(itemKey(index));
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        // erase() gives the next entry, so only the branch that keeps an entry steps forward.
        it = m_items.erase(it);
    }
}
