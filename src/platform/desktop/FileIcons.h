#pragma once

#include <QIcon>
#include <QString>

// The icons that stand for files of a content type, from the icon theme: the type's own icon,
// else its generic icon, else the generic text icon, else the style's file (or folder) icon,
// so that every type gets one. GUI thread only; icons are kept per type.
namespace FileIcons {

QIcon icon(const QString &mime);

} // namespace FileIcons
