#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "platform/core/WorkerPool.h"
#include "support/JobLatch.h"

namespace {

using namespace std::chrono_literals;

} // namespace

TEST(WorkerPoolTest, RunsJobsAndHandsBackTheirResultsAndExceptions)
{
    WorkerPool pool(2);
    std::atomic<int> ran = 0;
    QFuture<int> answer = pool.run([] { return 42; });
    QFuture<void> done = pool.run([&] { ++ran; });
    QFuture<int> failing = pool.run([]() -> int { throw std::runtime_error("no"); });
    answer.waitForFinished();
    done.waitForFinished();
    EXPECT_EQ(answer.result(), 42);
    EXPECT_EQ(ran, 1);
    EXPECT_THROW(failing.waitForFinished(), std::runtime_error);
}

TEST(WorkerPoolTest, StoppingLetsJobsThatEndInTimeFinish)
{
    WorkerPool pool(1, WorkerPool::Threads::keptForLife);
    QList<QFuture<int>> futures;
    // Each job still runs or waits when stopping begins, and ends soon after it.
    for (int n = 0; n < 5; ++n)
        futures.append(pool.run([n, closed = pool.closedCheck()] {
            while (!closed())
                QThread::yieldCurrentThread();
            return n;
        }));
    EXPECT_TRUE(pool.stop());
    for (int n = 0; n < 5; ++n) {
        ASSERT_TRUE(futures[n].isFinished());
        EXPECT_FALSE(futures[n].isCanceled());
        EXPECT_EQ(futures[n].result(), n);
    }
    // Nothing runs after stop.
    std::atomic<bool> ran = false;
    auto token = std::make_shared<int>();
    const std::weak_ptr<int> lateJob = token;
    QFuture<void> late = pool.run([&ran, token = std::move(token)] { ran = true; });
    EXPECT_TRUE(late.isFinished());
    EXPECT_TRUE(late.isCanceled());
    EXPECT_TRUE(lateJob.expired()) << "the job is let go of at once, never to run";
    EXPECT_FALSE(ran);
}

// A stuck job would hold quitting for as long as it is stuck: stopping leaves it behind after
// the grace period, drops what waited behind it and delivers nothing of it afterwards.
TEST(WorkerPoolTest, StoppingLeavesAStuckJobBehindWithinTheGracePeriod)
{
    JobLatch latch;
    std::atomic<bool> started = false;
    std::atomic<int> queuedRan = 0;
    auto state = std::make_shared<int>(7); // what the stuck job uses, kept alive by the job
    std::weak_ptr<int> watch = state;
    QFuture<int> stuck;
    QList<QFuture<void>> queued;
    QElapsedTimer clock;
    {
        auto pool = std::make_unique<WorkerPool>(1, WorkerPool::Threads::keptForLife);
        stuck = pool->run([state = std::move(state), &latch, &started] {
            started = true;
            latch.wait();
            return *state;
        });
        for (int n = 0; n < 3; ++n)
            queued.append(pool->run([&] { ++queuedRan; }));
        ASSERT_TRUE(eventually([&] { return started.load(); }));

        clock.start();
        EXPECT_FALSE(pool->stop(200ms));
        pool.reset();
    }
    EXPECT_LT(clock.elapsed(), 2000); // the job is stuck until released below

    // Every future is finished, cancelled, at once: awaiting coroutines resume now.
    EXPECT_TRUE(stuck.isFinished());
    EXPECT_TRUE(stuck.isCanceled());
    for (const QFuture<void> &future : queued) {
        EXPECT_TRUE(future.isFinished());
        EXPECT_TRUE(future.isCanceled());
    }

    latch.release();
    // The job ends on its own thread and lets go of what it held; its result goes nowhere.
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
    EXPECT_EQ(stuck.resultCount(), 0);
    EXPECT_EQ(queuedRan, 0);
}

TEST(WorkerPoolTest, DroppingQueuedJobsLeavesTheRunningOneToFinish)
{
    JobLatch latch;
    std::atomic<bool> started = false;
    std::atomic<int> queuedRan = 0;
    WorkerPool pool(1, WorkerPool::Threads::keptForLife);
    QFuture<int> running = pool.run([&] {
        started = true;
        latch.wait();
        return 1;
    });
    QFuture<void> queued = pool.run([&] { ++queuedRan; });
    ASSERT_TRUE(eventually([&] { return started.load(); }));

    pool.dropQueued();
    EXPECT_TRUE(queued.isFinished());
    EXPECT_TRUE(queued.isCanceled());
    EXPECT_FALSE(running.isFinished());

    latch.release();
    running.waitForFinished();
    EXPECT_FALSE(running.isCanceled());
    EXPECT_EQ(running.result(), 1);
    // Jobs queued later still run.
    QFuture<int> later = pool.run([] { return 2; });
    later.waitForFinished();
    EXPECT_EQ(later.result(), 2);
    EXPECT_EQ(queuedRan, 0);
}

// A long job asks whether its pool is closing, so that it can end early at shutdown; it may ask
// after the pool is gone.
TEST(WorkerPoolTest, AJobCanTellThatItsPoolHasClosed)
{
    std::function<bool()> closed;
    QFuture<int> polls;
    {
        auto pool = std::make_unique<WorkerPool>(1, WorkerPool::Threads::keptForLife);
        closed = pool->closedCheck();
        EXPECT_FALSE(closed());
        // Runs until told the pool closed, counting how often it asked.
        polls = pool->run([closed = pool->closedCheck()] {
            int asked = 1;
            while (!closed()) {
                ++asked;
                QThread::yieldCurrentThread();
            }
            return asked;
        });
        pool->close();
        EXPECT_TRUE(closed());
        EXPECT_TRUE(pool->stop(2s)); // the job ended in time, since it saw the close
    }
    ASSERT_TRUE(polls.isFinished());
    EXPECT_FALSE(polls.isCanceled());
    EXPECT_GE(polls.result(), 1);
    EXPECT_TRUE(closed()); // still answers once the pool is gone
}
