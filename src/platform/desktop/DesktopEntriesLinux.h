#pragma once

#include <QStringList>

#include "platform/desktop/DesktopEntries.h"

// Looks desktop files up in the "applications" folders of the XDG data directories.
class DesktopEntriesLinux : public DesktopEntries
{
public:
    // Searches the given folders, earlier ones first.
    explicit DesktopEntriesLinux(QStringList folders);

    std::optional<QString> find(const QString &desktopId) const override;

    // $XDG_DATA_HOME/applications, then the "applications" folder of each entry of
    // $XDG_DATA_DIRS (which includes Flatpak's exports where Flatpak is set up).
    static QStringList searchFolders();

private:
    QStringList m_folders;
};
