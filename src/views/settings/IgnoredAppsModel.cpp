/*
 * Presents the history's ignored ids as a sorted list and rereads them on each change signal.
 * Names and icons are fetched on demand in data() and cached by id rather than by row, so the
 * caches stay valid when reload() moves rows.
 */
#include "views/settings/IgnoredAppsModel.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipboardStyle.h"
#include "platform/x11/SourceApps.h"

#include <algorithm>

IgnoredAppsModel::IgnoredAppsModel(ClipboardHistory &history, SourceApps *apps, ClipAppIcons *icons, QObject *parent)
    : QAbstractListModel(parent), m_history(history), m_apps(apps), m_appIcons(icons)
{
    connect(&m_history, &ClipboardHistory::ignoredBundleIDsChanged, this, &IgnoredAppsModel::reload);
    reload();
}

int IgnoredAppsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant IgnoredAppsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    const QString &id = m_ids.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        auto found = m_names.constFind(id);
        if (found == m_names.cend()) {
            const std::optional<QString> name = m_apps ? m_apps->name(id) : std::nullopt;
            // The fallback to the id is cached as well, so an unknown application is looked up
            // only once.
            found = m_names.insert(id, name && !name->isEmpty() ? *name : id);
        }
        return *found;
    }
    case Qt::DecorationRole: {
        auto found = m_icons.constFind(id);
        if (found == m_icons.cend())
            found = m_icons.insert(id, m_appIcons ? ClipboardStyle::appIcon(*m_appIcons, id) : std::nullopt);
        // An empty optional in the cache means "looked up, no icon", which differs from an id not
        // yet asked for.
        return *found ? QVariant(**found) : QVariant();
    }
    case idRole:
        return id;
    default:
        return {};
    }
}

void IgnoredAppsModel::reload()
{
    QStringList ids(m_history.ignoredBundleIDs().cbegin(), m_history.ignoredBundleIDs().cend());
    std::sort(ids.begin(), ids.end());
    // Both lists are sorted, so this compares content only; skipping the reset lets views keep
    // their selection.
    if (ids == m_ids)
        return;
    beginResetModel();
    m_ids = std::move(ids);
    endResetModel();
}
