#pragma once

// What the display server offers Kavvo.
namespace Platform {

// True when the application runs on X11 (XWayland included) and Kavvo's own X connection is
// open: global hot keys, drag triggers and other applications' clipboard need it.
bool hasX11();

} // namespace Platform
