#pragma once

#include "domain/AnchoredSelection.h"
#include "shelf/model/ShelfItem.h"
#include "shelf/model/ShelfItems.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

// The selected items of one shelf and the anchor of a Shift range. selectionChanged() fires
// only when the set really changes. Lives on the GUI thread.
class ShelfSelection : public QObject
{
    Q_OBJECT

public:
    explicit ShelfSelection(QObject *parent = nullptr);

    const QSet<QUuid> &selected() const { return m_selection.selected(); }
    void setSelected(const QSet<QUuid> &selected);
    bool contains(const QUuid &id) const { return m_selection.contains(id); }
    bool isEmpty() const { return m_selection.isEmpty(); }
    // The item a Shift click measures its range from: the last one clicked without Shift.
    std::optional<QUuid> anchor() const { return m_selection.anchor(); }

    // Updates the selection for a click on the item, whose shelf order is `order`: Ctrl toggles
    // the item, Shift selects the range from the anchor, a plain click selects only the item
    // (or nothing, when it was the only one).
    void click(const QUuid &id, Qt::KeyboardModifiers modifiers, const ShelfItems &order);
    void selectAll(const ShelfItems &order);
    // Unselects the items (gone from the shelf).
    void forget(const QSet<QUuid> &ids);

Q_SIGNALS:
    void selectionChanged();

private:
    // Runs `change` on the selection and tells whether the set changed.
    template<typename Change>
    void changing(Change &&change);

    // A plain click on the only selected item takes it back.
    AnchoredSelection m_selection{{.plainClickOnOnlySelectedClears = true}};
};
