#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Reading the user's images with a bound on the memory and time one decode takes. A file of a
// few hundred kilobytes can declare an image of billions of pixels; decoding it as it asks
// would take gigabytes and minutes. So the size an image declares is read before anything is
// decoded: images that declare more than `maxPixels` are refused unread, and images that
// would be decoded at their full size (no box, or a format that cannot decode scaled, such as
// PNG and HEIF) are refused above `maxFullPixels`. JPEG decodes scaled directly. Safe to call
// from any thread.
namespace BoundedImage {

// 268 megapixels (16384 × 16384): larger images are never read.
inline constexpr qint64 maxPixels = qint64(1) << 28;
// 67 megapixels (8192 × 8192, 256 MB at four bytes a pixel): the most pixels decoded at full
// size, which keeps one decode's peak memory near half a gigabyte for any format.
inline constexpr qint64 maxFullPixels = qint64(1) << 26;

// The image at `path`, upright (its orientation applied), scaled down to fit into `box`
// keeping its aspect ratio (never up); at its full size when `box` is empty. HEIF and AVIF are
// read through libheif, anything else through Qt's image readers, chosen by the contents.
// Nothing when the file is not a regular file, does not decode, or declares an image over the
// limits above. The file is read only through UserFile, so a FIFO never blocks.
std::optional<QImage> read(const QString &path, const QSize &box = {});

// The same, from the start of an open random-access device (a file opened through UserFile),
// which is left at some position within it.
std::optional<QImage> read(QIODevice &device, const QSize &box = {});

// Whether an image of `size` pixels may be decoded: at all (`scaled`), or at its full size.
bool allows(const QSize &size, bool scaled);

} // namespace BoundedImage
