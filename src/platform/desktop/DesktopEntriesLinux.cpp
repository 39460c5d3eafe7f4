/*
 * Joins the id to each folder in order and returns the first file found, so with the folders from
 * searchFolders() a user's entry hides a system one with the same id.
 */
#include "platform/desktop/DesktopEntriesLinux.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

DesktopEntriesLinux::DesktopEntriesLinux(QStringList folders) : m_folders(std::move(folders))
{ }

std::optional<QString> DesktopEntriesLinux::find(const QString &desktopId) const
{
    if (!isSafeId(desktopId))
        return std::nullopt;
    for (const QString &folder : m_folders) {
        const QFileInfo file(QDir(folder), desktopId);
        // Symbolic links are followed: a link to a desktop file counts, while a folder or a
        // dangling link is passed over.
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return std::nullopt;
}

QStringList DesktopEntriesLinux::searchFolders()
{
    // Qt reads XDG_DATA_HOME and XDG_DATA_DIRS (with their defaults) and drops relative entries.
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}
