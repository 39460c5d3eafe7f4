/*
 * Forwards file actions to FileActionService, adding desktop services where opening and revealing
 * need them. The trash calls pass straight through and never create those services.
 */
#include "app/SystemFileActions.h"

#include "library/actions/FileActionService.h"
#include "platform/desktop/DesktopServicesLinux.h"

// The caller keeps ownership, so `desktop` must outlive this object.
SystemFileActions::SystemFileActions(DesktopServices &desktop) : m_desktop(&desktop)
{ }

SystemFileActions::SystemFileActions() = default;

// Defined here because deleting through the unique_ptr needs the complete type, which the header
// only declares.
SystemFileActions::~SystemFileActions() = default;

DesktopServices &SystemFileActions::desktop()
{
    // The session bus is reached only once a file is opened or shown.
    if (!m_desktop) {
        // m_ownDesktop owns the object; m_desktop points at it, so later calls reuse it.
        m_ownDesktop = std::make_unique<DesktopServicesLinux>();
        m_desktop = m_ownDesktop.get();
    }
    return *m_desktop;
}

void SystemFileActions::open(const QString &path)
{
    FileActionService::open(path, desktop());
}

void SystemFileActions::reveal(const QStringList &paths)
{
    FileActionService::reveal(paths, desktop());
}

std::optional<QString> SystemFileActions::moveToTrash(const QString &path, qint64 expectedSize,
                                                      double expectedModifiedAt)
{
    return FileActionService::moveToTrash(path, expectedSize, expectedModifiedAt);
}

void SystemFileActions::putBack(const QString &trashedPath, const QString &formerPath)
{
    FileActionService::putBack(trashedPath, formerPath);
}
