#pragma once

#include "domain/Tint.h"

#include <QList>
#include <QString>
#include <optional>

// The tool pages of the library window, in declaration order.
enum class SidebarTool { cleanup, duplicates, downloadedFrom, screenshots, largeFiles };

QString caseName(SidebarTool tool);
std::optional<SidebarTool> sidebarToolFromCaseName(const QString &name);
QString title(SidebarTool tool);
QString symbol(SidebarTool tool);
Tint tint(SidebarTool tool);

namespace SidebarTools {
const QList<SidebarTool> &allCases();
// The sidebar's "Collections" section.
const QList<SidebarTool> &collections();
} // namespace SidebarTools
