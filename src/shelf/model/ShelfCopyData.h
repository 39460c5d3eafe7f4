#pragma once

#include "shelf/model/ShelfItem.h"

#include <QList>
#include <QMimeData>

#include <memory>

// What the app puts on the clipboard for shelf items, marked as its own copy so that the app's
// clipboard watcher never records it: the URLs of files and links (text/uri-list), the files
// once more for file managers (x-special/gnome-copied-files), and the texts and link addresses
// as plain text. The shelf's Copy and the recipes' copy step write it.
namespace ShelfCopyData {

std::unique_ptr<QMimeData> forItems(const QList<ShelfItem> &items);

} // namespace ShelfCopyData
