#pragma once

#include "domain/ShelfColor.h"

#include <QColor>
#include <QImage>

// How the eight shelf colours are painted, on shelves and on the clipboard history's tags.
namespace ShelfColors {

// The system colour of a shelf colour in the light or the dark appearance.
QColor systemColor(ShelfColor color, bool dark);

// The 12 × 12 point menu swatch: a filled circle 11 points across, centred, in the colour's
// own (untinted) system colour. The image has devicePixelRatio pixels per point.
QImage swatch(ShelfColor color, bool dark, qreal devicePixelRatio = 1.0);

} // namespace ShelfColors
