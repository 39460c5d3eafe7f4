#include "preview/BoundedImage.h"

#include "platform/core/UserFile.h"
#include "preview/HeifImage.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {

// `size` scaled to fit into `box`, keeping its aspect ratio, each side rounded to the nearest
// pixel (QSize::scaled truncates, which makes 1536 × 1024 into 1024 × 682).
QSize fitted(const QSize &size, const QSize &box)
{
    const double factor = std::min(double(box.width()) / size.width(), double(box.height()) / size.height());
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

} // namespace

namespace BoundedImage {

bool allows(const QSize &size, bool scaled)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels <= (scaled ? maxPixels : maxFullPixels);
}

std::optional<QImage> read(const QString &path, const QSize &box)
{
    const std::unique_ptr<QFile> file = UserFile::open(path);
    if (!file)
        return std::nullopt;
    return read(*file, box);
}

std::optional<QImage> read(QIODevice &device, const QSize &box)
{
    const bool boxed = box.isValid() && !box.isEmpty();
    if (HeifImage::looksLikeHeif(device)) {
        // libheif decodes at full size only; HeifImage refuses what would be too large.
        std::optional<QImage> image = HeifImage::read(device, boxed ? std::max(box.width(), box.height()) : 0);
        if (image && boxed && (image->width() > box.width() || image->height() > box.height()))
            *image = image->scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    if (!device.seek(0))
        return std::nullopt;

    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setQuality(90); // smooth scaling after the format's own reduction
    const QSize stored = reader.size(); // as stored, before orientation
    // A reader that cannot tell the size before decoding is left to Qt's own allocation limit.
    if (stored.isValid()) {
        // Other readers take a scaled size too, but decode at full size first and scale after.
        const bool decodesScaled = reader.format() == "jpeg";
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize limit = turned ? box.transposed() : box;
        const bool shrinks = boxed && (stored.width() > limit.width() || stored.height() > limit.height());
        if (!allows(stored, shrinks && decodesScaled))
            return std::nullopt;
        if (shrinks)
            reader.setScaledSize(fitted(stored, limit));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (boxed && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace BoundedImage
