#pragma once

#include <xcb/xcb.h>

// Another X client that starts a drag as far as other clients can tell: it takes the
// XdndSelection with a window of its own, as every drag source does when a drag begins. It
// talks over a connection of its own to $DISPLAY.
class XdndOwner
{
public:
    XdndOwner();
    ~XdndOwner();
    XdndOwner(const XdndOwner &) = delete;
    XdndOwner &operator=(const XdndOwner &) = delete;

    bool valid() const { return m_window != XCB_NONE; }
    // Takes the selection (again); the server has handled it when this returns.
    void take();

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
};
