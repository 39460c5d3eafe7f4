#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Makes the picture of one file at a size in pixels, on any thread (it produces QImage only):
// - images are decoded at the requested size (scaled decoding, orientation applied; HEIF
//   through libheif);
// - a PDF gives its first page;
// - any other file gives a valid thumbnail already in the user's freedesktop thumbnail cache,
//   else what a system thumbnailer (a "*.thumbnailer" entry for its type) makes of it,
//   else the content type, whose icon the caller draws on the GUI thread.
// The picture fits the requested size and keeps its aspect ratio; nothing is written to disk
// except the thumbnailer's output in a private temporary folder.
namespace ThumbnailGenerator {

struct Result
{
    QImage image;     // the picture; null when there is none
    QString iconType; // set when the type's icon should stand for the file

    bool isEmpty() const { return image.isNull() && iconType.isEmpty(); }
};

// The picture of the file at path, fitting into box (pixels). Empty for a file that is gone
// or whose contents can't be rendered.
Result generate(const QString &path, const QSize &box);

// The picture in an image file at most as large as box, its orientation applied: decoded at
// (about) that size where the format allows it, HEIF and AVIF through libheif. Null when the
// file doesn't decode.
QImage readImage(const QString &path, const QSize &box);

// The URI under which the freedesktop thumbnail cache files the path: "file://" and the path
// escaped as GLib escapes it (letters, digits and !$&'()*+,-./:=@_~ stay as they are).
QByteArray thumbnailUri(const QString &absolutePath);

// Where the freedesktop thumbnail cache keeps the path's thumbnail of one flavour ("normal",
// "large", "x-large", "xx-large"): $XDG_CACHE_HOME/thumbnails/<flavour>/<md5 of URI>.png.
QString cachedThumbnailPath(const QString &absolutePath, const QString &flavour);

// How long a system thumbnailer may run before it is stopped.
inline constexpr int thumbnailerTimeoutMs = 10000;

} // namespace ThumbnailGenerator
