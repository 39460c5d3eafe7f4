/*
 * Resolves an application id to its desktop file and that file's icon, giving none at the first
 * step that fails.
 */
#include "clipboard/views/ClipAppIcons.h"

#include "platform/desktop/ApplicationIcons.h"
#include "platform/desktop/DesktopEntries.h"

std::optional<QIcon> ClipAppIcons::icon(const std::optional<QString> &bundleID)
{
    if (!bundleID || bundleID->isEmpty() || !m_entries)
        return std::nullopt;
    const auto kept = m_found.constFind(*bundleID);
    if (kept != m_found.cend())
        return *kept;
    const std::optional<QString> path = m_entries->find(*bundleID + QStringLiteral(".desktop"));
    if (!path)
        return std::nullopt;
    const QIcon found = ApplicationIcons::icon(*path);
    // Not stored: a null icon in the cache would come back from the next call as a found one.
    if (found.isNull())
        return std::nullopt;
    m_found.insert(*bundleID, found);
    return found;
}
