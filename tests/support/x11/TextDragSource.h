/*
 * Plays the source side of one XDND drag on its own X connection. The constructor looks up the
 * atoms and takes XdndSelection; dropOn() then hands the conversation to a thread, which announces
 * the drag, waits for the target's status and either leaves or drops. While it waits, the same
 * loop answers the target's requests for the text, so the target can block on them. Results come
 * back to the test through three atomic flags, with the done flag set last: read the other two
 * after done() turns true.
 */
#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QPoint>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

// Another client dragging a text over a window and dropping it, speaking the drag-and-drop
// protocol itself (version 5): it offers the text, answers the target's requests for it and
// reads the target's answers. It runs on a thread of its own, since the target asks for the
// text while its own thread waits for the answer.
class TextDragSource
{
public:
    explicit TextDragSource(QByteArray text) : m_text(std::move(text)), m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_window = xcb_generate_id(m_connection);
        // Never mapped and placed off screen: the window is there to own the selection and to be
        // the address the target sends its answers to.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Looked up before the thread starts, so the later lookups by these same names find their
        // entries and add none to the map.
        for (const char *name :
             {"XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished", "XdndLeave",
              "XdndActionCopy", "TARGETS", "ATOM", "text/plain;charset=utf-8", "text/plain"})
            m_atoms[name] = intern(name);
        // Taken before the drag is announced, so that the target's requests for the text come to
        // this window.
        xcb_set_selection_owner(m_connection, m_window, m_atoms["XdndSelection"], XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    ~TextDragSource()
    {
        // Joined before disconnecting, as the thread still uses the connection. With a target that
        // never answers the drop this can take close to ten seconds, five for each wait in run().
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }

    // Drags over `target` to the root position `at` and drops there when the target takes the
    // drag, else leaves; done() turns true once the target has answered the drop (or the leave
    // was sent).
    void dropOn(xcb_window_t target, QPoint at)
    {
        // One call per object: assigning over a thread that is still joinable ends the program,
        // and the flags aren't reset.
        m_thread = std::thread([this, target, at] { run(target, at); });
    }
    // Also turns true when the wait for the target's answer runs out; finishedWithSuccess() then
    // stays false.
    bool done() const { return m_done; }
    bool accepted() const { return m_accepted; }
    bool finishedWithSuccess() const { return m_finishedWithSuccess; }

private:
    // A round trip to the server, which makes the atom if nobody has yet. Without a reply the
    // result is XCB_NONE.
    xcb_atom_t intern(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    // Sends one protocol message of five 32-bit words. The callers put this client's window in the
    // first word, so that the target knows whom to answer.
    void send(xcb_window_t target, const char *type, std::array<uint32_t, 5> data)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = m_atoms[type];
        std::copy(data.begin(), data.end(), message.data.data32);
        // With no event mask the server delivers the event to the client that created the window,
        // whatever that client selected.
        xcb_send_event(m_connection, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        // Polling for events doesn't send what is buffered, so without the flush the message could
        // wait here while serve() waits for its answer.
        xcb_flush(m_connection);
    }

    // Puts the data on the requestor's property first and notifies second: the requestor reads the
    // property once the notice arrives.
    void answer(const xcb_selection_request_event_t &request)
    {
        // Older requestors may name no property; by convention the target atom then serves as the
        // property's name.
        xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        if (request.target == m_atoms["TARGETS"]) {
            const std::array<xcb_atom_t, 3> targets{m_atoms["TARGETS"], m_atoms["text/plain;charset=utf-8"],
                                                    m_atoms["text/plain"]};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, m_atoms["ATOM"], 32,
                                targets.size(), targets.data());
        } else if (request.target == m_atoms["text/plain;charset=utf-8"] || request.target == m_atoms["text/plain"]) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                m_text.size(), m_text.constData());
        } else {
            // A notice without a property is the refusal: a request for a format not offered gets
            // an answer at once instead of waiting for a timeout.
            property = XCB_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&notify));
        xcb_flush(m_connection);
    }

    // Handles events until `until` says stop or five seconds pass.
    void serve(const std::function<bool(const xcb_client_message_event_t &)> &until)
    {
        // Each call has five seconds of its own, on a clock that changes of the system time don't
        // move.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // Polled, not waited for, since a blocking wait would never get back to the deadline
            // when the target stays silent.
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            // The top bit marks events sent by another client, as the target's answers are: a
            // client message then arrives as 161 and becomes 33 again without it.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<const xcb_selection_request_event_t *>(event));
            else if (type == XCB_CLIENT_MESSAGE && until(*reinterpret_cast<const xcb_client_message_event_t *>(event)))
                return;
        }
    }

    void run(xcb_window_t target, QPoint at)
    {
        // The top byte carries the protocol version. The lowest bit stays clear, which says that
        // the three type slots hold the whole offer; the unused third one is XCB_NONE.
        send(target, "XdndEnter",
             {m_window, 5u << 24, m_atoms["text/plain;charset=utf-8"], m_atoms["text/plain"], XCB_NONE});
        // The root position is packed as x in the high half and y in the low half: (100, 50)
        // becomes 0x00640032.
        send(target, "XdndPosition",
             {m_window, 0, uint32_t(at.x()) << 16 | uint32_t(at.y()), XCB_CURRENT_TIME, m_atoms["XdndActionCopy"]});
        serve([this](const xcb_client_message_event_t &message) {
            if (message.type != m_atoms["XdndStatus"])
                return false;
            // The lowest bit of the second word says whether the target takes the drop. The first
            // status decides; with none in time the flag stays false and the drag leaves.
            m_accepted = message.data.data32[1] & 1;
            return true;
        });
        if (!m_accepted) {
            send(target, "XdndLeave", {m_window, 0, 0, 0, 0});
            m_done = true;
            return;
        }
        send(target, "XdndDrop", {m_window, 0, XCB_CURRENT_TIME, 0, 0});
        // The target asks for the text between the drop and its final answer, so this wait also
        // serves those requests.
        serve([this](const xcb_client_message_event_t &message) {
            if (message.type != m_atoms["XdndFinished"])
                return false;
            m_finishedWithSuccess = message.data.data32[1] & 1;
            return true;
        });
        m_done = true;
    }

    QByteArray m_text;
    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_NONE;
    std::map<std::string, xcb_atom_t> m_atoms;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_accepted{false};
    std::atomic<bool> m_finishedWithSuccess{false};
};
