#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>

// Holds the jobs that wait on it until the test releases them.
struct JobLatch
{
    void wait() { semaphore.acquire(); }
    void release() { semaphore.release(1000); }
    QSemaphore semaphore;
};

// Lets worker threads and the event loop turn until `done` holds, for at most five seconds.
template <typename Predicate>
bool eventually(Predicate done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}
