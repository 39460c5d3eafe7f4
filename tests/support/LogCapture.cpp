/*
 * Qt takes a plain function as its message handler, so what one capture gathers sits in file-level
 * variables under g_mutex. capture() stores the messages that match and forwards the others.
 */
#include "support/LogCapture.h"

#include <QMutex>

#include <cstring>

namespace {

QMutex g_mutex;
const char *g_category = nullptr;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_category && context.category && std::strcmp(context.category, g_category) == 0) {
            g_messages.append(message);
            return;
        }
    }
    // Runs after the lock's block has ended, so a slow handler holds up no other thread.
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

LogCapture::LogCapture(const char *category)
{
    QMutexLocker lock(&g_mutex);
    g_category = category;
    g_messages.clear();
    g_previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
    QMutexLocker lock(&g_mutex);
    // A thread still inside capture() now matches nothing and forwards its message.
    g_category = nullptr;
    g_messages.clear();
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&g_mutex);
    return g_messages;
}
