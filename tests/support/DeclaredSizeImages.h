#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

// Small image files that declare a much larger picture than they hold, as decompression bombs
// do: a few hundred bytes that claim billions of pixels.
namespace DeclaredSizeImages {

// A grey PNG whose header declares `size`, with a few rows of pixel data.
QByteArray png(const QSize &size);

// A small HEVC-coded HEIC whose image size boxes declare `size`; nothing when libheif has no
// HEVC encoder here.
std::optional<QByteArray> heic(const QSize &size);

} // namespace DeclaredSizeImages
