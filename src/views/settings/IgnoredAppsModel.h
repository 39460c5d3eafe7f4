#pragma once

class ClipAppIcons;

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QStringList>

#include <optional>

class ClipboardHistory;
class SourceApps;

// The applications whose copies are never recorded, one row each in ascending order of their
// ids. A row's name and icon are looked up when it is first shown, so a long list opens at once:
// the desktop's name for the id (the id itself when the desktop knows none) and the installed
// application's icon (none when it is not installed).
class IgnoredAppsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1 };

    IgnoredAppsModel(ClipboardHistory &history, SourceApps *apps, ClipAppIcons *icons = nullptr,
                     QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const QStringList &ids() const { return m_ids; }

private:
    void reload();

    ClipboardHistory &m_history;
    SourceApps *m_apps;
    ClipAppIcons *m_appIcons;
    QStringList m_ids;
    mutable QHash<QString, QString> m_names;
    mutable QHash<QString, std::optional<QIcon>> m_icons;
};
