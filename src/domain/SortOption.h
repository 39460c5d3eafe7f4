/*
 * Declares the sort orders and gives each a case name and a menu title in a compile-time table.
 */
#pragma once

#include "domain/CaseTable.h"

#include <QList>
#include <QString>
#include <optional>

// The orders of the result list, in the order of the sort menu.
enum class SortOption {
    // Dates and sizes put descending first, names ascending; the table below keeps this order.
    modifiedDescending,
    modifiedAscending,
    nameAscending,
    nameDescending,
    sizeDescending,
    sizeAscending
};

template <>
struct CaseTraits<SortOption>
{
    // In the titles U+25BE points down for descending and U+25B4 up for ascending.
    static constexpr CaseTable<SortOption, 6> table{{{
        {SortOption::modifiedDescending, "modifiedDescending", u"Date Modified \u25BE"},
        {SortOption::modifiedAscending, "modifiedAscending", u"Date Modified \u25B4"},
        {SortOption::nameAscending, "nameAscending", u"Name A\u2013Z"},
        {SortOption::nameDescending, "nameDescending", u"Name Z\u2013A"},
        {SortOption::sizeDescending, "sizeDescending", u"Size \u25BE"},
        {SortOption::sizeAscending, "sizeAscending", u"Size \u25B4"},
    }}};
};
