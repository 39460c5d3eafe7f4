#pragma once

// Whether tray icons can ever be shown in this session. The platform's tray icons follow the
// tray themselves: one put up before the desktop's tray starts docks once it does, and again
// after the tray restarts. So the question is only whether the display could have a tray at
// all, not whether one runs now.
namespace TrayHost {

// True on X11 (XEmbed or StatusNotifierItem) and Wayland (StatusNotifierItem); false on
// platforms without a desktop, such as offscreen.
bool mayHaveTray();

} // namespace TrayHost
