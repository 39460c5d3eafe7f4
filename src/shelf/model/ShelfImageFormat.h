#pragma once

#include "domain/CaseTable.h"

// The output format of prepared images, stored by case name (recipe steps keep it).
// `original` keeps the source's own type when it can be written, else JPEG.
enum class ShelfImageFormat { original, jpeg, png, heic };

template <>
struct CaseTraits<ShelfImageFormat>
{
    static constexpr CaseTable<ShelfImageFormat, 4> table{{{
        {ShelfImageFormat::original, "original"},
        {ShelfImageFormat::jpeg, "jpeg"},
        {ShelfImageFormat::png, "png"},
        {ShelfImageFormat::heic, "heic"},
    }}};
};
