/*
 * Opens a separate xcb connection and uses it to ask the window manager to activate a window by
 * client message. The constructor picks the root window, interns the atoms and creates a small
 * clock window. requestActivation() fills in the message and, when the caller has no timestamp,
 * gets one from serverTime(), which provokes a property change on the clock window and reads the
 * time off the resulting event. If connecting fails, m_connection stays null and the other methods
 * fall back or return early.
 */
#include "platform/x11/WindowActivationX11.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// EWMH source indication: the request comes from the user, not from the application.
constexpr uint32_t kSourceUser = 2;

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};

} // namespace

WindowActivationX11::WindowActivationX11()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // xcb has no lookup by index, so the iterator is stepped: a display of ":0.1" gives
    // screenNumber 1 and one step, to the second screen.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    m_activeWindow = atom("_NET_ACTIVE_WINDOW");
    m_clockProperty = atom("_KAVVO_TIME");

    m_clock = xcb_generate_id(m_connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The property-change mask must be selected here, or serverTime() would get no events. An
    // input-only window has no depth or pixels, and it is never mapped.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_clock, m_root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_connection);
}

WindowActivationX11::~WindowActivationX11()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t WindowActivationX11::atom(const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

xcb_timestamp_t WindowActivationX11::serverTime()
{
    if (!m_connection)
        return XCB_CURRENT_TIME;
    // An empty append changes nothing but still reports the change, stamped with the server's
    // time. The round trip after it has the event queued by the time its reply arrives.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_clock, m_clockProperty, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // Takes only events already read from the socket, so it can't block. The last matching event
    // wins, and XCB_CURRENT_TIME remains if there was none.
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
        // The top bit marks events sent by another client; masking it leaves the event type.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (change->window == m_clock)
                time = change->time;
        }
        std::free(event);
    }
    return time;
}

void WindowActivationX11::requestActivation(quint64 window, quint32 time)
{
    if (!m_connection || window == 0 || m_activeWindow == XCB_NONE)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = m_activeWindow;
    message.data.data32[0] = kSourceUser;
    message.data.data32[1] = time != 0 ? time : serverTime();
    message.data.data32[2] = XCB_NONE; // the requester's active window: none of ours
    // Sent to the root with the substructure masks, because that is where the window manager
    // listens for such requests.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(m_connection);
}
