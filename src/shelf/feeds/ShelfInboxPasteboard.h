#pragma once

#include "shelf/model/ShelfItem.h"

#include <QList>

class QMimeData;

// Reads what another application hands over (its selection, or an item of the share spool) as
// shelf items, each with a fresh id and no name. The first of these that the data holds
// decides: its files (one item each), its web links (one each), its image (saved into the
// dropped-image folder: "Image.png", "Image 2.png", …), its text when not blank.
namespace ShelfInboxPasteboard {

QList<ShelfItem> items(const QMimeData &data);
// Items of several hand-overs, in order.
QList<ShelfItem> items(const QList<const QMimeData *> &data);

} // namespace ShelfInboxPasteboard
