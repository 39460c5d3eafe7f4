/*
 * Judges by the name of Qt's platform plugin alone; the prefix also matches "wayland-egl".
 */
#include "platform/desktop/TrayHost.h"

#include <QGuiApplication>

namespace TrayHost {

bool mayHaveTray()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

} // namespace TrayHost
