/*
 * Serves the clips as a one-column list read straight from the history, with no copy kept; a
 * change of the clips resets the whole model.
 */
#include "clipboard/panel/ClipboardTitleModel.h"

#include "clipboard/engine/ClipboardHistory.h"

ClipboardTitleModel::ClipboardTitleModel(ClipboardHistory &history, QObject *parent)
    : QAbstractListModel(parent), m_history(&history)
{
    connect(&history, &ClipboardHistory::clipsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int ClipboardTitleModel::rowCount(const QModelIndex &parent) const
{
    // Rows of a flat list have no children. The guarded pointer turns null once the history is
    // destroyed.
    if (parent.isValid() || !m_history)
        return 0;
    return int(m_history->clips().size());
}

QVariant ClipboardTitleModel::data(const QModelIndex &index, int role) const
{
    if (!m_history || !index.isValid() || index.row() >= m_history->clips().size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_history->clips().at(index.row()).displayTitle();
    return {};
}
