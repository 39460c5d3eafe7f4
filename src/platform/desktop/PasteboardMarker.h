#pragma once

#include <QString>

// The format that marks the app's own clipboard copies (the shelf's Copy, the history's
// write-back, the recipe copy step), so that the app's clipboard watcher never records them.
// Its value is empty; only its presence counts.
namespace PasteboardMarker {

inline QString type()
{
    return QStringLiteral("app.kavvo.own");
}

} // namespace PasteboardMarker
