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
//
// Of the formats an owner offers only the first `maxFormats` are read, in the owner's order, and
// their names are asked of the server beside the GUI thread (names already known come from a
// cache): an owner offering a hundred thousand formats costs no more than one offering a few
// hundred, and the names come within the request's time-out or not at all.
class SelectionReaderX11 : public QObject, public SelectionReader
{
    Q_OBJECT

public:
    // Bytes read per slice of a property.
    static constexpr quint32 sliceBytes = 1 << 20;
    // The most formats read of one owner (TARGETS included), the first ones it names.
    static constexpr qsizetype maxFormats = 300;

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
        quint32 limit = 0; // the most bytes read, 0 for all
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
    // Calls `done` back on the GUI thread with the names of `atoms`, in their order, or with
    // nothing when the server hasn't named them all by `deadline` (the clock's uptime).
    void nameAtoms(const QList<xcb_atom_t> &atoms, double deadline,
                   std::function<void(std::optional<QStringList>)> done);
    QStringList knownNames(const QList<xcb_atom_t> &atoms) const;
    void enqueue(xcb_atom_t target, std::chrono::milliseconds timeout, quint32 limit,
                 std::function<void(std::optional<QByteArray>)> done);
    // True when the current request has read as much as it may.
    bool full() const;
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
    QThreadPool m_pool;
    std::deque<std::unique_ptr<Request>> m_queue;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QString> m_names;
    // Namings still waited for, ended with nothing when the reader goes.
    std::map<quint64, std::function<void(std::optional<QStringList>)>> m_namings;
    quint64 m_nextNaming = 1;
};
