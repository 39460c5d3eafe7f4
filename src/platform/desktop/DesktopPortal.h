#pragma once

#include <QByteArray>

#include <optional>

// The desktop portal (xdg-desktop-portal), through which the desktop's own dialogs open for any
// application. Qt uses it for its file dialogs when its portal platform theme is loaded, which
// it does by itself only inside a sandbox.
namespace DesktopPortal {

// The platform theme that opens Qt's file dialogs through the portal.
inline constexpr char portalTheme[] = "xdgdesktopportal";

// The version of the portal's file chooser when a portal runs on the session bus; nothing
// without a session bus, without a running portal or when it has no file chooser. Asks the bus
// and waits for its answers (at most a quarter of a second each); a portal that isn't running
// is not started.
std::optional<uint> fileChooserVersion();

// The platform theme to ask Qt for: the portal's when the user asked for no theme and the
// running portal can choose folders (file chooser version 3 or later), else none (empty), which
// leaves Qt's choice: the desktop's own theme and its native dialog, or Qt's dialog.
QByteArray platformThemeFor(const QByteArray &requestedTheme, std::optional<uint> fileChooserVersion);

// Sets QT_QPA_PLATFORMTHEME to the portal's theme where platformThemeFor() says so. Call it
// before the application object is made.
void preferPortalDialogs();

} // namespace DesktopPortal
