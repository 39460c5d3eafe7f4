#pragma once

#include "platform/x11/WindowActivation.h"

#include <xcb/xcb.h>

// Sends the EWMH _NET_ACTIVE_WINDOW client message to the root window, with source indication
// 2 (a direct action of the user), so that the window manager raises, un-minimizes and focuses
// the window. A request without a time takes the server's current time, read on a connection
// of its own: the wait for it never takes an event meant for Kavvo's other X11 layers.
class WindowActivationX11 : public WindowActivation
{
public:
    WindowActivationX11();
    ~WindowActivationX11() override;

    WindowActivationX11(const WindowActivationX11 &) = delete;
    WindowActivationX11 &operator=(const WindowActivationX11 &) = delete;

    // False when the X server could not be reached.
    bool connected() const { return m_connection != nullptr; }

    void requestActivation(quint64 window, quint32 time) override;

    // The X server's current time; 0 when it cannot be read.
    xcb_timestamp_t serverTime();

private:
    xcb_atom_t atom(const char *name);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    // An unmapped window of ours whose property changes tell the server's time.
    xcb_window_t m_clock = XCB_NONE;
    xcb_atom_t m_activeWindow = XCB_NONE;
    xcb_atom_t m_clockProperty = XCB_NONE;
};
