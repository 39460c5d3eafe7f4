/*
 * Writes the URLs or the URL text it is handed to the shelf inbox log and keeps nothing.
 */
#include "views/shell/LoggingShelfInbox.h"

#include "platform/core/Logging.h"

void LoggingShelfInbox::receive(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        qCInfo(lcShelfInbox, "Received %s", qUtf8Printable(url.toString()));
}

void LoggingShelfInbox::handleGetURL(const QString &text)
{
    qCInfo(lcShelfInbox, "Received URL %s", qUtf8Printable(text));
}
