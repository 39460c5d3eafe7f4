#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>

#include <xcb/xcb.h>

class QSocketNotifier;

// Kavvo's own connection to the X server, beside the toolkit's: the global hot keys and the
// other X11 layers talk to the server through it. Its events are read on the GUI thread
// whenever the socket has data, and handed to each filter in turn until one takes them.
class XConnection : public QObject
{
    Q_OBJECT

public:
    // Returns true when it took the event; the event then goes to no later filter.
    using EventFilter = std::function<bool(const xcb_generic_event_t *event)>;

    // A new connection to the display of the xcb platform; null on another platform (with the
    // reason in `why`) or when the server can't be reached.
    static std::unique_ptr<XConnection> open(QString *why = nullptr);

    ~XConnection() override;

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    int addEventFilter(EventFilter filter);
    void removeEventFilter(int token);

    // Reads every event already received. Call it (through scheduleDrain()) after waiting
    // for a reply: events read from the socket meanwhile sit in the queue without waking
    // the socket notifier.
    void drainEvents();
    void scheduleDrain();

private:
    XConnection(xcb_connection_t *connection, xcb_window_t root);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    QSocketNotifier *m_notifier = nullptr;
    std::map<int, EventFilter> m_filters;
    int m_nextToken = 1;
    bool m_draining = false;
    bool m_drainScheduled = false;
};
