#include "shelf/model/ShelfSelection.h"

#include <algorithm>

ShelfSelection::ShelfSelection(QObject *parent) : QObject(parent)
{ }

void ShelfSelection::setSelected(const QSet<QUuid> &selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    Q_EMIT selectionChanged();
}

void ShelfSelection::click(const QUuid &id, Qt::KeyboardModifiers modifiers, const QList<ShelfItem> &order)
{
    if (modifiers.testFlag(Qt::ControlModifier)) {
        QSet<QUuid> selection = m_selected;
        if (selection.contains(id))
            selection.remove(id);
        else
            selection.insert(id);
        setSelected(selection);
        m_anchor = id;
        return;
    }
    if (modifiers.testFlag(Qt::ShiftModifier) && m_anchor) {
        const auto position = [&order](const QUuid &wanted) {
            for (qsizetype i = 0; i < order.size(); ++i) {
                if (order.at(i).id == wanted)
                    return i;
            }
            return qsizetype(-1);
        };
        const qsizetype anchor = position(*m_anchor);
        const qsizetype clicked = position(id);
        if (anchor >= 0 && clicked >= 0) {
            QSet<QUuid> range;
            for (qsizetype i = std::min(anchor, clicked); i <= std::max(anchor, clicked); ++i)
                range.insert(order.at(i).id);
            setSelected(range);
            return;
        }
    }
    if (m_selected.size() == 1 && m_selected.contains(id))
        setSelected({});
    else
        setSelected({id});
    m_anchor = id;
}

void ShelfSelection::selectAll(const QList<ShelfItem> &order)
{
    QSet<QUuid> all;
    all.reserve(order.size());
    for (const ShelfItem &item : order)
        all.insert(item.id);
    setSelected(all);
}

void ShelfSelection::forget(const QSet<QUuid> &ids)
{
    setSelected(m_selected - ids);
}
