/*
 * Connects to the display, looks up the selection's atom and makes an unmapped input-only window
 * to own it with. The window's id is set last and only when the earlier steps worked, so it
 * doubles as the sign of a usable owner for take() and the destructor.
 */
#include "support/x11/XdndOwner.h"

#include <cstdlib>
#include <cstring>

XdndOwner::XdndOwner()
{
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(m_connection))
        return;
    const char name[] = "XdndSelection";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return;
    m_selection = atom->atom;
    std::free(atom);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
}

XdndOwner::~XdndOwner()
{
    if (m_window != XCB_NONE)
        xcb_destroy_window(m_connection, m_window);
    xcb_disconnect(m_connection);
}

void XdndOwner::take()
{
    if (!valid())
        return;
    xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
    // A round trip: the owner is set once the reply is here.
    std::free(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
}
