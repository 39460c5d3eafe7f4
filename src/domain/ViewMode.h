/*
 * Gives the two view modes their case names, with no title, symbol or tint.
 */
#pragma once

#include "domain/CaseTable.h"

// How result files are shown.
enum class ViewMode { grid, list };

template <>
struct CaseTraits<ViewMode>
{
    static constexpr CaseTable<ViewMode, 2> table{{{
        {ViewMode::grid, "grid"},
        {ViewMode::list, "list"},
    }}};
};
