#include "platform/desktop/DesktopServicesLinux.h"

#include "platform/core/Logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace {

void openParentFolder(const DesktopServicesLinux::UrlOpener &openUrl, const QString &path)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!openUrl(folder))
        qCWarning(lcPlatform, "Could not open the folder %s", qPrintable(folder.toLocalFile()));
}

} // namespace

DesktopServicesLinux::DesktopServicesLinux(QDBusConnection bus, UrlOpener openUrl)
    : m_bus(std::move(bus)), m_openUrl(std::move(openUrl))
{
    if (!m_openUrl)
        m_openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

bool DesktopServicesLinux::open(const QString &path)
{
    return m_openUrl(QUrl::fromLocalFile(path));
}

bool DesktopServicesLinux::openLink(const QUrl &url)
{
    return m_openUrl(url);
}

void DesktopServicesLinux::reveal(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    if (!m_bus.isConnected()) {
        openParentFolder(m_openUrl, first);
        return;
    }

    QStringList uris;
    uris.reserve(paths.size());
    for (const QString &path : paths)
        uris.append(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kFileManagerService), QLatin1String(kFileManagerPath),
                                       QLatin1String(kFileManagerInterface), QStringLiteral("ShowItems"));
    call << uris << QString();

    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openUrl = m_openUrl, first](QDBusPendingCallWatcher *self) {
                         const QDBusPendingReply<> reply = *self;
                         if (reply.isError()) {
                             qCInfo(lcPlatform, "The file manager could not show the files (%s); opening the folder",
                                    qPrintable(reply.error().name()));
                             openParentFolder(openUrl, first);
                         }
                         self->deleteLater();
                     });
}

QStringList DesktopServicesLinux::emailArguments(const QStringList &attachments)
{
    QStringList arguments;
    for (const QString &path : attachments)
        arguments << QStringLiteral("--attach") << path;
    return arguments;
}

bool DesktopServicesLinux::composeEmail(const QStringList &attachments)
{
    if (attachments.isEmpty())
        return false;
    // A program and its arguments: the paths never pass through a shell.
    const bool started = QProcess::startDetached(QStringLiteral("xdg-email"), emailArguments(attachments));
    if (!started)
        qCWarning(lcPlatform, "Could not start xdg-email");
    return started;
}
