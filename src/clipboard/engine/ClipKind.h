#pragma once

#include "domain/CaseTable.h"

// What a clip holds. Stored by case name in the history file.
enum class ClipKind { text, link, image, file };

template <>
struct CaseTraits<ClipKind>
{
    static constexpr CaseTable<ClipKind, 4> table{{{
        {ClipKind::text, "text"},
        {ClipKind::link, "link"},
        {ClipKind::image, "image"},
        {ClipKind::file, "file"},
    }}};
};
