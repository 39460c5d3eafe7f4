/*
 * Turns the command line into a request and offers it to a process already listening; the result
 * tells the launch whether to end. beforeStart() spools shared content first and then goes through
 * toRunning(), which can also be called on its own later with the same request.
 */
#include "LaunchHandOver.h"

#include "platform/desktop/ShareSpool.h"
#include "shelf/feeds/ShelfInbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

LaunchHandOver::Outcome LaunchHandOver::beforeStart(int argc, char **argv, ShareSpool &spool, const QString &socketPath)
{
    // Lives in this scope only: arguments() needs an application object, and this one is destroyed
    // on return, before another can be made.
    QCoreApplication client(argc, argv);
    Outcome outcome;
    outcome.request = InstanceChannel::requestFor(QCoreApplication::arguments().mid(1), QDir::currentPath());
    InstanceChannel::Request &request = outcome.request;
    if (request.cmd == QLatin1String("share") || request.cmd == QLatin1String("share-text")) {
        QFile input;
        input.open(stdin, QIODevice::ReadOnly);
        const QList<ShareSpool::Item> items = request.cmd == QLatin1String("share")
            ? ShareSpool::itemsForEntries(request.args)
            : ShareSpool::itemsForText(request.args.value(0), input, ShelfInbox::maxTextLength);
        if (!spool.write(items)) {
            QTextStream(stderr) << QStringLiteral("Kavvo couldn’t prepare what to share.") << Qt::endl;
            outcome.exitCode = 1;
            return outcome;
        }
        request = {QStringLiteral("url"), {QStringLiteral("kavvo://share")}};
    }
    outcome.exitCode = toRunning(socketPath, request);
    return outcome;
}

std::optional<int> LaunchHandOver::toRunning(const QString &socketPath, const InstanceChannel::Request &request)
{
    const auto reply = InstanceChannel::sendToRunning(socketPath, request);
    // No reply is not a failure: the empty optional lets this launch carry on, while 0 or 1 ends
    // it.
    if (!reply)
        return std::nullopt;
    if (!reply->ok)
        QTextStream(stderr) << reply->error << Qt::endl;
    return reply->ok ? 0 : 1;
}
