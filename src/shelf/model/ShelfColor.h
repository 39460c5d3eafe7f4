#pragma once

#include "domain/CaseTable.h"

#include <QColor>
#include <QImage>

#include <nlohmann/json.hpp>

// The colour a shelf is shown in; the clipboard history's tags use the same eight. Stored by
// case name ("graphite", "blue", ...), which is part of the index and history file formats.
enum class ShelfColor { graphite, blue, purple, pink, red, orange, yellow, green };

template <>
struct CaseTraits<ShelfColor>
{
    static constexpr CaseTable<ShelfColor, 8> table{{{
        {ShelfColor::graphite, "graphite", u"Graphite", "", Tint::gray},
        {ShelfColor::blue, "blue", u"Blue", "", Tint::blue},
        {ShelfColor::purple, "purple", u"Purple", "", Tint::purple},
        {ShelfColor::pink, "pink", u"Pink", "", Tint::pink},
        {ShelfColor::red, "red", u"Red", "", Tint::red},
        {ShelfColor::orange, "orange", u"Orange", "", Tint::orange},
        {ShelfColor::yellow, "yellow", u"Yellow", "", Tint::yellow},
        {ShelfColor::green, "green", u"Green", "", Tint::green},
    }}};
};

namespace ShelfColors {

// The system colour of a shelf colour in the light or the dark appearance.
QColor systemColor(ShelfColor color, bool dark);

// The 12 × 12 point menu swatch: a filled circle 11 points across, centred, in the colour's
// own (untinted) system colour. The image has devicePixelRatio pixels per point.
QImage swatch(ShelfColor color, bool dark, qreal devicePixelRatio = 1.0);

// The case name as a JSON string, and back: anything but one of the eight names (exact case)
// throws ShelfDecodingError.
nlohmann::ordered_json toJson(ShelfColor color);
ShelfColor fromJson(const nlohmann::ordered_json &value);

} // namespace ShelfColors
