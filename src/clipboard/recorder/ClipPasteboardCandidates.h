#pragma once

#include "clipboard/engine/ClipCandidate.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

// What one copy becomes, read from the clipboard owner's formats with a single request: the
// files of a URI list, else a web link, else an image as PNG, else the text.
namespace ClipPasteboardCandidates {

// The one format worth reading among those offered, in the order of preference: the URI
// lists of files and links, a browser's link, PNG, JPEG, HEIC, TIFF, then text (UTF-8 first).
// None when nothing readable is offered.
std::optional<QString> chosenFormat(const QStringList &offered);

// The candidate the bytes of that format give; none when they give nothing usable (no file or
// web address in a list, an image that doesn't decode, empty text). Images not offered as PNG
// are decoded and encoded as PNG here, so this may take a while for a large picture.
std::optional<ClipCandidate> candidate(const QString &format, const QByteArray &bytes);

// candidate() on a worker thread for a picture, which also gets its content hash there; a
// finished future otherwise.
QFuture<std::optional<ClipCandidate>> candidateLater(const QString &format, const QByteArray &bytes);

} // namespace ClipPasteboardCandidates
