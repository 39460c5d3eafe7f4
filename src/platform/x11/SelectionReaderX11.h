#pragma once

#include "platform/x11/SelectionReader.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <cstdlib>
#include <deque>
#include <map>
#include <functional>
#include <memory>

#include <xcb/xcb.h>

class Clock;
class XConnection;

// A SelectionReader over Kavvo's own X connection. Each request converts the selection into a
// property of a window made for that request alone (so a late answer to a request that timed
// out lands nowhere), waits for the owner's SelectionNotify through the connection's event
// filters, and reads the property in slices of at most 1 MiB whose replies are waited for on a
// worker thread, so that even a large picture never holds the GUI thread for long. Data sent in
// chunks (the INCR protocol) is collected as the owner writes each chunk. Requests run one at a
// time in the order they were made.
class SelectionReaderX11 : public QObject, public SelectionReader
{
    Q_OBJECT

public:
    // Bytes read per slice of a property.
    static constexpr quint32 sliceBytes = 1 << 20;

    SelectionReaderX11(XConnection &connection, Clock &clock, const QByteArray &selection = "CLIPBOARD",
                       QObject *parent = nullptr);
    // Requests still waiting end with nothing.
    ~SelectionReaderX11() override;

    QFuture<std::optional<QStringList>> formats(std::chrono::milliseconds timeout) override;
    QFuture<std::optional<QByteArray>> data(const QString &format, std::chrono::milliseconds timeout) override;

private:
    struct Request
    {
        quint64 id = 0;
        xcb_atom_t target = XCB_NONE;
        std::chrono::milliseconds timeout{0};
        std::function<void(std::optional<QByteArray>)> done;
        xcb_window_t window = XCB_NONE;
        bool incremental = false;
        bool notified = false;
        quint32 offset = 0; // in 32-bit units, for slices of a property read in place
        bool fetching = false;
        int chunksWaiting = 0; // chunks the owner wrote that are not read yet
        std::shared_ptr<QByteArray> data; // filled by the fetches' workers
    };

    // What one read of the property gave; its bytes went into the request's data.
    struct Fetched
    {
        bool answered = false;
        xcb_atom_t type = XCB_NONE;
        int length = 0;
        quint32 bytesAfter = 0;
    };

    xcb_atom_t atom(const QByteArray &name);
    QList<QString> atomNames(const QList<xcb_atom_t> &atoms);
    void enqueue(xcb_atom_t target, std::chrono::milliseconds timeout,
                 std::function<void(std::optional<QByteArray>)> done);
    void startNext();
    bool handle(const xcb_generic_event_t *event);
    // Asks for (part of) the current request's property, adds what comes to its data, and
    // calls `then` back on the GUI thread, unless the request ended meanwhile.
    void fetch(bool remove, quint32 offset, quint32 length, std::function<void(Fetched)> then);
    void readSlice(quint64 id);
    void readChunk(quint64 id);
    void finish(std::optional<QByteArray> data);

    XConnection &m_connection;
    Clock &m_clock;
    xcb_atom_t m_selection;
    xcb_atom_t m_property;
    xcb_atom_t m_targets;
    xcb_atom_t m_incr;
    int m_filter = 0;
    quint64 m_nextId = 1;
    std::unique_ptr<Request> m_current;
    std::map<quint64, QFuture<Fetched>> m_fetches; // replies still waited for
    quint64 m_nextFetch = 1;
    QThreadPool m_pool;
    std::deque<std::unique_ptr<Request>> m_queue;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QString> m_names;
};
