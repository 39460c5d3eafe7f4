#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Where Kavvo puts the windows it places itself: inside the available area (the screen without
// its panels and docks) of the screen they open on, with the window manager's frame counted.
// A window larger than that area is made smaller first, so that all of it can be reached.
namespace WindowPlacement {

// The screen a window opens on: the one under the pointer, else the primary one; null without
// any screen.
QScreen *screenUnderPointer();

// The window's geometry (its inside, without the frame) for a window of `size` whose frame
// adds `frame`, centred in `area` with its frame; the size is first capped so that the frame
// fits.
QRect fitted(QSize size, const QMargins &frame, const QRect &area);

// The frame the window manager puts around `window`: its own once it has one, else that of
// another of Kavvo's framed windows, else an estimate of a title bar. None for a frameless
// window.
QMargins frameMargins(const QWidget &window);

// Centres `window` on the available area of `screen` (the screen under the pointer when null),
// inside that area with its frame, shrinking a window that is too large for it.
void centreOnScreen(QWidget &window, QScreen *screen = nullptr);

} // namespace WindowPlacement
