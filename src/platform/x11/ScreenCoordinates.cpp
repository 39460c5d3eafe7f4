/*
 * Mirrors points and rectangles about the primary screen to pass between y-down and y-up
 * coordinates, and scales device pixels by the ratio of the screen that holds them.
 */
#include "platform/x11/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

ScreenCoordinates ScreenCoordinates::current()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return ScreenCoordinates(primary ? QRectF(primary->geometry()) : QRectF());
}

QPointF ScreenCoordinates::toYUp(const QPointF &qt) const
{
    // On a 1920 × 1080 primary at the origin, (100, 200) becomes (100, 880); toQt() applies the
    // same flip back.
    return {qt.x() - m_primary.left(), m_primary.top() + m_primary.height() - qt.y()};
}

QPointF ScreenCoordinates::toQt(const QPointF &yUp) const
{
    return {yUp.x() + m_primary.left(), m_primary.top() + m_primary.height() - yUp.y()};
}

QRectF ScreenCoordinates::toYUp(const QRectF &qt) const
{
    // The flipped bottom edge becomes the new y: top 200 and height 300 on a 1080-high primary
    // give 580.
    return {qt.left() - m_primary.left(), m_primary.top() + m_primary.height() - (qt.top() + qt.height()), qt.width(),
            qt.height()};
}

QRectF ScreenCoordinates::toQt(const QRectF &yUp) const
{
    return {yUp.left() + m_primary.left(), m_primary.top() + m_primary.height() - (yUp.top() + yUp.height()),
            yUp.width(), yUp.height()};
}

ScreenFrame ScreenCoordinates::frameOf(const QScreen &screen) const
{
    return {toYUp(QRectF(screen.geometry())), toYUp(QRectF(screen.availableGeometry()))};
}

QList<ScreenFrame> ScreenCoordinates::frames() const
{
    QList<ScreenFrame> result;
    for (const QScreen *screen : QGuiApplication::screens())
        result.append(frameOf(*screen));
    return result;
}

QPointF ScreenCoordinates::fromDevicePixels(const QPoint &device, const QList<DeviceScreen> &screens)
{
    for (const DeviceScreen &screen : screens) {
        const QPoint origin = screen.geometry.topLeft();
        // Only the size is scaled, since the origin is already in device pixels.
        const QSize deviceSize = (QSizeF(screen.geometry.size()) * screen.devicePixelRatio).toSize();
        if (!QRect(origin, deviceSize).contains(device))
            continue;
        // For a screen at x 1920 with ratio 2, device x 2920 lies 1000 pixels in, so 500 points,
        // giving 2420.
        const QPointF offset = QPointF(device - origin) / screen.devicePixelRatio;
        return QPointF(origin) + offset;
    }
    return QPointF(device);
}

QList<DeviceScreen> ScreenCoordinates::deviceScreens()
{
    QList<DeviceScreen> result;
    for (const QScreen *screen : QGuiApplication::screens())
        result.append({screen->geometry(), screen->devicePixelRatio()});
    return result;
}
