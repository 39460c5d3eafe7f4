// The activation request against a real X server. No window manager runs there: the test's
// own connection listens on the root window, where the manager would read the request.
#include <gtest/gtest.h>

#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/x11/X11Layers.h"
#include "platform/x11/WindowActivationX11.h"

namespace {

// A second client of the same server, with its own connection, so what it receives has really
// travelled through the server. It also owns the window that the requests name.
class WindowManagerSide
{
public:
    WindowManagerSide()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Several clients may select this mask on the root window, while substructure redirection
        // is reserved for one, the window manager. A message sent to the root with this bit in its
        // mask is delivered here.
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        // Atoms are numbered per server, not per client, so this value can be compared with the
        // type of a message sent over another connection.
        m_activeWindow = reply->atom;
        std::free(reply);
        m_window = xcb_generate_id(m_connection);
        // The window is never mapped; its id is all the requests need.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        // The round trip makes the selection take effect before anyone sends.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~WindowManagerSide() { xcb_disconnect(m_connection); }

    xcb_window_t window() const { return m_window; }

    // The next _NET_ACTIVE_WINDOW request sent to the root window.
    std::optional<xcb_client_message_event_t> nextRequest()
    {
        // Stays empty if no request arrives within the 5 s below. Call this once for each request:
        // matching messages found in the same sweep after the first are dropped.
        std::optional<xcb_client_message_event_t> found;
        (void)QTest::qWaitFor(
            [&] {
                while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                    // The server sets the top bit on events that a client sent, so a client
                    // message arrives as 33 + 128 = 161, and the mask brings it back to 33.
                    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                        if (message->type == m_activeWindow && !found)
                            found = *message;
                    }
                    // Each polled event belongs to the caller. The match was copied by value, so
                    // it survives this.
                    std::free(event);
                }
                return found.has_value();
            },
            5000);
        return found;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_activeWindow = XCB_NONE;
};

} // namespace

TEST(WindowActivationX11, SendsTheUsersActivationRequestToTheRootWindowWithTheRequestsTime)
{
    X11Layers x11;
    ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
    ASSERT_NE(x11.windowActivation(), nullptr);
    WindowManagerSide manager;
    WindowActivationX11 activation;
    ASSERT_TRUE(activation.connected());

    // An arbitrary time that must come through unchanged, which rules out that the server's own
    // time was put in its place.
    activation.requestActivation(manager.window(), 123456);
    std::optional<xcb_client_message_event_t> request = manager.nextRequest();
    ASSERT_TRUE(request.has_value()) << "no _NET_ACTIVE_WINDOW request reached the root window";
    EXPECT_EQ(request->window, manager.window());
    EXPECT_EQ(request->format, 32);
    EXPECT_EQ(request->data.data32[0], 2u) << "source indication: the user";
    EXPECT_EQ(request->data.data32[1], 123456u);

    // Without a time, the server's time at the request.
    const xcb_timestamp_t before = activation.serverTime();
    ASSERT_NE(before, 0u);
    activation.requestActivation(manager.window(), 0);
    request = manager.nextRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->data.data32[0], 2u);
    EXPECT_GE(request->data.data32[1], before);
    EXPECT_NE(request->data.data32[1], 0u);
}
