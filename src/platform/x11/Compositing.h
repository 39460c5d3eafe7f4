#pragma once

#include <QRegion>
#include <QSize>

// Whether a compositing manager runs on the X screen: only then do translucent windows show
// what lies behind them. Without one, a window's transparent pixels show black, so windows with
// rounded corners cut their shape out instead. GUI thread only.
namespace Compositing {

// False off X11.
bool isActive();

// Whether a window with transparent corners must be cut to its shape: on X11 without a
// compositor.
bool needsWindowShape();

// A rounded rectangle of `size` with corners of `radius`, as a window's mask.
QRegion roundedShape(const QSize &size, qreal radius);

} // namespace Compositing
