#pragma once

#include <QImage>
#include <QString>

namespace HeicWriter {
// Writes `image` to `path` as HEVC-coded HEIC. False when libheif has no HEVC encoder here
// or encoding fails; tests skip their HEIC case then.
bool write(const QImage &image, const QString &path);
} // namespace HeicWriter
