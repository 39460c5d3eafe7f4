#include "platform/desktop/InstanceChannel.h"

#include "platform/core/Logging.h"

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

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connections the kernel holds until they are accepted.
constexpr int listenBacklog = 64;
// Connections accepted per wake-up of the listening socket.
constexpr int acceptBatch = 64;
// How long accepting pauses after an accept failed for want of resources.
constexpr std::chrono::milliseconds acceptRetryDelay{200};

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

// The socket's folder, made private to the user. False when it cannot be made so.
bool preparePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo info(folder);
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid()
        && info.permissions()
        == (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser | QFileDevice::ExeUser);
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
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    const int ms = int(timeout.count());
    if (!socket.waitForConnected(ms))
        return std::nullopt;
    socket.write(encode(
        {{QStringLiteral("cmd"), request.cmd}, {QStringLiteral("args"), QJsonArray::fromStringList(request.args)}}));
    if (!socket.waitForBytesWritten(ms))
        return Reply{false, QStringLiteral("Kavvo is running but didn’t take the request.")};
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(ms))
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
        m_notifier->setEnabled(true);
        acceptPending();
    });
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
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live =
            probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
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
    // fires again while connections wait.
    for (int accepted = 0; accepted < acceptBatch; ++accepted) {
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
            m_notifier->setEnabled(false);
            m_acceptRetry->start();
            return;
        }
    }
}

void InstanceChannel::admit(int descriptor)
{
    while (m_clients.size() >= maxClients)
        drop(m_clients.front());
    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    m_clients.append(socket);
    auto *silence = new QTimer(socket);
    silence->setSingleShot(true);
    silence->setInterval(m_clientTimeout);
    connect(silence, &QTimer::timeout, this, [this, socket] { drop(socket); });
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
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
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
    Reply reply;
    if (const std::optional<Request> request = decodeRequest(line.trimmed()))
        reply = m_handler ? m_handler(*request) : Reply{};
    else
        reply = Reply{false, QStringLiteral("Kavvo didn’t understand the request.")};
    // The handler may have run an event loop that dropped the client meanwhile.
    if (!m_clients.contains(socket))
        return;
    socket->write(encode({{QStringLiteral("ok"), reply.ok}, {QStringLiteral("error"), reply.error}}));
    socket->disconnectFromServer();
}
