#pragma once

class QWindow;

// Puts a top-level window on every virtual desktop of an EWMH window manager: the
// _NET_WM_DESKTOP property of 0xFFFFFFFF on the window before it maps, and the same request
// sent to the root window while it is mapped (the manager owns the property then). Does
// nothing off X11. GUI thread only.
namespace WindowDesktops {

constexpr unsigned int kAllDesktops = 0xFFFFFFFFu;

void showOnAllDesktops(QWindow &window);

} // namespace WindowDesktops
