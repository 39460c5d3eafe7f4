#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The cache folder for images that arrive as bare data (pasted or dropped without a file):
// each is written there under a free name so that it can become a file item. The app never
// deletes these files.
namespace ShelfCache {

// The cache's "Shelf/Dropped" folder, created with its parents when missing. Throws
// ShelfCacheError when it cannot be made.
QString droppedFolder();

// Writes the image bytes of MIME type `type` into the dropped-image folder (or `folder`) as
// "<suggested name without extension>.<type's extension>", "/" and ":" turned into "-", "Image"
// when the name is blank, and " 2", " 3", ... before the extension when taken. Never
// replaces a file. Returns the written file's path; throws ShelfCacheError on failure.
QString saveImage(const QByteArray &data, const std::optional<QString> &suggestedName, const QString &type);
QString saveImage(const QByteArray &data, const std::optional<QString> &suggestedName, const QString &type,
                  const QString &folder);

// The extension an image of this MIME type is saved with ("png" when the type names none).
QString preferredExtension(const QString &type);

// The first of "name", "base 2.ext", "base 3.ext", ... at which nothing exists in `folder`.
QString freeURL(const QString &name, const QString &folder);

} // namespace ShelfCache
