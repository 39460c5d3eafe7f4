#include "platform/x11/SelectionReaderX11.h"

#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/x11/XConnection.h"

#include <QFutureWatcher>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The most room made ahead for a transfer, whatever size the owner announces.
constexpr quint32 maxReserve = 256u << 20;

template<typename T>
std::shared_ptr<QPromise<std::optional<T>>> startedPromise()
{
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    promise->start();
    return promise;
}

template<typename T>
void fulfil(QPromise<std::optional<T>> &promise, std::optional<T> value)
{
    promise.addResult(std::move(value));
    promise.finish();
}

} // namespace

SelectionReaderX11::SelectionReaderX11(XConnection &connection, Clock &clock, const QByteArray &selection,
                                       QObject *parent)
    : QObject(parent), m_connection(connection), m_clock(clock)
{
    m_selection = atom(selection);
    m_property = atom(QByteArrayLiteral("KAVVO_SELECTION"));
    m_targets = atom(QByteArrayLiteral("TARGETS"));
    m_incr = atom(QByteArrayLiteral("INCR"));
    // Its own thread rather than the process's I/O executor: a read has a time-out of its own,
    // which it would spend queued behind unrelated work (a folder scan, an export), and its jobs
    // borrow the X connection, which they must not outlive. Fetches run one at a time.
    m_pool.setMaxThreadCount(1);
    m_filter = m_connection.addEventFilter([this](const xcb_generic_event_t *event) { return handle(event); });
}

SelectionReaderX11::~SelectionReaderX11()
{
    // The workers use the connection: they end before it may go. Each waits for one reply, which
    // the server sends at once (xcb gives up on a connection that broke), so this is no real wait
    // and can't hold the quit: the reader goes with the clipboard feature, after the quit's
    // deadline.
    m_pool.waitForDone();
    m_connection.removeEventFilter(m_filter);
    for (auto &[token, done] : std::exchange(m_namings, {}))
        done(std::nullopt);
    std::deque<std::unique_ptr<Request>> waiting = std::move(m_queue);
    if (m_current) {
        xcb_destroy_window(m_connection.connection(), m_current->window);
        xcb_flush(m_connection.connection());
        waiting.push_front(std::move(m_current));
    }
    for (const std::unique_ptr<Request> &request : waiting)
        request->done(std::nullopt);
}

xcb_atom_t SelectionReaderX11::atom(const QByteArray &name)
{
    const auto known = m_atoms.constFind(name);
    if (known != m_atoms.cend())
        return *known;
    xcb_connection_t *c = m_connection.connection();
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr);
    m_connection.scheduleDrain();
    if (!reply)
        return XCB_NONE;
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    m_atoms.insert(name, value);
    m_names.insert(value, QString::fromLatin1(name));
    return value;
}

void SelectionReaderX11::nameAtoms(const QList<xcb_atom_t> &atoms, double deadline,
                                   std::function<void(std::optional<QStringList>)> done)
{
    QList<xcb_atom_t> unknown;
    for (const xcb_atom_t atom : atoms) {
        if (atom != XCB_NONE && !m_names.contains(atom) && !unknown.contains(atom))
            unknown.append(atom);
    }
    if (unknown.isEmpty()) {
        done(knownNames(atoms));
        return;
    }
    // All unknown names are asked for at once; a worker waits for the replies, so a server slow
    // to answer never holds the GUI thread.
    xcb_connection_t *c = m_connection.connection();
    QList<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(unknown.size());
    for (const xcb_atom_t atom : unknown)
        cookies.append(xcb_get_atom_name(c, atom));
    xcb_flush(c);
    using Named = QList<QPair<xcb_atom_t, QByteArray>>;
    auto promise = std::make_shared<QPromise<Named>>();
    promise->start();
    m_pool.start([c, cookies, unknown, promise] {
        Named named;
        for (qsizetype i = 0; i < cookies.size(); ++i) {
            if (xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(c, cookies[i], nullptr)) {
                named.append(
                    {unknown[i], QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))});
                std::free(reply);
            }
        }
        promise->addResult(named);
        promise->finish();
    });
    const quint64 token = m_nextNaming++;
    m_namings.emplace(token, std::move(done));
    auto *watcher = new QFutureWatcher<Named>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token, atoms] {
        watcher->deleteLater();
        // Events read while the worker waited sit in the queue without waking the notifier.
        m_connection.scheduleDrain();
        // Kept even when the answer came too late: most formats come again with the next copy.
        for (const auto &[atom, name] : watcher->result()) {
            m_names.insert(atom, QString::fromLatin1(name));
            m_atoms.insert(name, atom);
        }
        const auto waiting = m_namings.find(token);
        if (waiting == m_namings.end())
            return;
        const auto done = std::move(waiting->second);
        m_namings.erase(waiting);
        done(knownNames(atoms));
    });
    watcher->setFuture(promise->future());
    const std::chrono::milliseconds left(
        std::max<qint64>(0, qint64(std::ceil((deadline - m_clock.uptime()) * 1000.0))));
    m_clock.callAfter(left, this, [this, token] {
        const auto waiting = m_namings.find(token);
        if (waiting == m_namings.end())
            return;
        qCDebug(lcPlatform, "The X server did not name the clipboard's formats in time");
        const auto done = std::move(waiting->second);
        m_namings.erase(waiting);
        done(std::nullopt);
    });
}

QStringList SelectionReaderX11::knownNames(const QList<xcb_atom_t> &atoms) const
{
    QStringList names;
    for (const xcb_atom_t atom : atoms) {
        const auto found = m_names.constFind(atom);
        if (found != m_names.cend())
            names.append(*found);
    }
    return names;
}

QFuture<std::optional<QStringList>> SelectionReaderX11::formats(std::chrono::milliseconds timeout)
{
    auto promise = startedPromise<QStringList>();
    QPointer<SelectionReaderX11> self(this);
    // The names must come within the same time as the list.
    const double deadline = m_clock.uptime() + std::chrono::duration<double>(timeout).count();
    const quint32 limit = quint32(maxFormats) * quint32(sizeof(xcb_atom_t));
    enqueue(m_targets, timeout, limit, [self, promise, deadline](std::optional<QByteArray> bytes) {
        if (!self || !bytes) {
            fulfil<QStringList>(*promise, std::nullopt);
            return;
        }
        QList<xcb_atom_t> atoms(std::min(bytes->size() / qsizetype(sizeof(xcb_atom_t)), maxFormats));
        std::memcpy(atoms.data(), bytes->constData(), size_t(atoms.size()) * sizeof(xcb_atom_t));
        self->nameAtoms(atoms, deadline,
                        [promise](std::optional<QStringList> names) { fulfil(*promise, std::move(names)); });
    });
    return promise->future();
}

QFuture<std::optional<QByteArray>> SelectionReaderX11::data(const QString &format, std::chrono::milliseconds timeout)
{
    auto promise = startedPromise<QByteArray>();
    const xcb_atom_t target = atom(format.toLatin1());
    if (target == XCB_NONE) {
        fulfil<QByteArray>(*promise, std::nullopt);
        return promise->future();
    }
    enqueue(target, timeout, 0, [promise](std::optional<QByteArray> bytes) { fulfil(*promise, std::move(bytes)); });
    return promise->future();
}

void SelectionReaderX11::enqueue(xcb_atom_t target, std::chrono::milliseconds timeout, quint32 limit,
                                 std::function<void(std::optional<QByteArray>)> done)
{
    auto request = std::make_unique<Request>();
    request->data = std::make_shared<QByteArray>();
    request->id = m_nextId++;
    request->target = target;
    request->timeout = timeout;
    request->limit = limit;
    request->done = std::move(done);
    m_queue.push_back(std::move(request));
    if (!m_current)
        startNext();
}

void SelectionReaderX11::startNext()
{
    if (m_current || m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    xcb_connection_t *c = m_connection.connection();
    m_current->window = xcb_generate_id(c);
    const uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_current->window, m_connection.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    xcb_convert_selection(c, m_current->window, m_selection, m_current->target, m_property, XCB_CURRENT_TIME);
    xcb_flush(c);
    const quint64 id = m_current->id;
    m_clock.callAfter(m_current->timeout, this, [this, id] {
        if (!m_current || m_current->id != id)
            return;
        qCDebug(lcPlatform, "The clipboard's owner did not answer in time");
        finish(std::nullopt);
    });
}

bool SelectionReaderX11::handle(const xcb_generic_event_t *event)
{
    if (!m_current)
        return false;
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        if (notify->requestor != m_current->window || m_current->notified)
            return false;
        m_current->notified = true;
        if (notify->property == XCB_NONE)
            finish(std::nullopt); // refused, or no owner at all
        else
            readSlice(m_current->id);
        return true;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window != m_current->window)
            return false;
        if (m_current->incremental && notify->atom == m_property && notify->state == XCB_PROPERTY_NEW_VALUE) {
            ++m_current->chunksWaiting;
            readChunk(m_current->id);
        }
        return true;
    }
    return false;
}

void SelectionReaderX11::fetch(bool remove, quint32 offset, quint32 length, std::function<void(Fetched)> then)
{
    xcb_connection_t *c = m_connection.connection();
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, remove, m_current->window, m_property, XCB_GET_PROPERTY_TYPE_ANY, offset, length);
    xcb_flush(c);
    // A worker waits for the reply and adds its bytes to the request's data: a large property
    // takes a while to come over, and fresh memory to fill. Only one fetch of a request runs at
    // a time, and the data is handed over with the future.
    auto promise = std::make_shared<QPromise<Fetched>>();
    promise->start();
    const QFuture<Fetched> future = promise->future();
    m_pool.start([c, cookie, promise, data = m_current->data, incr = m_incr] {
        Fetched fetched;
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr)) {
            fetched.answered = true;
            fetched.type = reply->type;
            fetched.length = xcb_get_property_value_length(reply);
            fetched.bytesAfter = reply->bytes_after;
            const char *value = static_cast<const char *>(xcb_get_property_value(reply));
            if (reply->type == incr) {
                // The value is a lower bound of the size to come, which is room made at once.
                quint32 size = 0;
                if (fetched.length >= 4)
                    std::memcpy(&size, value, sizeof size);
                data->reserve(qsizetype(std::min<quint32>(size, maxReserve)));
            } else if (reply->type != XCB_NONE) {
                if (data->isEmpty())
                    data->reserve(
                        qsizetype(std::min<quint64>(quint64(fetched.length) + fetched.bytesAfter, maxReserve)));
                data->append(value, fetched.length);
            }
            std::free(reply);
        }
        promise->addResult(fetched);
        promise->finish();
    });
    auto *watcher = new QFutureWatcher<Fetched>(this);
    const quint64 id = m_current->id;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, then = std::move(then)] {
        watcher->deleteLater();
        const Fetched fetched = watcher->result();
        // Events read while the worker waited sit in the queue without waking the notifier.
        m_connection.scheduleDrain();
        if (m_current && m_current->id == id)
            then(fetched);
    });
    watcher->setFuture(future);
}

bool SelectionReaderX11::full() const
{
    return m_current->limit > 0 && m_current->data->size() >= qsizetype(m_current->limit);
}

void SelectionReaderX11::readSlice(quint64 id)
{
    quint32 bytes = sliceBytes;
    if (m_current->limit > 0)
        bytes = std::min(bytes, std::max<quint32>(4, m_current->limit - m_current->offset * 4));
    fetch(false, m_current->offset, bytes / 4, [this, id](const Fetched &fetched) {
        if (!fetched.answered || fetched.type == XCB_NONE) {
            finish(std::nullopt);
            return;
        }
        xcb_connection_t *c = m_connection.connection();
        if (m_current->offset == 0 && fetched.type == m_incr) {
            // The data follows in chunks: deleting the property asks for the first one.
            m_current->incremental = true;
            xcb_delete_property(c, m_current->window, m_property);
            xcb_flush(c);
            return;
        }
        m_current->offset += quint32(fetched.length) / 4;
        if (fetched.bytesAfter > 0 && !full()) {
            readSlice(id);
            return;
        }
        xcb_delete_property(c, m_current->window, m_property);
        finish(std::move(*m_current->data));
    });
}

void SelectionReaderX11::readChunk(quint64 id)
{
    // One chunk at a time, so that they are put together in order.
    if (m_current->fetching || m_current->chunksWaiting == 0)
        return;
    --m_current->chunksWaiting;
    m_current->fetching = true;
    fetch(true, 0, 0x1fffffff, [this, id](const Fetched &fetched) {
        m_current->fetching = false;
        if (!fetched.answered) {
            finish(std::nullopt);
            return;
        }
        if (fetched.length == 0 || full()) {
            // An empty chunk ends the transfer; a request that has read its most ends it early.
            if (m_current->limit > 0)
                m_current->data->truncate(qsizetype(m_current->limit));
            finish(std::move(*m_current->data));
        } else {
            readChunk(id);
        }
    });
}

void SelectionReaderX11::finish(std::optional<QByteArray> data)
{
    std::unique_ptr<Request> request = std::move(m_current);
    xcb_destroy_window(m_connection.connection(), request->window);
    xcb_flush(m_connection.connection());
    request->done(std::move(data));
    startNext();
}
