/*
 * Holds two fixed palettes and picks one by the name of the appearance. Each starts from a button
 * and a window colour, from which Qt derives a full set of roles, and then overrides the roles
 * that need an exact colour. No state is kept, so each call builds a fresh palette.
 */
#include "views/settings/SettingsAppearance.h"

#include <QColor>

namespace {

QPalette lightPalette()
{
    // The first argument is the button colour, the second the window colour.
    QPalette light(QColor(0xef, 0xef, 0xef), QColor(0xf5, 0xf5, 0xf5));
    light.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
    light.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
    light.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    light.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    light.setColor(QPalette::ToolTipText, Qt::black);
    // The last value is the alpha: 0x8c is 140 of 255, so placeholder text is the normal text
    // colour at about 55 %.
    light.setColor(QPalette::PlaceholderText, QColor(0x1d, 0x1d, 0x1f, 0x8c));
    light.setColor(QPalette::Highlight, QColor(0x00, 0x7a, 0xff));
    light.setColor(QPalette::HighlightedText, Qt::white);
    light.setColor(QPalette::Link, QColor(0x00, 0x7a, 0xff));
    // Setting a role without a group writes it for all groups, so the disabled shades have to come
    // after the lines above. Alpha 0x60 is about 38 %.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        light.setColor(QPalette::Disabled, role, QColor(0x1d, 0x1d, 0x1f, 0x60));
    return light;
}

QPalette darkPalette()
{
    QPalette dark(QColor(0x3a, 0x3a, 0x3c), QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf7));
    dark.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf7));
    dark.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf7));
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2c, 0x2c, 0x2e));
    dark.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x34));
    dark.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
    dark.setColor(QPalette::ToolTipText, QColor(0xf2, 0xf2, 0xf7));
    dark.setColor(QPalette::PlaceholderText, QColor(0xeb, 0xeb, 0xf5, 0x99));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x0a, 0x84, 0xff));
    // These roles shade bevels and frames; fixed values replace the shades derived from the button
    // colour.
    dark.setColor(QPalette::Light, QColor(0x48, 0x48, 0x4a));
    dark.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x42));
    dark.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2c));
    dark.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    dark.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(0xf2, 0xf2, 0xf7, 0x60));
    return dark;
}

} // namespace

// The match is exact and case-sensitive, so "Dark" gives no palette.
std::optional<QPalette> SettingsAppearance::palette(const QString &appearance)
{
    if (appearance == QLatin1String("light"))
        return lightPalette();
    if (appearance == QLatin1String("dark"))
        return darkPalette();
    return std::nullopt;
}
