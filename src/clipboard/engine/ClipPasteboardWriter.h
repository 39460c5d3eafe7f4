#pragma once

#include "clipboard/engine/Clip.h"

#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class SystemClipboard;

// Puts a clip back on the clipboard. Everything written carries the app's own marker format
// first, so that the clipboard recorder never records the app's own copies.
namespace ClipPasteboardWriter {

// The format that marks the app's own copies (present with empty data).
QString ownMarkerType();

// The formats of a clip: text; a link as a URI list and text; files as a URI list, their
// paths and the file managers' copied-files list (text alone when no URL was resolved); an
// image as PNG (its recognised text when the PNG cannot be read).
std::unique_ptr<QMimeData> mimeData(const Clip &clip, const std::optional<QUrl> &imageURL, const QList<QUrl> &fileURLs);

// Replaces the clipboard's contents with the clip.
void write(const Clip &clip, const std::optional<QUrl> &imageURL, const QList<QUrl> &fileURLs, SystemClipboard &board);

// Replaces the clipboard's contents with the text alone (also when it is empty).
void writeText(const QString &text, SystemClipboard &board);

// An image clip's recognised text, any other clip's text; empty when absent.
QString plainText(const Clip &clip);

} // namespace ClipPasteboardWriter
