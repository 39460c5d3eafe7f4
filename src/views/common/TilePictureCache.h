#pragma once

#include <QCache>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>

// The pictures a file tile is painted from, made once and kept, so that painting a tile is a
// few plain copies of pixels: a thumbnail fitted to a well (covering it with its corners
// rounded, or fitted inside its padding), a type's icon at a size, and the rounded fills and
// edges of tiles and wells. Every picture is made for a device pixel ratio.
//
// A fitted thumbnail is kept under the identity of the pixmap it was made from (QPixmap's
// cacheKey, which no other pixmap shares), the well's size and the way it is fitted: a file
// that changes or a tile that shows another file brings another pixmap, and so another
// picture. Fitted thumbnails have a budget in bytes and go least recently used first; icons
// and shapes are few and are dropped together when they grow past a count.
class TilePictureCache
{
public:
    static constexpr int fittedKilobytes = 24 * 1024;
    static constexpr int shapeLimit = 256;

    TilePictureCache();

    // The thumbnail covering a well of `well` points, cropped around its centre with corners of
    // `radius`; or, when `fills` is false, fitted inside the well less `padding` on each side.
    // The picture is never scaled up past the thumbnail's own size when fitted inside.
    QPixmap fitted(const QPixmap &thumbnail, const QSize &well, bool fills, qreal radius, int padding, qreal ratio);

    // The icon's pixmap for a square of `side` points.
    QPixmap icon(const QIcon &icon, int side, qreal ratio);

    // A rectangle of `size` points holding a rounded rectangle `shape` (in the picture's own
    // coordinates) filled with `fill` and outlined with a pen of `penWidth` in `pen` (either
    // transparent for none), antialiased.
    QPixmap rounded(const QSize &size, const QRectF &shape, qreal radius, const QColor &fill, const QColor &pen,
                    qreal penWidth, qreal ratio);

    int fittedCount() const { return int(m_fitted.count()); }

private:
    struct FittedKey
    {
        qint64 source = 0;
        QSize well;
        bool fills = false;
        int ratio = 0; // hundredths
        bool operator==(const FittedKey &) const = default;
    };
    struct ShapeKey
    {
        QSize size;
        QRectF shape;
        qreal radius = 0;
        QRgb fill = 0;
        QRgb pen = 0;
        qreal penWidth = 0;
        int ratio = 0;
        bool operator==(const ShapeKey &) const = default;
    };
    struct IconKey
    {
        qint64 icon = 0;
        int side = 0;
        int ratio = 0;
        bool operator==(const IconKey &) const = default;
    };
    friend size_t qHash(const FittedKey &key, size_t seed)
    {
        return qHashMulti(seed, key.source, key.well.width(), key.well.height(), key.fills, key.ratio);
    }
    friend size_t qHash(const ShapeKey &key, size_t seed)
    {
        return qHashMulti(seed, key.size.width(), key.size.height(), key.shape.x(), key.shape.y(), key.shape.width(),
                          key.shape.height(), key.radius, key.fill, key.pen, key.penWidth, key.ratio);
    }
    friend size_t qHash(const IconKey &key, size_t seed) { return qHashMulti(seed, key.icon, key.side, key.ratio); }

    QCache<FittedKey, QPixmap> m_fitted;
    QHash<ShapeKey, QPixmap> m_shapes;
    QHash<IconKey, QPixmap> m_icons;
};
