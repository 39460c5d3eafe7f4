/*
 * Supplies the wall clock in UTC, an uptime in seconds with fractions, and delayed calls.
 */
#include "platform/core/SystemClock.h"

#include "platform/core/MonotonicClock.h"

#include <QPointer>
#include <QTimer>

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

double SystemClock::uptime() const
{
    return std::chrono::duration<double>(MonotonicClock::now().time_since_epoch()).count();
}

void SystemClock::callAfter(std::chrono::milliseconds delay, QObject *context, std::function<void()> action)
{
    // With a context, the action runs in that object's thread, and not at all if the object is
    // destroyed first.
    if (context) {
        QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(action));
        return;
    }
    QTimer::singleShot(delay, Qt::PreciseTimer, std::move(action));
}
