#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Writing GIF through giflib, which Qt's image writers lack. One frame, at most 256 colours:
// an image with few colours keeps them exactly, any other is reduced by median cut; pixels
// that are mostly transparent become the one transparent colour. Safe on any thread.
namespace GifEncoder {

// The image as GIF89a bytes; nothing for a null image or when encoding fails.
std::optional<QByteArray> encode(const QImage &image);

} // namespace GifEncoder
