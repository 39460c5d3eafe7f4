#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>

class QScreen;

// A screen's frame and visible frame (without panels and docks) in y-up points.
struct ScreenFrame
{
    QRectF frame;
    QRectF visibleFrame;

    bool operator==(const ScreenFrame &) const = default;
};

// A screen as the X server sees it: its Qt geometry (whose top-left corner is also its
// top-left in device pixels) and its device pixel ratio.
struct DeviceScreen
{
    QRect geometry;
    qreal devicePixelRatio = 1.0;
};

// Converts between Qt's global coordinates (origin at the top left of the primary screen, y
// downwards) and the y-up coordinates in which the shelves' placement, edge and band rules are
// written (origin at the bottom left of the primary screen, y upwards). Pure arithmetic on the
// primary screen's geometry, so rules are tested with plain numbers.
class ScreenCoordinates
{
public:
    explicit ScreenCoordinates(const QRectF &primaryGeometry) : m_primary(primaryGeometry) { }
    // Over the screens attached now; a 0 × 0 primary at the origin without any.
    static ScreenCoordinates current();

    QPointF toYUp(const QPointF &qt) const;
    QPointF toQt(const QPointF &yUp) const;
    QRectF toYUp(const QRectF &qt) const;
    QRectF toQt(const QRectF &yUp) const;

    ScreenFrame frameOf(const QScreen &screen) const;
    // Every attached screen's frames, in QGuiApplication::screens() order.
    QList<ScreenFrame> frames() const;

    // A pointer position in device pixels (as xcb_query_pointer gives it) as a Qt global point:
    // scaled by the ratio of the screen that holds it, relative to that screen's origin. A
    // position on no screen is taken as is.
    static QPointF fromDevicePixels(const QPoint &device, const QList<DeviceScreen> &screens);
    static QList<DeviceScreen> deviceScreens();

private:
    QRectF m_primary;
};
