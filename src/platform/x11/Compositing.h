#pragma once

// Whether a compositing manager runs on the X screen: only then do translucent windows show
// what lies behind them. Without one, a window's transparent pixels show black, so windows with
// rounded corners cut their shape out instead. False off X11. GUI thread only.
namespace Compositing {

bool isActive();

} // namespace Compositing
