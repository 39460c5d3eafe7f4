/*
 * Finds Qt's own xcb connection through the native interface and interns atoms on a given
 * connection, each lookup a blocking round trip.
 */
#include "platform/x11/ToolkitX11.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace ToolkitX11 {

xcb_connection_t *connection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name, bool create)
{
    // The third argument is only_if_exists, hence the inverted `create`.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, create ? 0 : 1, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return value;
}

} // namespace ToolkitX11
