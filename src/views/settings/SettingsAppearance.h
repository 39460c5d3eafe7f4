#pragma once

#include <QPalette>
#include <QString>

#include <optional>

// The two settings the settings window owns, and the colours the stored appearance asks for.
namespace SettingsAppearance {

// "system" (the default), "light" or "dark": the colour scheme of the settings window only.
inline QString appearanceKey()
{
    return QStringLiteral("appearance");
}
// "grid" (the default) or "list": the library's view mode as last chosen in the settings.
inline QString defaultViewModeKey()
{
    return QStringLiteral("defaultViewMode");
}

// The palette of a stored appearance: light for "light", dark for "dark", none (follow the
// desktop) for "system" and any other value.
std::optional<QPalette> palette(const QString &appearance);

} // namespace SettingsAppearance
