/*
 * Hands files and links to the desktop by three routes: a URL opener, a D-Bus call to the file
 * manager and an xdg-email process. Opening answers directly, while reveal() and composeEmail()
 * return at once and finish in Qt callbacks, so they need a running event loop. reveal() falls
 * back on the same URL opener that open() uses. Each D-Bus watcher and mail process deletes itself
 * once its result is handled.
 */
#include "platform/desktop/DesktopServicesLinux.h"

#include "platform/core/Logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>

#include <memory>

namespace {

// The fallback of reveal(), for a missing bus and for an error reply alike. For "/home/a/b.txt" it
// opens "/home/a". It takes the opener as an argument so that the reply handler can run it without
// the service object.
void openParentFolder(const DesktopServicesLinux::UrlOpener &openUrl, const QString &path)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!openUrl(folder))
        qCWarning(lcPlatform, "Could not open the folder %s", qPrintable(folder.toLocalFile()));
}

} // namespace

DesktopServicesLinux::DesktopServicesLinux(QDBusConnection bus, UrlOpener openUrl)
    : m_bus(std::move(bus)), m_openUrl(std::move(openUrl)), m_running(std::make_unique<QObject>())
{
    // Calling an empty std::function throws, so the default is put in here and the other methods
    // call the opener unchecked.
    if (!m_openUrl)
        m_openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

// An opener still running is ended; the mail program it started, its own child, stays.
DesktopServicesLinux::~DesktopServicesLinux() = default;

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
    // first() below needs at least one path.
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
    // ShowItems takes the URI list and a startup id; the second must be sent for the signature to
    // match, even with no id to give.
    call << uris << QString();

    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    // The handler holds copies of the opener and the first path, not `this`, so a reply may arrive
    // after the service is gone.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openUrl = m_openUrl, first](QDBusPendingCallWatcher *self) {
                         const QDBusPendingReply<> reply = *self;
                         if (reply.isError()) {
                             qCInfo(lcPlatform, "The file manager could not show the files (%s); opening the folder",
                                    qPrintable(reply.error().name()));
                             openParentFolder(openUrl, first);
                         }
                         // The watcher is still emitting its signal here, so it can't be deleted
                         // on the spot.
                         self->deleteLater();
                     });
}

// Two files "/a" and "/b c" give four arguments: "--attach", "/a", "--attach", "/b c". Each path
// is its own list element, so spaces need no quoting.
QStringList DesktopServicesLinux::emailArguments(const QStringList &attachments)
{
    QStringList arguments;
    for (const QString &path : attachments)
        arguments << QStringLiteral("--attach") << path;
    return arguments;
}

QFuture<bool> DesktopServicesLinux::composeEmail(const QStringList &attachments)
{
    if (attachments.isEmpty())
        return QtFuture::makeReadyFuture(false);
    // QPromise can only be moved; sharing it lets both handlers below hold a copy of `settle`.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const QFuture<bool> answer = promise->future();
    // Runs once per process: a failed start emits no finished(), and the error handler passes over
    // all other errors.
    const auto settle = [promise](bool tookThem) {
        promise->addResult(tookThem);
        promise->finish();
    };
    // A program and its arguments: the paths never pass through a shell. Its output is not
    // piped, so that the mail program it starts never writes into a pipe nobody reads once
    // Kavvo has quit.
    auto *process = new QProcess(m_running.get());
    process->setProgram(QStringLiteral("xdg-email"));
    process->setArguments(emailArguments(attachments));
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Reading standard input gives end of file at once instead of waiting for input.
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, settle](QProcess::ProcessError error) {
        // Other errors end in finished() as well.
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcPlatform, "Could not start xdg-email: %s", qUtf8Printable(process->errorString()));
        settle(false);
        process->deleteLater();
    });
    QObject::connect(
        process, &QProcess::finished, process, [process, settle](int exitCode, QProcess::ExitStatus status) {
            // The exit code means something only after a normal exit, so a crash counts as false
            // whatever the code.
            const bool tookThem = status == QProcess::NormalExit && exitCode == 0;
            if (!tookThem)
                qCWarning(lcPlatform, "xdg-email found no mail program to take the files (exit status %d)", exitCode);
            settle(tookThem);
            process->deleteLater();
        });
    // Started after both handlers are connected, since a failed start may be reported from within
    // start().
    process->start();
    return answer;
}
