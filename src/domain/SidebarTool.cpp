#include "domain/SidebarTool.h"

namespace {

struct ToolInfo
{
    SidebarTool tool;
    const char *name;
    const char *title;
    const char *symbol;
    Tint tint;
};

constexpr ToolInfo kTools[] = {
    {SidebarTool::cleanup, "cleanup", "Clean Up", "trash", Tint::orange},
    {SidebarTool::duplicates, "duplicates", "Duplicates", "doc.on.doc", Tint::purple},
    {SidebarTool::downloadedFrom, "downloadedFrom", "Downloaded From", "globe", Tint::blue},
    {SidebarTool::screenshots, "screenshots", "Screenshots", "camera.viewfinder", Tint::pink},
    {SidebarTool::largeFiles, "largeFiles", "Large Files", "externaldrive", Tint::brown},
};

const ToolInfo &info(SidebarTool tool)
{
    return kTools[static_cast<int>(tool)];
}

} // namespace

QString caseName(SidebarTool tool)
{
    return QString::fromLatin1(info(tool).name);
}

std::optional<SidebarTool> sidebarToolFromCaseName(const QString &name)
{
    for (const auto &entry : kTools) {
        if (name == QLatin1String(entry.name))
            return entry.tool;
    }
    return std::nullopt;
}

QString title(SidebarTool tool)
{
    return QString::fromUtf8(info(tool).title);
}

QString symbol(SidebarTool tool)
{
    return QString::fromLatin1(info(tool).symbol);
}

Tint tint(SidebarTool tool)
{
    return info(tool).tint;
}

namespace SidebarTools {

const QList<SidebarTool> &allCases()
{
    static const QList<SidebarTool> list{SidebarTool::cleanup, SidebarTool::duplicates, SidebarTool::downloadedFrom,
                                         SidebarTool::screenshots, SidebarTool::largeFiles};
    return list;
}

const QList<SidebarTool> &collections()
{
    static const QList<SidebarTool> list{SidebarTool::screenshots, SidebarTool::downloadedFrom};
    return list;
}

} // namespace SidebarTools
