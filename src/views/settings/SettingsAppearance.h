#pragma once

#include <QPalette>
#include <QString>

#include <optional>

// The colours the stored appearance asks for (the colour scheme of the settings window only).
namespace SettingsAppearance {

// The palette of a stored appearance: light for "light", dark for "dark", none (follow the
// desktop) for "system" and any other value.
std::optional<QPalette> palette(const QString &appearance);

} // namespace SettingsAppearance
