/*
 * Counts owner changes of one selection from XFixes events. The factory does the blocking setup,
 * announcing the XFixes version and looking up the selection's atom, and gives null if a step
 * fails. The constructor then adds an event filter before asking the server for events, and the
 * filter raises the count that changeCount() returns. The destructor undoes both.
 */
#include "platform/x11/SelectionWatcherX11.h"

#include "platform/x11/XConnection.h"

#include <xcb/xfixes.h>

#include <cstdlib>

std::unique_ptr<SelectionWatcherX11> SelectionWatcherX11::create(XConnection &connection, const QByteArray &selection)
{
    xcb_connection_t *c = connection.connection();
    // xcb keeps this reply in its own cache, so unlike the two replies below it must not be freed.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return nullptr;
    // The client must say which XFixes version it speaks before its first XFixes request.
    xcb_xfixes_query_version_reply_t *version =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr);
    if (!version)
        return nullptr;
    std::free(version);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(selection.size()), selection.constData()), nullptr);
    connection.scheduleDrain();
    if (!atom)
        return nullptr;
    const xcb_atom_t selectionAtom = atom->atom;
    std::free(atom);
    // The server assigns extension event numbers at run time: with a first_event of 87 and the
    // notify's offset of 0, the filter looks for type 87.
    return std::unique_ptr<SelectionWatcherX11>(new SelectionWatcherX11(
        connection, selectionAtom, static_cast<quint8>(extension->first_event + XCB_XFIXES_SELECTION_NOTIFY)));
}

SelectionWatcherX11::SelectionWatcherX11(XConnection &connection, xcb_atom_t selection, quint8 notifyEvent)
    : m_connection(connection), m_selection(selection), m_notifyEvent(notifyEvent)
{
    m_filter = m_connection.addEventFilter([this](const xcb_generic_event_t *event) {
        if ((event->response_type & 0x7f) != m_notifyEvent)
            return false;
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == m_selection)
            ++m_count;
        return false;
    });
    // An owner whose window is destroyed or whose client closes counts too, so the count can move
    // without a new copy.
    xcb_xfixes_select_selection_input(m_connection.connection(), m_connection.root(), m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(m_connection.connection());
}

SelectionWatcherX11::~SelectionWatcherX11()
{
    // The filter captures this, so it must be gone before the object is.
    m_connection.removeEventFilter(m_filter);
    xcb_xfixes_select_selection_input(m_connection.connection(), m_connection.root(), m_selection, 0);
    xcb_flush(m_connection.connection());
}
