/*
 * Writes the application's desktop file name as a property on its top-level windows. The
 * constructor names windows that already have a platform window, then installs an application-wide
 * event filter that names later ones when their surface is created. Both paths go through name(),
 * which returns without effect when a precondition is missing.
 */
#include "platform/x11/WindowDesktopFile.h"

#include "platform/x11/ToolkitX11.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <xcb/xcb.h>

WindowDesktopFile::WindowDesktopFile(QGuiApplication &application) : m_application(application)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // A window without a handle has no native window yet; the event filter names it once its
        // surface exists.
        if (window->handle())
            name(*window);
    }
    m_application.installEventFilter(this);
}

WindowDesktopFile::~WindowDesktopFile()
{
    m_application.removeEventFilter(this);
}

void WindowDesktopFile::name(QWindow &window)
{
    const QByteArray id = QGuiApplication::desktopFileName().toUtf8();
    xcb_connection_t *connection = ToolkitX11::connection();
    if (id.isEmpty() || !connection || !window.isTopLevel() || !window.handle())
        return;
    const xcb_atom_t property = ToolkitX11::atom(connection, "_KDE_NET_WM_DESKTOP_FILE");
    const xcb_atom_t utf8 = ToolkitX11::atom(connection, "UTF8_STRING");
    if (property == XCB_NONE || utf8 == XCB_NONE)
        return;
    // With format 8 the length counts UTF-8 bytes, without a terminator.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), property, utf8, 8,
                        static_cast<uint32_t>(id.size()), id.constData());
    xcb_flush(connection);
}

bool WindowDesktopFile::eventFilter(QObject *watched, QEvent *event)
{
    // Only a window's own surface event, which comes before it is first shown.
    if (event->type() == QEvent::PlatformSurface && watched->isWindowType()
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
        name(*static_cast<QWindow *>(watched));
    // The event is only observed, so it must go on to its receiver.
    return false;
}
