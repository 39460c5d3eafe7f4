#pragma once

#include "clipboard/engine/Clip.h"
#include "shelf/model/ShelfItem.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

#include <optional>

class ClipboardHistory;
class QMimeData;
class QObject;
class QWidget;

// What leaves the clipboard panel: the payload of clips dragged into another application, and
// the shelf items that "Add to Shelf" hands to the shelves.
namespace ClipDrag {

// The URL of a link clip's text; none when it has no text or the text is no absolute URL.
std::optional<QUrl> linkURL(const Clip &clip);

// The payload of the clips, in their order: the texts of text clips (and of links whose text
// is no URL) as one text joined by line feeds; links as URLs (with Mozilla's URL type and their
// text); an image clip's PNG file as a URL, with the PNG itself when it is the only clip; the
// files of file clips as URLs. Files that are gone are left out; null when nothing is left
// to drag. The history resolves the files' bookmarks.
QMimeData *mimeData(const QList<Clip> &clips, ClipboardHistory &history);

// The shelf items of the clips, clip by clip in the order given: a link (none when its text
// is no URL), a copy of an image clip's picture saved among the shelves' dropped images
// ("Image.png", "Image 2.png", ...) so that the shelf keeps it when the clip goes (none when
// the picture can't be read or saved), one file item per file of a file clip, and a text.
// Every item is new and unnamed. `imageFolder` stands in for the dropped-image folder.
QList<ShelfItem> shelfItems(const QList<Clip> &clips, ClipboardHistory &history,
                            const std::optional<QString> &imageFolder = std::nullopt);

// The same items, with the pictures copied away from the GUI thread: `done` gets them on the
// GUI thread once the copies are written, unless `context` is gone by then.
void shelfItemsLater(const QList<Clip> &clips, ClipboardHistory &history, QObject *context,
                     std::function<void(const QList<ShelfItem> &)> done,
                     const std::optional<QString> &imageFolder = std::nullopt);

// Drags the clips out from `source`, for copying only (a nested event loop until the drop);
// nothing when they have nothing to drag.
void start(QWidget *source, const QList<Clip> &clips, ClipboardHistory &history);

} // namespace ClipDrag
