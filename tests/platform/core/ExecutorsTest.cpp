#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/core/Executors.h"
#include "support/JobLatch.h"

namespace {

using namespace std::chrono_literals;

} // namespace

// A store's writes land in the order it made them, all on one thread, even when an early one
// takes longer than those after it.
TEST(ExecutorsTest, ASerialQueueRunsItsJobsOneAtATimeInOrderOnOneThread)
{
    Executors executors;
    WorkerPool &queue = executors.serialQueue(QStringLiteral("store"));
    QMutex mutex;
    QList<int> order;
    QSet<Qt::HANDLE> threads;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    QList<QFuture<void>> futures;
    // Every fifth job is held until all are queued: on a wider pool the jobs after it would
    // overtake it meanwhile.
    JobLatch queued;
    for (int n = 0; n < 20; ++n)
        futures.append(queue.run([&, n] {
            if (++running > 1)
                overlapped = true;
            if (n % 5 == 0)
                queued.wait();
            {
                QMutexLocker lock(&mutex);
                order.append(n);
                threads.insert(QThread::currentThreadId());
            }
            --running;
        }));
    queued.release();
    for (QFuture<void> &future : futures)
        future.waitForFinished();
    QList<int> expected;
    for (int n = 0; n < 20; ++n)
        expected.append(n);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(threads.size(), 1);
    EXPECT_FALSE(overlapped);

    // Two stores' queues do not wait for each other.
    JobLatch latch;
    WorkerPool &other = executors.serialQueue(QStringLiteral("other store"));
    QFuture<void> held = queue.run([&] { latch.wait(); });
    QFuture<int> free = other.run([] { return 3; });
    free.waitForFinished();
    EXPECT_EQ(free.result(), 3);
    EXPECT_FALSE(held.isFinished());
    latch.release();
    held.waitForFinished();
}

// Work that ends before the deadline ends whole: a store's last write is not cut short.
TEST(ExecutorsTest, ShuttingDownLetsQueuedAndRunningWorkFinishBeforeTheDeadline)
{
    Executors executors;
    WorkerPool &queue = executors.serialQueue(QStringLiteral("store"));
    QList<QFuture<int>> futures;
    for (WorkerPool *pool : {&executors.io(), &executors.cpu(), &queue})
        for (int n = 0; n < 3; ++n)
            // Each job still runs when the shutdown begins and ends soon after it.
            futures.append(pool->run([n, closed = pool->closedCheck()] {
                while (!closed())
                    QThread::yieldCurrentThread();
                return n;
            }));
    EXPECT_TRUE(executors.shutDown(QDeadlineTimer(5000)).isEmpty());
    for (const QFuture<int> &future : futures) {
        ASSERT_TRUE(future.isFinished());
        EXPECT_FALSE(future.isCanceled());
    }
}

// Stuck jobs on several executors at once hold the quit no longer than the one deadline: the
// executors are waited for together, not each for a bound of its own.
TEST(ExecutorsTest, ShuttingDownWithStuckJobsReturnsWithinTheSharedDeadline)
{
    JobLatch latch;
    std::atomic<int> started = 0;
    std::atomic<int> ended = 0;
    std::atomic<bool> queuedRan = false;
    QList<QFuture<void>> stuck;
    QFuture<void> queued;
    std::weak_ptr<int> queuedJob; // lives as long as the job queued behind the stuck one
    QStringList leftBehind;
    QElapsedTimer clock;
    {
        Executors executors;
        WorkerPool &queue = executors.serialQueue(QStringLiteral("catalogue"));
        for (WorkerPool *pool : {&executors.io(), &executors.cpu(), &queue})
            stuck.append(pool->run([&latch, &started, &ended] {
                ++started;
                latch.wait();
                ++ended;
            }));
        auto token = std::make_shared<int>();
        queuedJob = token;
        queued = queue.run([&queuedRan, token] { queuedRan = true; });
        ASSERT_TRUE(eventually([&] { return started.load() == 3; }));

        clock.start();
        leftBehind = executors.shutDown(QDeadlineTimer(300));
    }
    const qint64 took = clock.elapsed();
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 1500); // three bounds of 300 ms one after another would pass 900
    EXPECT_EQ(leftBehind, (QStringList{QStringLiteral("I/O"), QStringLiteral("CPU"), QStringLiteral("catalogue")}));
    for (const QFuture<void> &future : stuck) {
        EXPECT_TRUE(future.isFinished());
        EXPECT_TRUE(future.isCanceled());
    }
    EXPECT_TRUE(queued.isCanceled());

    latch.release(); // the stuck jobs end on their own threads, unwaited
    ASSERT_TRUE(eventually([&] { return ended.load() == 3; }));
    // The queue let go of the job it dropped: no thread can run it any more.
    EXPECT_TRUE(queuedJob.expired());
    EXPECT_FALSE(queuedRan);
}

// A narrower pool runs no more jobs at once than it was given threads, and is one of the
// executors that shut down together.
TEST(ExecutorsTest, ANarrowerPoolRunsAtMostItsThreadsAndShutsDownWithTheRest)
{
    JobLatch latch;
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    std::atomic<int> ended = 0;
    QStringList leftBehind;
    {
        Executors executors;
        WorkerPool &reads = executors.pool(QStringLiteral("reads"), 2);
        for (int i = 0; i < 5; ++i)
            reads.run([&] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) { }
                latch.wait();
                --running;
                ++ended;
            });
        ASSERT_TRUE(eventually([&] { return running.load() == 2; }));
        QThread::msleep(100);
        EXPECT_EQ(running.load(), 2);
        leftBehind = executors.shutDown(QDeadlineTimer(200));
    }
    EXPECT_EQ(leftBehind, QStringList{QStringLiteral("reads")});
    EXPECT_EQ(most.load(), 2);
    latch.release();
    ASSERT_TRUE(eventually([&] { return ended.load() == 2; }));
    // The three still queued at the shutdown were dropped: none runs once the latch is open.
    QThread::msleep(100);
    EXPECT_EQ(ended.load(), 2);
}

TEST(ExecutorsTest, NoWorkIsTakenAfterShutdown)
{
    Executors executors;
    executors.serialQueue(QStringLiteral("before"));
    EXPECT_TRUE(executors.shutDown().isEmpty());
    WorkerPool &late = executors.serialQueue(QStringLiteral("after"));
    std::atomic<int> ran = 0;
    QList<QFuture<void>> futures;
    for (WorkerPool *pool : {&executors.io(), &executors.cpu(), &late})
        futures.append(pool->run([&ran] { ++ran; }));
    for (const QFuture<void> &future : futures) {
        EXPECT_TRUE(future.isFinished());
        EXPECT_TRUE(future.isCanceled());
    }
    EXPECT_EQ(ran, 0);
    // A second shutdown, such as the destructor's, has nothing left to wait for.
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(executors.shutDown().isEmpty());
    EXPECT_LT(clock.elapsed(), 100);
}
