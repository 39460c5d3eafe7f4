#pragma once

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTest>

// Runs the turns of the event loop that are due now (posted events, timers whose time has
// come) until a turn finds nothing to do, for at most `timeoutMs`; false when it never got
// there. Work that waits for a turn (a coroutine behind a zero timer or a queued call) has run
// by then; work that waits on another thread has not, so wait for that first.
inline bool runDueTurns(int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QCoreApplication::sendPostedEvents();
    while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents))
        if (deadline.hasExpired())
            return false;
    return true;
}

// Waits until no animation below `root` runs (fades, hover highlights), letting the event loop
// turn meanwhile; false when one still runs after `timeoutMs`.
inline bool animationsEnd(const QObject &root, int timeoutMs = 5000)
{
    runDueTurns(timeoutMs);
    return QTest::qWaitFor(
        [&root] {
            const QList<QAbstractAnimation *> animations = root.findChildren<QAbstractAnimation *>();
            for (const QAbstractAnimation *animation : animations)
                if (animation->state() == QAbstractAnimation::Running)
                    return false;
            return true;
        },
        timeoutMs);
}
