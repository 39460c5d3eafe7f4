#pragma once

#include "domain/Tint.h"

#include <QColor>
#include <QPalette>

// The named standard colours, each with a light and a dark value.
enum class SystemColor { gray, blue, purple, pink, red, orange, yellow, green, teal, brown };

namespace SystemColors {

QColor color(SystemColor color, bool dark);
// The value for the palette's appearance (light or dark), read when painting.
QColor color(SystemColor color, const QPalette &palette);

// The colour a Tint names: the palette's accent, the secondary text colour, or a standard
// colour for the palette's appearance.
QColor tint(Tint tint, const QPalette &palette);

} // namespace SystemColors
