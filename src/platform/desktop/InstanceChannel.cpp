#include "platform/desktop/InstanceChannel.h"

#include "platform/core/Logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connections the kernel holds until they are accepted: a burst of hand-overs waits there for
// its turn (the kernel caps it at its own limit, net.core.somaxconn).
constexpr int listenBacklog = 4096;
// Connections accepted per wake-up of the listening socket.
constexpr int acceptBatch = 64;
// How long accepting pauses after an accept failed for want of resources.
constexpr std::chrono::milliseconds acceptRetryDelay{200};
// How often a full channel looks for a silent client to make room for one waiting.
constexpr std::chrono::milliseconds crowdCheckInterval{100};

QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<InstanceChannel::Request> decodeRequest(const QByteArray &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("cmd")).isString() || !object.value(QStringLiteral("args")).isArray())
        return std::nullopt;
    InstanceChannel::Request request{object.value(QStringLiteral("cmd")).toString(), {}};
    for (const QJsonValue &arg : object.value(QStringLiteral("args")).toArray()) {
        if (!arg.isString())
            return std::nullopt;
        request.args.append(arg.toString());
    }
    return request;
}

// The socket's folder, made private to the user. A link in its place is replaced by a folder of
// its own, never followed; anything else that is no folder of the user's makes it fail.
bool preparePrivateFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat st;
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(native.constData()) != 0)
        return false;
    if (!QDir().mkpath(folder))
        return false;
    const int descriptor = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool ok = ::fstat(descriptor, &st) == 0 && st.st_uid == ::getuid() && ::fchmod(descriptor, 0700) == 0;
    ::close(descriptor);
    return ok;
}

} // namespace

InstanceChannel::InstanceChannel(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{ }

InstanceChannel::~InstanceChannel()
{
    if (m_listener < 0)
        return;
    delete m_notifier; // before its descriptor closes
    m_notifier = nullptr;
    ::close(m_listener);
    // Removed only when it is still the file this channel made: a later instance may have
    // replaced it.
    struct stat status;
    const QByteArray path = QFile::encodeName(m_socketPath);
    if (m_socketFile && ::lstat(path.constData(), &status) == 0
        && std::pair(quint64(status.st_dev), quint64(status.st_ino)) == *m_socketFile)
        ::unlink(path.constData());
}

QString InstanceChannel::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/kavvo/instance.sock");
}

InstanceChannel::Request InstanceChannel::requestFor(const QStringList &arguments, const QString &workingDir)
{
    if (arguments.isEmpty())
        return {QStringLiteral("reopen"), {}};
    const QString first = arguments.front();
    if (arguments.size() == 1 && first.startsWith(QStringLiteral("kavvo:"), Qt::CaseInsensitive))
        return {QStringLiteral("url"), arguments};
    if (first == QLatin1String("--add-selection"))
        return {QStringLiteral("service"), {}};
    if (first == QLatin1String("--share-text"))
        return {QStringLiteral("share-text"), {arguments.mid(1).join(QLatin1Char(' '))}};
    // A file is an argument that names something existing or starts with "file:"; it goes as
    // its absolute file URL, fully percent-encoded, so that no character of its name (a space,
    // "#", "%", a letter beyond ASCII, a line break) is left for the reader to guess at. Anything
    // else goes as it came.
    const QDir base(workingDir);
    auto entry = [&base](const QString &argument) {
        if (argument.startsWith(QStringLiteral("file:"))) {
            // Typed by hand, a file URL may hold its name's characters unescaped.
            const QUrl typed(argument, QUrl::TolerantMode);
            return typed.isValid() ? QString::fromLatin1(typed.toEncoded()) : argument;
        }
        if (!QFileInfo::exists(base.absoluteFilePath(argument)))
            return argument;
        return QString::fromLatin1(QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(argument))).toEncoded());
    };
    const bool share = first == QLatin1String("--share");
    Request request{share ? QStringLiteral("share") : QStringLiteral("open"), {}};
    for (const QString &argument : share ? arguments.mid(1) : arguments)
        request.args.append(entry(argument));
    return request;
}

std::optional<InstanceChannel::Reply> InstanceChannel::sendToRunning(const QString &socketPath, const Request &request,
                                                                     std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    auto left = [&deadline] { return int(std::max<qint64>(0, deadline.remainingTime())); };
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return std::nullopt;
    // A blocking connect waits (up to the time-out) for room in a listen queue that a burst of
    // clients filled, where a non-blocking one would give up at once. (A zero wait would be none.)
    const qint64 ms = std::max<qint64>(1, timeout.count());
    const timeval wait{time_t(ms / 1000), suseconds_t(ms % 1000 * 1000)};
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int connected = 0;
    do {
        connected = ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        const int error = errno;
        ::close(descriptor);
        // A queue that stayed full is an instance too busy to answer, not a missing one.
        if (error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT)
            return Reply{false, QStringLiteral("Kavvo is running but didn’t answer.")};
        return std::nullopt;
    }
    QLocalSocket socket;
    if (!socket.setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        return std::nullopt;
    }
    socket.write(encode(
        {{QStringLiteral("cmd"), request.cmd}, {QStringLiteral("args"), QJsonArray::fromStringList(request.args)}}));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(left()))
            return Reply{false, QStringLiteral("Kavvo is running but didn’t take the request.")};
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(left()))
            return Reply{false, QStringLiteral("Kavvo is running but didn’t answer.")};
    }
    const QJsonObject answer = QJsonDocument::fromJson(socket.readLine()).object();
    return Reply{answer.value(QStringLiteral("ok")).toBool(), answer.value(QStringLiteral("error")).toString()};
}

bool InstanceChannel::listen(Handler handler)
{
    m_handler = std::move(handler);
    if (!preparePrivateFolder(QFileInfo(m_socketPath).absolutePath())) {
        qCWarning(lcPlatform, "Can't make a private folder for the instance socket %s; running without it.",
                  qUtf8Printable(m_socketPath));
        return false;
    }
    if (!bindSocket())
        return false;
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceChannel::acceptPending);
    m_acceptRetry = new QTimer(this);
    m_acceptRetry->setSingleShot(true);
    m_acceptRetry->setInterval(acceptRetryDelay);
    connect(m_acceptRetry, &QTimer::timeout, this, [this] {
        followCapacity();
        acceptPending();
    });
    m_crowdCheck = new QTimer(this);
    m_crowdCheck->setInterval(crowdCheckInterval);
    connect(m_crowdCheck, &QTimer::timeout, this, &InstanceChannel::acceptPending);
    m_age.start();
    return true;
}

bool InstanceChannel::bindSocket()
{
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) {
        qCWarning(lcPlatform, "The instance socket path %s is too long.", qUtf8Printable(m_socketPath));
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        qCWarning(lcPlatform, "Can't make the instance socket: %s", std::strerror(errno));
        return false;
    }
    auto bound = [&] { return ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0; };
    bool ok = bound();
    if (!ok && errno == EADDRINUSE) {
        // Another instance may have started since this one found nobody there: one that
        // accepts keeps its socket. Otherwise whatever was left there is stale.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // A full listen queue is an instance too: a busy one.
        const int connected =
            probe >= 0 ? ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) : -1;
        const bool live = probe >= 0 && (connected == 0 || errno == EAGAIN);
        if (probe >= 0)
            ::close(probe);
        if (live) {
            qCInfo(lcPlatform, "Another instance listens on %s.", qUtf8Printable(m_socketPath));
            ::close(listener);
            return false;
        }
        ::unlink(path.constData());
        ok = bound();
    }
    struct stat status;
    ok = ok && ::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(listener, listenBacklog) == 0
        && ::stat(path.constData(), &status) == 0;
    if (!ok) {
        qCWarning(lcPlatform, "Can't listen on the instance socket %s: %s", qUtf8Printable(m_socketPath),
                  std::strerror(errno));
        ::close(listener);
        return false;
    }
    m_listener = listener;
    m_socketFile = std::pair(quint64(status.st_dev), quint64(status.st_ino));
    return true;
}

bool InstanceChannel::isListening() const
{
    return m_listener >= 0;
}

void InstanceChannel::acceptPending()
{
    // A bounded batch per wake-up keeps a flood from holding the event loop; the notifier
    // fires again while connections wait. Over the cap they wait in the listen queue.
    for (int accepted = 0; accepted < acceptBatch; ++accepted) {
        if (m_clients.size() >= maxClients && !makeRoom())
            break;
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            m_acceptStalled = false;
            admit(descriptor);
            continue;
        }
        switch (errno) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            followCapacity();
            return;
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue; // that connection alone went wrong
        default:
            // Out of descriptors or memory: the connection waits in the backlog, and the socket
            // stays. Accepting resumes shortly rather than spinning on the same error.
            if (!std::exchange(m_acceptStalled, true))
                qCWarning(lcPlatform, "Can't accept on the instance socket for now: %s", std::strerror(errno));
            m_acceptRetry->start();
            followCapacity();
            return;
        }
    }
    followCapacity();
}

void InstanceChannel::followCapacity()
{
    if (!m_notifier)
        return;
    const bool full = m_clients.size() >= maxClients;
    m_notifier->setEnabled(!full && !m_acceptRetry->isActive());
    if (!full)
        m_crowdCheck->stop();
    else if (!m_crowdCheck->isActive())
        m_crowdCheck->start();
}

bool InstanceChannel::makeRoom()
{
    pollfd waiting{m_listener, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0)
        return false;
    const qint64 now = m_age.elapsed();
    for (QLocalSocket *client : std::as_const(m_clients)) {
        if (now - m_admittedAt.value(client) < crowdedSilence.count())
            break; // the later ones came later still
        if (m_answering.contains(client))
            continue;
        // Bytes not yet read (a request waiting for its turn of the event loop) keep the place.
        char byte;
        if (client->bytesAvailable() > 0
            || ::recv(int(client->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0)
            continue;
        drop(client);
        return true;
    }
    return false;
}

void InstanceChannel::admit(int descriptor)
{
    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    m_clients.append(socket);
    m_admittedAt.insert(socket, m_age.elapsed());
    auto *silence = new QTimer(socket);
    silence->setSingleShot(true);
    silence->setInterval(m_clientTimeout);
    connect(silence, &QTimer::timeout, this, [this, socket] {
        if (!m_answering.contains(socket))
            drop(socket);
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, silence] {
        silence->start();
        readRequest(socket);
    });
    silence->start();
}

void InstanceChannel::drop(QLocalSocket *socket)
{
    if (!m_clients.removeOne(socket))
        return;
    m_admittedAt.remove(socket);
    m_answering.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    followCapacity(); // a place is free for the next one waiting
}

void InstanceChannel::readRequest(QLocalSocket *socket)
{
    if (!m_clients.contains(socket))
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxRequestBytes) {
            qCWarning(lcPlatform, "Dropped an overlong request on the instance socket.");
            drop(socket);
        }
        return;
    }
    const QByteArray line = socket->readLine(maxRequestBytes);
    // One request per client; anything it sends later is ignored.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // It waits for its answer now: the handler may run an event loop (reading another program's
    // selection, say) in which neither the client's time-out nor a crowd may drop it.
    m_answering.insert(socket);
    Reply reply;
    if (const std::optional<Request> request = decodeRequest(line.trimmed()))
        reply = m_handler ? m_handler(*request) : Reply{};
    else
        reply = Reply{false, QStringLiteral("Kavvo didn’t understand the request.")};
    // The handler may have run an event loop that dropped the client meanwhile.
    if (!m_clients.contains(socket))
        return;
    // Written at once: left to a later turn of the event loop, the answer would wait behind
    // whatever the handler set going (windows to lay out and paint).
    socket->write(encode({{QStringLiteral("ok"), reply.ok}, {QStringLiteral("error"), reply.error}}));
    socket->flush();
    socket->disconnectFromServer();
}
