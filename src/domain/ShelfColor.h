#pragma once

#include "domain/CaseTable.h"

// The colour a shelf is shown in; the clipboard history's tags use the same eight. Stored by
// case name ("graphite", "blue", ...), which is part of the index and history file formats.
// The views turn a colour into its system colour and swatch (views/design/ShelfColors.h).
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
