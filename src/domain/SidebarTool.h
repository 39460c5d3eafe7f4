/*
 * Lists the tool pages and ties each to its case name, title, symbol and tint at compile time,
 * through a specialization of CaseTraits.
 */
#pragma once

#include "domain/CaseTable.h"

#include <QList>
#include <QString>
#include <optional>

// The tool pages of the library window, in declaration order.
enum class SidebarTool { cleanup, duplicates, downloadedFrom, screenshots, largeFiles };

template <>
struct CaseTraits<SidebarTool>
{
    // The rows follow the enumeration's order. A new tool needs its own row here and the count
    // raised with it, from 5 to 6.
    static constexpr CaseTable<SidebarTool, 5> table{{{
        {SidebarTool::cleanup, "cleanup", u"Clean Up", "trash", Tint::orange},
        {SidebarTool::duplicates, "duplicates", u"Duplicates", "doc.on.doc", Tint::purple},
        {SidebarTool::downloadedFrom, "downloadedFrom", u"Downloaded From", "globe", Tint::blue},
        {SidebarTool::screenshots, "screenshots", u"Screenshots", "camera.viewfinder", Tint::pink},
        {SidebarTool::largeFiles, "largeFiles", u"Large Files", "externaldrive", Tint::brown},
    }}};
};

namespace SidebarTools {
// The sidebar's "Collections" section.
const QList<SidebarTool> &collections();
} // namespace SidebarTools
