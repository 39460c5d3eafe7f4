#pragma once

#include <xcb/xcb.h>

#include <cstdlib>

// Whether a window manager runs on the display: one owns the screen's manager selection while
// it does. Opens a connection of its own for the question.
inline bool windowManagerRuns()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 5, "WM_S0"), nullptr);
    const xcb_atom_t selection = atom ? atom->atom : XCB_NONE;
    std::free(atom);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool runs = owner && owner->owner != XCB_NONE;
    std::free(owner);
    xcb_disconnect(connection);
    return runs;
}
