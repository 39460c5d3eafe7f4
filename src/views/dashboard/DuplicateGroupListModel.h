#pragma once

#include "domain/DuplicateGroup.h"

#include <QAbstractListModel>

#include <optional>

class DashboardState;

// The groups of the last duplicate scan as list rows, in the dashboard's order (largest
// reclaimable space first); reset whenever the dashboard's groups are replaced.
class DuplicateGroupListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { detailRole = Qt::UserRole + 1, groupIDRole };

    explicit DuplicateGroupListModel(const DashboardState &dashboard, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: "3 copies · 12.5 MB each"; detail: "Up to 25 MB reclaimable (logical)";
    // accessible text: both, joined.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The group of a row, none for a row that no longer exists.
    std::optional<DuplicateGroup> group(int row) const;

    static QString copiesText(const DuplicateGroup &group);
    static QString reclaimableText(const DuplicateGroup &group);

private:
    const DashboardState &m_dashboard;
};
