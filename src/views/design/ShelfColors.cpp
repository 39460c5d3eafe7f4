/*
 * Holds the light and dark value of each shelf colour and draws the round menu swatch from it.
 * swatch() takes its fill from systemColor(), so a changed value there also changes the swatches.
 */
#include "views/design/ShelfColors.h"

#include <QPainter>

namespace ShelfColors {

QColor systemColor(ShelfColor color, bool dark)
{
    switch (color) {
    case ShelfColor::graphite:
        return QColor(142, 142, 147);
    case ShelfColor::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case ShelfColor::purple:
        return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case ShelfColor::pink:
        return dark ? QColor(255, 55, 95) : QColor(255, 45, 85);
    case ShelfColor::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case ShelfColor::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case ShelfColor::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case ShelfColor::green:
        return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    }
    // A value outside the enum ends here as an invalid QColor.
    return {};
}

QImage swatch(ShelfColor color, bool dark, qreal devicePixelRatio)
{
    // A zero or negative ratio would give an empty image, so it counts as 1. At 1.5 the side is 18
    // pixels.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int side = qRound(12 * ratio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the circle below is measured in points at every ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(systemColor(color, dark));
    painter.drawEllipse(QRectF(0, 0, 12, 12).adjusted(0.5, 0.5, -0.5, -0.5));
    return image;
}

} // namespace ShelfColors
