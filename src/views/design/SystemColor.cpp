/*
 * Looks up standard colours in a table with a light and a dark value each, and resolves a Tint to
 * a concrete colour. tint() takes the accent and the secondary text colour from the palette and
 * passes the other names to color(), which picks the variant through Surface::isDark().
 */
#include "views/design/SystemColor.h"

#include "views/design/Surface.h"

#include <array>

namespace {

struct Entry
{
    QRgb light;
    QRgb dark;
};

// In the order of SystemColor.
constexpr std::array<Entry, 10> kColors{{
    {qRgb(142, 142, 147), qRgb(142, 142, 147)}, // gray
    {qRgb(0, 122, 255), qRgb(10, 132, 255)},    // blue
    {qRgb(175, 82, 222), qRgb(191, 90, 242)},   // purple
    {qRgb(255, 45, 85), qRgb(255, 55, 95)},     // pink
    {qRgb(255, 59, 48), qRgb(255, 69, 58)},     // red
    {qRgb(255, 149, 0), qRgb(255, 159, 10)},    // orange
    {qRgb(255, 204, 0), qRgb(255, 214, 10)},    // yellow
    {qRgb(52, 199, 89), qRgb(48, 209, 88)},     // green
    {qRgb(48, 176, 199), qRgb(64, 200, 224)},   // teal
    {qRgb(162, 132, 94), qRgb(172, 142, 104)},  // brown
}};

} // namespace

namespace SystemColors {

QColor color(SystemColor color, bool dark)
{
    // The enum's value is the index, so blue (1) reads the second row. A new or moved enumerator
    // needs the same change in kColors; at() throws for an index past the end instead of reading
    // beyond the table.
    const Entry &entry = kColors.at(static_cast<size_t>(color));
    return QColor::fromRgb(dark ? entry.dark : entry.light);
}

// The parameter isn't called color, as that would hide the function called in the body.
QColor color(SystemColor systemColor, const QPalette &palette)
{
    return color(systemColor, Surface::isDark(palette));
}

QColor tint(Tint tint, const QPalette &palette)
{
    switch (tint) {
    case Tint::accent:
        return palette.color(QPalette::Highlight);
    case Tint::secondary:
        // Follows the palette's text colour, so it needs no separate dark value.
        return Surface::withOpacity(palette.color(QPalette::WindowText), 0.55);
    case Tint::gray:
        return color(SystemColor::gray, palette);
    case Tint::blue:
        return color(SystemColor::blue, palette);
    case Tint::purple:
        return color(SystemColor::purple, palette);
    case Tint::pink:
        return color(SystemColor::pink, palette);
    case Tint::red:
        return color(SystemColor::red, palette);
    case Tint::orange:
        return color(SystemColor::orange, palette);
    case Tint::yellow:
        return color(SystemColor::yellow, palette);
    case Tint::green:
        return color(SystemColor::green, palette);
    case Tint::teal:
        return color(SystemColor::teal, palette);
    case Tint::brown:
        return color(SystemColor::brown, palette);
    }
    // Reached only by a value outside the enum, which gets the plain text colour.
    return palette.color(QPalette::WindowText);
}

} // namespace SystemColors
