#pragma once

#include <QString>

// The user-defaults keys of the shelves. Their defaults are declared where they are read.
namespace ShelfSettings {

inline QString shakeKey()
{
    return QStringLiteral("shelfShakeToOpen");
}

inline QString edgeKey()
{
    return QStringLiteral("shelfDockAtEdges");
}

inline QString notchKey()
{
    return QStringLiteral("shelfTopDropZone");
}

inline QString clipboardKey()
{
    return QStringLiteral("shelfCollectClipboard");
}

} // namespace ShelfSettings
