#pragma once

#include <QSemaphore>
#include <QTest>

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
    return QTest::qWaitFor(done, 5000);
}
