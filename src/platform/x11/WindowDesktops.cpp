/*
 * Makes a window appear on all virtual desktops by setting its desktop property and, if it is
 * already visible, also messaging the root window. Both steps carry the same value and go out in
 * one flush.
 */
#include "platform/x11/WindowDesktops.h"

#include "platform/x11/ToolkitX11.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace WindowDesktops {

void showOnAllDesktops(QWindow &window)
{
    xcb_connection_t *connection = ToolkitX11::connection();
    if (!connection)
        return;
    // winId() creates the native window if there is none yet, so the property can be set before
    // the first show.
    const xcb_window_t id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t desktop = ToolkitX11::atom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_NONE)
        return;

    const uint32_t all = kAllDesktops;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    // Once a window is mapped, the window manager acts on the message rather than on a property
    // the client wrote.
    if (window.isVisible()) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = desktop;
        message.data.data32[0] = all;
        message.data.data32[1] = 2; // a request on the user's behalf
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&message));
    }
    xcb_flush(connection);
}

} // namespace WindowDesktops
