#pragma once

#include "clipboard/engine/ClipDetectionKind.h"
#include "clipboard/engine/ClipKind.h"

#include <QIcon>
#include <QString>

#include <optional>

class ClipAppIcons;

// Display names and symbols of clip kinds and detection kinds, shared by the sidebar, the filter
// titles and the rows, and the icons of the applications clips come from.
namespace ClipboardStyle {

// "Text", "Links", "Images", "Files".
QString name(ClipKind kind);
// "Emails", "Phone Numbers", "Colors", "Codes" (one-time codes), "Code".
QString name(ClipDetectionKind kind);
QString symbol(ClipKind kind);
QString symbol(ClipDetectionKind kind);

// The icon of the installed application with this id (its desktop entry's id), through the
// process's one icon cache; none when the id is missing or no such application is installed.
std::optional<QIcon> appIcon(ClipAppIcons &icons, const std::optional<QString> &bundleID);

} // namespace ClipboardStyle
