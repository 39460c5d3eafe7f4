#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <optional>

class DesktopEntries;

// The icons of the applications clips come from, by desktop-entry id (without ".desktop").
// An icon once found is kept for the life of the object; an id with no installed application
// is looked up again on the next request, so an application installed meanwhile shows. The
// composition root makes one and hands it to the panel's views and the settings. GUI thread
// only.
class ClipAppIcons
{
public:
    // Without entries no icon is ever found.
    explicit ClipAppIcons(const DesktopEntries *entries = nullptr) : m_entries(entries) { }

    std::optional<QIcon> icon(const std::optional<QString> &bundleID);

private:
    const DesktopEntries *m_entries;
    QHash<QString, QIcon> m_found;
};
