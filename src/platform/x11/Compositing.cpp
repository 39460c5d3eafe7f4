/*
 * Finds out whether a compositor runs by asking the X server who owns its selection, and builds
 * the mask that windows need without one. The owner is asked for on every call, so a compositor
 * started or stopped later is noticed.
 */
#include "platform/x11/Compositing.h"

#include "platform/x11/ToolkitX11.h"

#include <QGuiApplication>
#include <QPainterPath>

#include <xcb/xcb.h>

#include <cstdlib>

namespace Compositing {

bool isActive()
{
    xcb_connection_t *connection = ToolkitX11::connection();
    if (!connection)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
    const xcb_atom_t selection = ToolkitX11::atom(connection, "_NET_WM_CM_S0", false);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool active = owner && owner->owner != XCB_WINDOW_NONE;
    // The caller owns an xcb reply; after a failed request it is null, which free accepts.
    std::free(owner);
    return active;
}

bool needsWindowShape()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !isActive();
}

QRegion roundedShape(const QSize &size, qreal radius)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    // A region holds whole pixels, so the curve is flattened and rounded to integer points.
    return QRegion(shape.toFillPolygon().toPolygon());
}

} // namespace Compositing
