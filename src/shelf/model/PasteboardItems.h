#pragma once

#include "shelf/model/ShelfItem.h"

#include <QList>
#include <QString>

class QMimeData;

// Turns clipboard and drop contents into shelf items, reading them with PasteboardReader.
namespace PasteboardItems {

// What the mime data holds as shelf items: its files, else its web links, else its first
// image (saved into the dropped-image folder), else its text; empty when nothing is readable.
QList<ShelfItem> read(const QMimeData &data);
// A trimmed web address becomes a link, an absolute path of something that exists a file,
// anything else a text item holding the text as it came.
ShelfItem forText(const QString &text);

} // namespace PasteboardItems
