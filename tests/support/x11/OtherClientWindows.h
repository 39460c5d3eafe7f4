#pragma once

#include "platform/x11/XConnection.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Windows standing for other applications' on the test's X server, each saying what it says of
// its application (GTK application id, WM_CLASS, window type), and the root's window-manager
// lists set in place of a window manager. What it made goes with it: its windows and the
// root's active-window and client lists.
class OtherClientWindows
{
public:
    explicit OtherClientWindows(XConnection &x11) : m_x11(x11), m_c(x11.connection()) { }
    ~OtherClientWindows()
    {
        for (const char *name : {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST"})
            xcb_delete_property(m_c, m_x11.root(), atom(name));
        for (const xcb_window_t window : m_windows)
            xcb_destroy_window(m_c, window);
        xcb_flush(m_c);
    }
    OtherClientWindows(const OtherClientWindows &) = delete;
    OtherClientWindows &operator=(const OtherClientWindows &) = delete;

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return value;
    }

    // The bytes of a window's property; empty when it has none.
    QByteArray property(xcb_window_t window, xcb_atom_t name)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        QByteArray value;
        if (reply && reply->type != XCB_NONE)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    // A window saying these things about its application (an empty one says nothing); of the
    // ordinary type unless `type` names another, of none when it is null.
    xcb_window_t window(const QByteArray &gtkId, const QByteArray &wmClass,
                        const char *type = "_NET_WM_WINDOW_TYPE_NORMAL")
    {
        const xcb_window_t id = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, id, m_x11.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!gtkId.isEmpty())
            setString(id, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), gtkId);
        if (!wmClass.isEmpty())
            setString(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
        if (type) {
            const xcb_atom_t value = atom(type);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                                &value);
        }
        m_windows.push_back(id);
        return id;
    }

    // Sets one of the root's lists of windows, as a window manager keeps them.
    void setRoot(const char *name, const std::vector<xcb_window_t> &value)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_x11.root(), atom(name), XCB_ATOM_WINDOW, 32,
                            uint32_t(value.size()), value.data());
        xcb_flush(m_c);
    }

private:
    void setString(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const QByteArray &value)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, property, type, 8, uint32_t(value.size()),
                            value.constData());
    }

    XConnection &m_x11;
    xcb_connection_t *m_c;
    std::vector<xcb_window_t> m_windows;
};
