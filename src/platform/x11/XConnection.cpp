/*
 * Owns an xcb connection and feeds its events to registered filters. open() checks the platform
 * and connects; the constructor then ties the socket to a notifier that calls drainEvents() when
 * data arrives. Code that has waited for a reply calls scheduleDrain(), since events may already
 * be queued with nothing left on the socket to wake the notifier.
 */
#include "platform/x11/XConnection.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cstdlib>
#include <vector>

std::unique_ptr<XConnection> XConnection::open(QString *why)
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb")) {
        if (why)
            *why = QStringLiteral("No X11 connection on the \"%1\" platform").arg(platform);
        return nullptr;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        if (why)
            *why = QStringLiteral("Could not open an X11 connection");
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return std::unique_ptr<XConnection>(new XConnection(connection, screens.data->root));
}

XConnection::XConnection(xcb_connection_t *connection, xcb_window_t root) : m_connection(connection), m_root(root)
{
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XConnection::drainEvents);
}

XConnection::~XConnection()
{
    // The notifier must go first, while the descriptor it watches is still open; disconnecting
    // closes it.
    delete m_notifier;
    xcb_disconnect(m_connection);
}

int XConnection::addEventFilter(EventFilter filter)
{
    // Tokens only grow and the map is ordered by them, so filters run in the order they were
    // added.
    const int token = m_nextToken++;
    m_filters.emplace(token, std::move(filter));
    return token;
}

void XConnection::removeEventFilter(int token)
{
    m_filters.erase(token);
}

void XConnection::scheduleDrain()
{
    if (m_drainScheduled)
        return;
    m_drainScheduled = true;
    // Queued, so filters run from the event loop and not inside the caller. Qt drops the call if
    // this object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before draining, so that a filter which waits for a reply can schedule
            // another drain.
            m_drainScheduled = false;
            drainEvents();
        },
        Qt::QueuedConnection);
}

void XConnection::drainEvents()
{
    // A filter may add or remove filters, or wait for a reply; the loop below keeps reading
    // until the queue is empty, so a nested call has nothing to add.
    if (m_draining)
        return;
    m_draining = true;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // Tokens are copied because filters may change the map while they run. If filter 1 of 1, 2
        // and 3 removes 2, the lookup for 2 fails and 3 is tried next; a filter added meanwhile
        // first sees the next event.
        std::vector<int> tokens;
        tokens.reserve(m_filters.size());
        for (const auto &entry : m_filters)
            tokens.push_back(entry.first);
        for (const int token : tokens) {
            const auto found = m_filters.find(token); // it may have gone while an earlier one ran
            if (found == m_filters.end())
                continue;
            // A copy, so a filter that removes itself isn't destroyed while it is running.
            const EventFilter filter = found->second;
            if (filter(event))
                break;
        }
        std::free(event);
    }
    m_draining = false;
}
