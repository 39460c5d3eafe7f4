/*
 * Keeps one shared list whose order is set by hand, not by the enumeration.
 */
#include "domain/SidebarTool.h"

namespace SidebarTools {

const QList<SidebarTool> &collections()
{
    static const QList<SidebarTool> list{SidebarTool::screenshots, SidebarTool::downloadedFrom};
    return list;
}

} // namespace SidebarTools
