// The pictures file tiles are painted from: a thumbnail fitted to a well is made anew for
// another pixmap (another file, or the same file changed) and for another well size, never
// served from what was kept for a different one.

#include "views/common/TilePictureCache.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QPixmap solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

QColor centreOf(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

TEST(TilePictureCache, FittedThumbnailFollowsItsPixmapAndTheWellSize)
{
    TilePictureCache cache;
    const QPixmap red = solid({200, 150}, Qt::red);
    const QPixmap blue = solid({200, 150}, Qt::blue); // another file, or the same file once it changed

    struct Case
    {
        const char *what;
        const QPixmap *source;
        QSize well;
        bool fills;
        qreal ratio;
        QSize pixels; // the picture's size in device pixels
        QColor centre;
    };
    const Case cases[] = {
        {"covers the well", &red, {192, 128}, true, 1, {192, 128}, Qt::red},
        {"another pixmap in the same well", &blue, {192, 128}, true, 1, {192, 128}, Qt::blue},
        {"the first again", &red, {192, 128}, true, 1, {192, 128}, Qt::red},
        {"a narrower well", &red, {132, 128}, true, 1, {132, 128}, Qt::red},
        {"a denser screen", &red, {132, 128}, true, 2, {264, 256}, Qt::red},
        {"inside the padding, keeping its shape", &blue, {192, 128}, false, 1, {149, 112}, Qt::blue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QPixmap fitted = cache.fitted(*c.source, c.well, c.fills, 8, 8, c.ratio);
        EXPECT_EQ(fitted.size(), c.pixels);
        EXPECT_EQ(fitted.devicePixelRatio(), c.ratio);
        EXPECT_EQ(centreOf(fitted), c.centre);
    }
    EXPECT_EQ(cache.fittedCount(), 5); // "the first again" was kept

    // A covering picture takes the well's rounded corners.
    const QImage covering = cache.fitted(red, {192, 128}, true, 8, 8, 1).toImage();
    EXPECT_EQ(covering.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(covering.pixelColor(191, 127).alpha(), 0);
    EXPECT_EQ(covering.pixelColor(8, 8), QColor(Qt::red));
}

TEST(TilePictureCache, ShapesAndIconsAreKeptPerSizeColourAndRatio)
{
    TilePictureCache cache;
    const QPixmap grey = cache.rounded({100, 50}, QRectF(0, 0, 100, 50), 8, Qt::gray, Qt::transparent, 0, 1);
    EXPECT_EQ(grey.cacheKey(),
              cache.rounded({100, 50}, QRectF(0, 0, 100, 50), 8, Qt::gray, Qt::transparent, 0, 1).cacheKey());
    const QPixmap green = cache.rounded({100, 50}, QRectF(0, 0, 100, 50), 8, Qt::green, Qt::transparent, 0, 1);
    EXPECT_EQ(centreOf(green), QColor(Qt::green));
    EXPECT_EQ(cache.rounded({120, 50}, QRectF(0, 0, 120, 50), 8, Qt::gray, Qt::transparent, 0, 1).width(), 120);
    EXPECT_EQ(cache.rounded({100, 50}, QRectF(0, 0, 100, 50), 8, Qt::gray, Qt::transparent, 0, 2).width(), 200);

    QPixmap square(32, 32);
    square.fill(Qt::magenta);
    const QIcon icon(square);
    EXPECT_EQ(cache.icon(icon, 48, 1).size(), QSize(48, 48));
    EXPECT_EQ(cache.icon(icon, 48, 2).size(), QSize(96, 96));
    QPixmap other(32, 32);
    other.fill(Qt::cyan);
    EXPECT_EQ(centreOf(cache.icon(QIcon(other), 48, 1)), QColor(Qt::cyan));
}

// A type whose icon the theme has only in a small size shows as large as any other: the
// picture fills the square at every scale.
TEST(TilePictureCache, AnIconFillsItsSquareWhateverSizesItComesIn)
{
    TilePictureCache cache;
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QIcon small;
        small.addPixmap(solid({16, 16}, Qt::red));
        QIcon large;
        large.addPixmap(solid({256, 256}, Qt::red));
        for (const QIcon *icon : {&small, &large}) {
            const QImage picture = cache.icon(*icon, 48, ratio).toImage();
            ASSERT_EQ(picture.size(), QSize(48, 48) * ratio);
            // Red reaches the square's edges, near the corners.
            for (const QPoint corner : {QPoint(1, 1), QPoint(picture.width() - 2, picture.height() - 2)})
                EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::red)) << corner.x();
        }
    }
}
