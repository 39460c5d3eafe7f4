/*
 * Sends each edit of the selection through changing(), which compares the set before and after it,
 * so that an edit without effect stays silent.
 */
#include "shelf/model/ShelfSelection.h"

ShelfSelection::ShelfSelection(QObject *parent) : QObject(parent)
{ }

template<typename Change>
void ShelfSelection::changing(Change &&change)
{
    // A copy, since the edit alters the set in place; a move of the anchor alone emits nothing.
    const QSet<QUuid> before = m_selection.selected();
    change();
    if (m_selection.selected() != before)
        Q_EMIT selectionChanged();
}

void ShelfSelection::setSelected(const QSet<QUuid> &selected)
{
    changing([&] { m_selection.setSelected(selected); });
}

void ShelfSelection::click(const QUuid &id, Qt::KeyboardModifiers modifiers, const ShelfItems &order)
{
    changing([&] { m_selection.click(id, modifiers, order, &ShelfItem::id); });
}

void ShelfSelection::selectAll(const ShelfItems &order)
{
    changing([&] { m_selection.selectAll(order, &ShelfItem::id); });
}

void ShelfSelection::forget(const QSet<QUuid> &ids)
{
    setSelected(m_selection.selected() - ids);
}
