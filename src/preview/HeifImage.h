#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Reading HEIF images (.heic, .heif and their AVIF kin) through libheif, which Qt's image
// readers lack. Safe to call from any thread.
namespace HeifImage {

// The primary image of the HEIF file at `path`, decoded with its rotation and mirroring
// applied, as RGB888 (RGBA8888 when it has an alpha channel). When `maxSide` is above 0 the
// image is scaled down, keeping its aspect ratio, so that neither side exceeds it. Nothing
// when the file cannot be read, is not a regular file, is not a HEIF file by its contents,
// declares an image larger than BoundedImage::maxFullPixels (libheif decodes only at full
// size), or does not decode. The file is read only through UserFile, so a FIFO never blocks.
std::optional<QImage> read(const QString &path, int maxSide = 0);

// The same, read from the start of an open random-access device (a file opened through
// UserFile), which is left at some position within it.
std::optional<QImage> read(QIODevice &device, int maxSide = 0);

// The size of the primary image of the HEIF file on an open random-access device, with its
// rotation applied, read from the file's boxes without decoding anything.
std::optional<QSize> declaredSize(QIODevice &device);

// Whether the start of an open random-access device is a HEIF file by its contents; the
// device is left at its start.
bool looksLikeHeif(QIODevice &device);

} // namespace HeifImage
