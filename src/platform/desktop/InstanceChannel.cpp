#include "platform/desktop/InstanceChannel.h"

#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace {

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

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/kavvo/instance.sock");
}

InstanceChannel::Request InstanceChannel::requestFor(const QStringList &arguments, const QString &workingDir)
{
    if (arguments.isEmpty())
        return {QStringLiteral("reopen"), {}};
    if (arguments.size() == 1 && arguments.front().startsWith(QStringLiteral("kavvo:"), Qt::CaseInsensitive))
        return {QStringLiteral("url"), arguments};
    Request request{QStringLiteral("open"), {}};
    const QDir base(workingDir);
    for (const QString &argument : arguments) {
        const bool isFile =
            argument.startsWith(QStringLiteral("file:")) || QFileInfo::exists(base.absoluteFilePath(argument));
        if (isFile && !argument.startsWith(QStringLiteral("file:")))
            request.args.append(QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(argument))).toString());
        else
            request.args.append(argument);
    }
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
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // Nobody answered on it, so the socket left there is stale.
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath)) {
            qCWarning(lcPlatform, "Can't listen on the instance socket %s: %s", qUtf8Printable(m_socketPath),
                      qUtf8Printable(m_server->errorString()));
            delete m_server;
            m_server = nullptr;
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    return true;
}

bool InstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}

void InstanceChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

void InstanceChannel::readRequest(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxRequestBytes) {
            qCWarning(lcPlatform, "Dropped an overlong request on the instance socket.");
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->readLine(maxRequestBytes);
    Reply reply;
    if (const std::optional<Request> request = decodeRequest(line.trimmed()))
        reply = m_handler ? m_handler(*request) : Reply{};
    else
        reply = Reply{false, QStringLiteral("Kavvo didn’t understand the request.")};
    socket->write(encode({{QStringLiteral("ok"), reply.ok}, {QStringLiteral("error"), reply.error}}));
    socket->disconnectFromServer();
}
