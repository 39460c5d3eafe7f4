#pragma once

#include <QUuid>

#include <optional>

class QMimeData;
struct ShelfItem;

// Dragging one item out of a shelf, and the shelf's own drags inside it. A file goes out as
// its URL (text/uri-list), a link as its URL with its text, a text as plain text; each drag
// also carries the item's id under the shelf's internal type, which only this process reads
// to reorder its items. Drags offer copying only.
namespace ShelfItemDrag {

// The payload of one item's drag. A file that is gone carries only the internal type, so other
// applications receive nothing from it.
QMimeData *mimeData(const ShelfItem &item);

// The item id of a shelf's own drag: the data carries the internal type and comes from this
// process (a drop event from another program has no source); none otherwise.
std::optional<QUuid> reorderedItem(const QMimeData *data, bool fromThisProcess);

} // namespace ShelfItemDrag
