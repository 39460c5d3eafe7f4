/*
 * Owns the clipboard selection over an X connection of its own and answers requests for it from a
 * separate thread. own() hands the formats to that thread under m_mutex, and serve() passes each
 * request to answer(), unless the owner is silent. Data larger than chunkBytes goes out by the
 * INCR protocol, one sendChunk() for each property deletion by the requestor. The constructor
 * starts the thread and the destructor stops it with a client message.
 */
#include "support/x11/TestSelectionOwner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

TestSelectionOwner::TestSelectionOwner()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        // xcb_connect() returns an object even on failure, and that has to be released too. The
        // null pointer then tells the destructor that there is no thread to join.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    const uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    m_clipboard = atom("CLIPBOARD");
    m_targets = atom("TARGETS");
    m_incr = atom("INCR");
    m_stop = atom("KAVVO_TEST_OWNER_STOP");
    xcb_flush(m_connection);
    // Started last, because serve() reads the window and the atoms without a lock.
    m_thread = std::thread([this] { serve(); });
}

TestSelectionOwner::~TestSelectionOwner()
{
    if (!m_connection)
        return;
    // A message to our own window wakes the serving thread and ends it.
    xcb_client_message_event_t stop{};
    stop.response_type = XCB_CLIENT_MESSAGE;
    stop.format = 32;
    stop.window = m_window;
    stop.type = m_stop;
    // With an empty event mask the server sends the event to the client that created the window,
    // which is this connection.
    xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&stop));
    xcb_flush(m_connection);
    // The connection may go only after the thread has left xcb_wait_for_event().
    m_thread.join();
    xcb_disconnect(m_connection);
}

// Waits for the server's reply; XCB_NONE when the request fails.
xcb_atom_t TestSelectionOwner::atom(const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(name.size()), name.constData()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return value;
}

void TestSelectionOwner::own(const QList<QPair<QByteArray, QByteArray>> &formats)
{
    // All names are asked for at once, then the replies collected: an owner of many formats
    // takes the selection in one round trip.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(size_t(formats.size()));
    for (const auto &format : formats)
        cookies.push_back(xcb_intern_atom(m_connection, 0, quint16(format.first.size()), format.first.constData()));
    QList<QPair<xcb_atom_t, QByteArray>> atoms;
    atoms.reserve(formats.size());
    for (qsizetype i = 0; i < formats.size(); ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookies[size_t(i)], nullptr);
        atoms.append({reply ? reply->atom : xcb_atom_t(XCB_NONE), formats[i].second});
        std::free(reply);
    }
    {
        // The formats are in place before the selection is claimed, so the first request already
        // finds them.
        std::lock_guard lock(m_mutex);
        m_formats = atoms;
    }
    xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
    // A round trip: the server has made this window the owner before anyone asks it, on any
    // connection, for the selection.
    std::free(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr));
}

// Runs on m_thread until the stop message comes or the connection breaks, when
// xcb_wait_for_event() returns null. m_transfer is used on this thread alone and so needs no lock.
void TestSelectionOwner::serve()
{
    while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
        // The top bit marks events made by xcb_send_event(), such as the stop message: 33 arrives
        // as 161, and the mask gives 33 again.
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE
            && reinterpret_cast<xcb_client_message_event_t *>(event)->type == m_stop) {
            std::free(event);
            return;
        }
        if (type == XCB_SELECTION_REQUEST) {
            // Counted before the silence check, so unanswered requests count too.
            ++m_requests;
            if (m_delay.load().count() > 0 && !m_silent)
                std::this_thread::sleep_for(m_delay.load());
            if (!m_silent)
                answer(*reinterpret_cast<xcb_selection_request_event_t *>(event));
        } else if (type == XCB_PROPERTY_NOTIFY) {
            // Deleting the property is how the requestor says it has read the last piece. Our own
            // writes raise this event as well, with another state, and must not trigger a chunk.
            const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (m_transfer.active && notify->window == m_transfer.requestor && notify->atom == m_transfer.property
                && notify->state == XCB_PROPERTY_DELETE)
                sendChunk();
        }
        std::free(event);
    }
}

void TestSelectionOwner::answer(const xcb_selection_request_event_t &request)
{
    // Works on a copy, so the lock is not held while talking to the server.
    QList<QPair<xcb_atom_t, QByteArray>> formats;
    {
        std::lock_guard lock(m_mutex);
        formats = m_formats;
    }
    // Older clients may name no property; by convention the target's atom then serves as one.
    xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    if (request.target == m_targets) {
        // The list of targets names TARGETS itself first, then the formats in the order given to
        // own().
        std::vector<xcb_atom_t> atoms{m_targets};
        for (const auto &format : formats)
            atoms.push_back(format.first);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
    } else {
        const auto found = std::find_if(formats.cbegin(), formats.cend(),
                                        [&request](const auto &format) { return format.first == request.target; });
        if (found == formats.cend()) {
            // A notification without a property tells the requestor that the format is refused.
            property = XCB_NONE;
        } else if (found->second.size() > chunkBytes) {
            // In chunks: announce the size, then write a chunk each time the requestor deletes one.
            const uint32_t size = uint32_t(found->second.size());
            const uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
            // Event masks are kept per client, so this leaves the requestor's own selection of
            // events alone. It has to precede the INCR property, or its deletion could go unseen
            // and the transfer would never start.
            xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK, mask);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, m_incr, 32, 1, &size);
            m_transfer = {request.requestor, property, request.target, found->second, 0, true};
        } else {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                uint32_t(found->second.size()), found->second.constData());
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    // Sent after the property is written, since the requestor reads it on receiving this.
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    xcb_flush(m_connection);
}

// Writes the next piece of the running transfer. Data of two and a half chunks takes four calls:
// two full chunks, the half, and an empty one that marks the end.
void TestSelectionOwner::sendChunk()
{
    const qsizetype size = std::min<qsizetype>(chunkBytes, m_transfer.data.size() - m_transfer.sent);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_transfer.requestor, m_transfer.property,
                        m_transfer.type, 8, uint32_t(size), m_transfer.data.constData() + m_transfer.sent);
    m_transfer.sent += size;
    if (size == 0)
        m_transfer.active = false; // the empty chunk ends it
    xcb_flush(m_connection);
}
