#include "platform/x11/WindowDesktopFile.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

WindowDesktopFile::WindowDesktopFile(QGuiApplication &application) : m_application(application)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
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
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (id.isEmpty() || !connection || !window.isTopLevel() || !window.handle())
        return;
    const xcb_atom_t property = internAtom(connection, "_KDE_NET_WM_DESKTOP_FILE");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (property == XCB_NONE || utf8 == XCB_NONE)
        return;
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
    return false;
}
