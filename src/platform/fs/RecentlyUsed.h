#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

// The desktop's record of recently used files, "recently-used.xbel" in the XDG data folder,
// which GTK and KDE programs keep. Read-only.
namespace RecentlyUsed {

// $XDG_DATA_HOME/recently-used.xbel (~/.local/share/recently-used.xbel).
QString defaultPath();

// When each local file was last used: the latest "visited" or "modified" stamp of its bookmark
// or of any application recorded on it, keyed by the file's path (GTK and Qt escape the
// "file:" addresses differently; decoding them gives the same path). Bookmarks of other
// addresses are left out. An unreadable or missing file, or anything but a regular file, gives an empty map; a
// malformed one gives the bookmarks read before the fault.
QHash<QString, QDateTime> lastUsedDates(const QString &xbelPath = defaultPath());

} // namespace RecentlyUsed
