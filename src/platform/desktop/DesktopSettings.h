#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// Settings of the user's desktop that the views honour.
namespace DesktopSettings {

// Whether the user asked for less motion: GNOME's animations turned off, or KDE's animation
// speed set to instant. False when neither desktop says so.
bool reduceMotion();

// Calls `changed` after the desktop's motion setting may have changed (GNOME's setting changed,
// or the user's kdeglobals written, made or removed), for as long as `context` lives; then
// reduceMotion() tells the new value. GUI thread only: the watch runs in its event loop.
void onReduceMotionChanged(QObject *context, std::function<void()> changed);

// The rule behind reduceMotion(), from what each desktop says (nothing when it says nothing).
bool reduceMotionFrom(std::optional<bool> gnomeEnableAnimations, std::optional<double> kdeAnimationDurationFactor);

// KDE's animation speed factor from the kdeglobals file at `path`; nothing when the file or
// the key is missing or unreadable.
std::optional<double> kdeAnimationDurationFactor(const QString &path);

} // namespace DesktopSettings
