/*
 * Updates the selected set and the anchor together for single-item changes; a click moves the
 * anchor even when it leaves the item unselected.
 */
#include "domain/AnchoredSelection.h"

void AnchoredSelection::selectOnly(const std::optional<QUuid> &id)
{
    m_selected = id ? QSet<QUuid>{*id} : QSet<QUuid>{};
    m_anchor = id;
}

AnchoredSelection::Outcome AnchoredSelection::toggle(const QUuid &id)
{
    m_anchor = id;
    // The result of remove tells whether the id was selected, so no separate check is needed.
    if (m_selected.remove(id))
        return Outcome::removed;
    m_selected.insert(id);
    return Outcome::added;
}

AnchoredSelection::Outcome AnchoredSelection::clickAlone(const QUuid &id)
{
    m_anchor = id;
    if (m_options.plainClickOnOnlySelectedClears && m_selected.size() == 1 && m_selected.contains(id)) {
        m_selected.clear();
        return Outcome::cleared;
    }
    m_selected = QSet<QUuid>{id};
    return Outcome::selectedAlone;
}
