#pragma once

#include "domain/CaseTable.h"

// The eight shelf colours, which are also the colours of clipboard tags. Stored by case name.
enum class ShelfColor { graphite, blue, purple, pink, red, orange, yellow, green };

template <>
struct CaseTraits<ShelfColor>
{
    static constexpr CaseTable<ShelfColor, 8> table{{{
        {ShelfColor::graphite, "graphite", u"Graphite"},
        {ShelfColor::blue, "blue", u"Blue"},
        {ShelfColor::purple, "purple", u"Purple"},
        {ShelfColor::pink, "pink", u"Pink"},
        {ShelfColor::red, "red", u"Red"},
        {ShelfColor::orange, "orange", u"Orange"},
        {ShelfColor::yellow, "yellow", u"Yellow"},
        {ShelfColor::green, "green", u"Green"},
    }}};
};
