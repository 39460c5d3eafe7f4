#pragma once

#include "clipboard/engine/Clip.h"

#include <QColor>
#include <QString>

#include <optional>

// Colours of colour clips.
namespace ClipColor {

// A colour from "#RRGGBB": every '#' at either end is trimmed, then the first six characters
// must be hex digits in either case; more characters (an alpha pair) are ignored. Anything else
// gives none.
std::optional<QColor> fromHex(const QString &hex);
// The value of the clip's first colour detection.
std::optional<QString> hexOf(const Clip &clip);

} // namespace ClipColor
