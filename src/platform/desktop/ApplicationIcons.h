#pragma once

#include <QIcon>
#include <QString>

// The icon of an installed application, named by the "Icon" key of its desktop file: a theme
// icon name or an absolute image path. GUI thread only; icons are kept per desktop file.
namespace ApplicationIcons {

// The icon of the application whose desktop file is at `desktopFilePath`; a null icon when the
// file can't be read, names no icon, or names one that the theme doesn't have.
QIcon icon(const QString &desktopFilePath);

// The value of the "Icon" key in the "[Desktop Entry]" group of a desktop file's text; empty
// when there is none.
QString iconKey(const QByteArray &desktopFile);

} // namespace ApplicationIcons
