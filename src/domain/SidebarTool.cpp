#include "domain/SidebarTool.h"

#include "domain/CaseTable.h"

namespace {

constexpr CaseTable<SidebarTool, 5> kTools({{
    {SidebarTool::cleanup, "cleanup", u"Clean Up", "trash", Tint::orange},
    {SidebarTool::duplicates, "duplicates", u"Duplicates", "doc.on.doc", Tint::purple},
    {SidebarTool::downloadedFrom, "downloadedFrom", u"Downloaded From", "globe", Tint::blue},
    {SidebarTool::screenshots, "screenshots", u"Screenshots", "camera.viewfinder", Tint::pink},
    {SidebarTool::largeFiles, "largeFiles", u"Large Files", "externaldrive", Tint::brown},
}});

} // namespace

QString caseName(SidebarTool tool)
{
    return kTools.name(tool);
}

std::optional<SidebarTool> sidebarToolFromCaseName(const QString &name)
{
    return kTools.fromName(name);
}

QString title(SidebarTool tool)
{
    return kTools.title(tool);
}

QString symbol(SidebarTool tool)
{
    return kTools.symbol(tool);
}

Tint tint(SidebarTool tool)
{
    return kTools.tint(tool);
}

namespace SidebarTools {

const QList<SidebarTool> &allCases()
{
    static const QList<SidebarTool> list = kTools.allCases();
    return list;
}

const QList<SidebarTool> &collections()
{
    static const QList<SidebarTool> list{SidebarTool::screenshots, SidebarTool::downloadedFrom};
    return list;
}

} // namespace SidebarTools
