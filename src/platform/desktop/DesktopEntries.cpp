#include "platform/desktop/DesktopEntries.h"

#include "platform/desktop/DesktopEntriesLinux.h"

bool DesktopEntries::isSafeId(const QString &desktopId)
{
    return !desktopId.isEmpty() && desktopId != u"." && desktopId != u".." && !desktopId.contains(u'/')
        && !desktopId.contains(QChar(u'\0'));
}

const DesktopEntries &DesktopEntries::system()
{
    static const DesktopEntriesLinux entries(DesktopEntriesLinux::searchFolders());
    return entries;
}
