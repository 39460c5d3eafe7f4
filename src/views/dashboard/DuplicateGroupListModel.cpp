/*
 * Serves the dashboard's duplicate groups as list rows without holding a copy: rowCount and group
 * read the dashboard's list at each call, and data gets its group through group(). A change of the
 * groups therefore resets the model, and views ask again. The bounds check in group() turns a
 * stale row into an empty value.
 */
#include "views/dashboard/DuplicateGroupListModel.h"

#include "app/DashboardState.h"
#include "domain/ByteCountFormat.h"

DuplicateGroupListModel::DuplicateGroupListModel(const DashboardState &dashboard, QObject *parent)
    : QAbstractListModel(parent), m_dashboard(dashboard)
{
    connect(&m_dashboard, &DashboardState::changed, this, [this](DashboardState::Changes what) {
        if (!(what & DashboardState::Change::duplicateGroups))
            return;
        // Nothing is stored here to swap between the two calls; the pair tells views to drop their
        // indexes and read again.
        beginResetModel();
        endResetModel();
    });
}

int DuplicateGroupListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent counts zero.
    return parent.isValid() ? 0 : int(m_dashboard.duplicateGroups().size());
}

QVariant DuplicateGroupListModel::data(const QModelIndex &index, int role) const
{
    const std::optional<DuplicateGroup> found = index.isValid() ? group(index.row()) : std::nullopt;
    if (!found)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return copiesText(*found);
    case detailRole:
        return reclaimableText(*found);
    case Qt::AccessibleTextRole:
        return copiesText(*found) + QStringLiteral(", ") + reclaimableText(*found);
    case groupIDRole:
        return found->id;
    default:
        return {};
    }
}

std::optional<DuplicateGroup> DuplicateGroupListModel::group(int row) const
{
    const QList<DuplicateGroup> &groups = m_dashboard.duplicateGroups();
    if (row < 0 || row >= groups.size())
        return std::nullopt;
    // Returned by value, so the caller's group stays valid when the dashboard replaces its list.
    return groups.at(row);
}

QString DuplicateGroupListModel::copiesText(const DuplicateGroup &group)
{
    // A group always has two copies or more, so the word is never singular.
    return QString::number(group.fileIDs.size()) + QStringLiteral(" copies \u00B7 ")
        + ByteCountFormat::string(group.byteSize) + QStringLiteral(" each");
}

QString DuplicateGroupListModel::reclaimableText(const DuplicateGroup &group)
{
    return QStringLiteral("Up to ") + ByteCountFormat::string(group.reclaimableBytes())
        + QStringLiteral(" reclaimable (logical)");
}
