/*
 * Draws pictures on first request and returns the kept pixmap afterwards. Each lookup builds a
 * key, returns a match if there is one, and otherwise makes a picture at device pixel size and
 * stores it. Fitted thumbnails are charged by their size against a budget, while icons and shapes
 * sit in plain hashes that are emptied when full.
 */
#include "views/common/TilePictureCache.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Whole hundredths give keys that compare and hash exactly: 1.25 and 1.251 both become 125.
int hundredths(qreal ratio)
{
    return int(std::lround(ratio * 100));
}

QSize devicePixels(const QSizeF &size, qreal ratio)
{
    // At least one pixel each way, since an image with a zero side would be null and could not be
    // painted on.
    return QSize(std::max(1, int(std::lround(size.width() * ratio))),
                 std::max(1, int(std::lround(size.height() * ratio))));
}

QImage blank(const QSize &pixels, qreal ratio)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, a painter on this image works in points: at ratio 2, a 200 pixel image
    // is drawn on as 100 wide.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

TilePictureCache::TilePictureCache() : m_fitted(fittedKilobytes)
{ }

QPixmap TilePictureCache::fitted(const QPixmap &thumbnail, const QSize &well, bool fills, qreal radius, int padding,
                                 qreal ratio)
{
    if (thumbnail.isNull() || well.isEmpty())
        return {};
    const FittedKey key{thumbnail.cacheKey(), well, fills, hundredths(ratio)};
    if (const QPixmap *kept = m_fitted.object(key))
        return *kept;

    const QSizeF logical = thumbnail.deviceIndependentSize();
    QImage picture;
    if (fills) {
        // The well's rounded shape, then the thumbnail covering it, centred, inside that shape.
        picture = blank(devicePixels(well, ratio), ratio);
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.fillPath(roundedPath(QRectF(QPointF(0, 0), QSizeF(well)), radius), Qt::black);
        // From here the black shape is only a mask: SourceIn replaces it with the thumbnail,
        // weighted by the alpha already there. A corner pixel half covered by the shape gets the
        // thumbnail at half strength, which keeps the edge smooth. The shape must therefore be
        // filled before this mode is set.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const QSizeF drawn = logical.scaled(QSizeF(well), Qt::KeepAspectRatioByExpanding);
        // The overhang is split evenly: a 200 by 100 thumbnail in a 100 by 100 well is drawn 200
        // wide from x = -50, losing 50 on each side.
        const QRectF target(QPointF((well.width() - drawn.width()) / 2, (well.height() - drawn.height()) / 2), drawn);
        painter.drawPixmap(target, thumbnail, QRectF(thumbnail.rect()));
    } else {
        const QSizeF area(std::max(1, well.width() - 2 * padding), std::max(1, well.height() - 2 * padding));
        const QSizeF drawn = logical.scaled(area, Qt::KeepAspectRatio);
        picture =
            thumbnail.toImage().scaled(devicePixels(drawn, ratio), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
    }
    auto *made = new QPixmap(QPixmap::fromImage(std::move(picture)));
    const qsizetype bytes = qsizetype(made->width()) * made->height() * 4;
    // Copied before the insert, because QCache owns what it is given and deletes at once an object
    // that costs more than the whole budget. The copy shares the pixels and stays valid.
    const QPixmap result = *made;
    // The cost is in kilobytes, plus 1 so that no picture is free: 200 by 200 pixels are 160000
    // bytes and cost 157.
    m_fitted.insert(key, made, 1 + bytes / 1024);
    return result;
}

QPixmap TilePictureCache::icon(const QIcon &icon, int side, qreal ratio)
{
    const IconKey key{icon.cacheKey(), side, hundredths(ratio)};
    if (const auto kept = m_icons.constFind(key); kept != m_icons.cend())
        return *kept;
    // Checked only after a miss, so a kept icon is returned even when the hash is full.
    if (m_icons.size() >= shapeLimit)
        m_icons.clear();
    // The theme has some types only in smaller sizes, and QIcon::paint never draws a picture
    // larger than it is: the best picture is drawn up to the square, so that every type shows
    // at one size.
    QImage picture = blank(devicePixels(QSizeF(side, side), ratio), ratio);
    const QPixmap best = icon.pixmap(QSize(side, side), ratio);
    if (!best.isNull()) {
        const QSizeF drawn = best.deviceIndependentSize().scaled(QSizeF(side, side), Qt::KeepAspectRatio);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(QPointF((side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn), best,
                           QRectF(best.rect()));
    }
    return *m_icons.insert(key, QPixmap::fromImage(std::move(picture)));
}

QPixmap TilePictureCache::rounded(const QSize &size, const QRectF &shape, qreal radius, const QColor &fill,
                                  const QColor &pen, qreal penWidth, qreal ratio)
{
    const ShapeKey key{size, shape, radius, fill.rgba(), pen.rgba(), penWidth, hundredths(ratio)};
    if (const auto kept = m_shapes.constFind(key); kept != m_shapes.cend())
        return *kept;
    if (m_shapes.size() >= shapeLimit)
        m_shapes.clear();
    QImage picture = blank(devicePixels(QSizeF(size), ratio), ratio);
    {
        // The inner block ends the painter before the image is moved into a pixmap.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = roundedPath(shape, radius);
        if (fill.alpha() > 0)
            painter.fillPath(path, fill);
        // The width is checked too, because Qt draws a pen of width 0 as a line one pixel wide.
        if (pen.alpha() > 0 && penWidth > 0) {
            painter.setPen(QPen(pen, penWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
    }
    return *m_shapes.insert(key, QPixmap::fromImage(std::move(picture)));
}
