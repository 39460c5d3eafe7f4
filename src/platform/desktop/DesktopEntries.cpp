/*
 * Accepts an id only when it is a single path component, by string checks alone, without touching
 * the disk.
 */
#include "platform/desktop/DesktopEntries.h"

bool DesktopEntries::isSafeId(const QString &desktopId)
{
    return !desktopId.isEmpty() && desktopId != u"." && desktopId != u".." && !desktopId.contains(u'/')
        && !desktopId.contains(QChar(u'\0'));
}
