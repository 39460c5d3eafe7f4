/*
 * Answers for one painted item by asking the widget's element at each call. It keeps the item's
 * key and not its position: index() finds where the key is now, and name, place and state are read
 * there. The owner is a plain pointer, so it must outlive this element.
 */
#include "views/common/PaintedItemAccessible.h"

#include "views/common/PaintedItemsAccessible.h"

#include <QWidget>

PaintedItemAccessible::PaintedItemAccessible(PaintedItemsAccessible *items, QString key)
    : m_items(items), m_key(std::move(key))
{ }

int PaintedItemAccessible::index() const
{
    // The owner is checked first, as its items can't be asked for once its widget is gone. A key
    // at 4 is found at 5 after another item comes in before it.
    return m_items->isValid() ? m_items->indexOfKey(m_key) : -1;
}

bool PaintedItemAccessible::isValid() const
{
    return index() >= 0;
}

QObject *PaintedItemAccessible::object() const
{
    // No QObject stands for a painted item; PaintedItemsAccessible::indexOfChild() tells these
    // elements by this null.
    return nullptr;
}

QWindow *PaintedItemAccessible::window() const
{
    return m_items->window();
}

QAccessibleInterface *PaintedItemAccessible::parent() const
{
    return m_items;
}

QAccessibleInterface *PaintedItemAccessible::child(int) const
{
    return nullptr;
}

int PaintedItemAccessible::childCount() const
{
    return 0;
}

int PaintedItemAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QAccessibleInterface *PaintedItemAccessible::childAt(int, int) const
{
    return nullptr;
}

QString PaintedItemAccessible::text(QAccessible::Text t) const
{
    const int at = index();
    if (at < 0)
        return {};
    switch (t) {
    case QAccessible::Name:
        return m_items->itemName(at);
    case QAccessible::Description:
        return m_items->itemDescription(at);
    default:
        return {};
    }
}

void PaintedItemAccessible::setText(QAccessible::Text, const QString &)
{ }

QRect PaintedItemAccessible::rect() const
{
    const int at = index();
    if (at < 0)
        return {};
    const QWidget *widget = m_items->host();
    const QRect painted = m_items->itemRect(at);
    // Only the corner is mapped to the screen: an item at (10, 20) in a widget at (100, 200)
    // starts at (110, 220) and keeps its size.
    return QRect(widget->mapToGlobal(painted.topLeft()), painted.size());
}

QAccessible::Role PaintedItemAccessible::role() const
{
    return m_items->itemRole();
}

QAccessible::State PaintedItemAccessible::state() const
{
    QAccessible::State state;
    const int at = index();
    if (at < 0) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.selected = m_items->itemSelected(at);
    const QWidget *widget = m_items->host();
    // An item outside the rectangle of a visible widget is offscreen but not invisible; when the
    // widget itself is not visible, it is both.
    if (!widget->isVisible() || !widget->rect().intersects(m_items->itemRect(at))) {
        state.invisible = !widget->isVisible();
        state.offscreen = true;
    }
    return state;
}
