/*
 * Diverts messages of the assert category to the innermost live watch, from any thread, and turns
 * them into test failures at their source position. Watches form a stack through m_outer, so they
 * must end in reverse order of creation. Other messages pass on to m_forward.
 */
#include "support/AssertWatch.h"

#include "platform/core/Logging.h"

#include <QMutex>

#include <cstring>
#include <utility>

#include <gtest/gtest.h>

namespace {

// Guards the innermost watch and every watch's reports.
QMutex g_mutex;
AssertWatch *g_current = nullptr;

} // namespace

AssertWatch::AssertWatch()
{
    QMutexLocker lock(&g_mutex);
    m_outer = g_current;
    g_current = this;
    m_previous = qInstallMessageHandler(collect);
    // In a nested watch the previous handler is collect itself; forwarding to it would recurse
    // endlessly, so the outer watch's target is taken over.
    m_forward = m_previous == collect && m_outer ? m_outer->m_forward : m_previous;
}

AssertWatch::~AssertWatch()
{
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&g_mutex);
    g_current = m_outer;
}

void AssertWatch::collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler next = nullptr;
    {
        QMutexLocker lock(&g_mutex);
        if (!g_current)
            return;
        if (context.category && std::strcmp(context.category, lcAssert().categoryName()) == 0) {
            g_current->m_reports.push_back({message, QString::fromUtf8(context.file), context.line});
            return;
        }
        next = g_current->m_forward;
    }
    // Called with the mutex released, since a handler that logs would re-enter collect and
    // deadlock.
    if (next)
        next(type, context, message);
}

std::vector<AssertWatch::Report> AssertWatch::take()
{
    QMutexLocker lock(&g_mutex);
    return std::exchange(m_reports, {});
}

void AssertWatch::failForReports()
{
    // Taking empties the list, so a second call does not fail for the same reports again.
    for (const Report &report : take())
        ADD_FAILURE_AT(report.file.isEmpty() ? "unknown file" : qPrintable(report.file), report.line)
            << report.message.toStdString()
            << "\n(a collaborator this code needs was not wired: give the object under test one, a fake or "
               "a no-op)";
}
