#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <xcb/xcb.h>

// Another X client for tests: owns the CLIPBOARD selection with the formats the test chooses
// and serves requests for them on a thread of its own, over its own connection. Data larger
// than `chunkBytes` goes in chunks (INCR). While `silent`, requests are received and never
// answered, as a hung application does; with a delay, each one is answered that much later, as a
// busy application does.
class TestSelectionOwner
{
public:
    static constexpr int chunkBytes = 256 * 1024;

    TestSelectionOwner();
    ~TestSelectionOwner();
    TestSelectionOwner(const TestSelectionOwner &) = delete;
    TestSelectionOwner &operator=(const TestSelectionOwner &) = delete;

    bool connected() const { return m_connection != nullptr; }
    // Takes the selection (again) with these formats; every call is a new copy.
    void own(const QList<QPair<QByteArray, QByteArray>> &formats);
    void setSilent(bool silent) { m_silent = silent; }
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    // Requests received, answered or not.
    int requests() const { return m_requests; }

private:
    struct Transfer
    {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_atom_t type = XCB_NONE;
        QByteArray data;
        qsizetype sent = 0;
        bool active = false;
    };

    xcb_atom_t atom(const QByteArray &name);
    void serve();
    void answer(const xcb_selection_request_event_t &request);
    void sendChunk();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_stop = XCB_NONE;
    std::mutex m_mutex; // guards m_formats
    QList<QPair<xcb_atom_t, QByteArray>> m_formats;
    std::atomic<bool> m_silent{false};
    std::atomic<std::chrono::milliseconds> m_delay{std::chrono::milliseconds(0)};
    std::atomic<int> m_requests{0};
    Transfer m_transfer; // the serving thread's only
    std::thread m_thread;
};
