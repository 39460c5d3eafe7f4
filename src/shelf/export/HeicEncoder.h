#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Writing HEIC through libheif (HEVC), which Qt's image writers lack. Safe on any thread.
namespace HeicEncoder {

// True when libheif can write HEVC here.
bool isAvailable();
// The image as HEIC bytes at the lossy quality (0 to 1); nothing when encoding fails.
std::optional<QByteArray> encode(const QImage &image, double quality);

} // namespace HeicEncoder
