/*
 * Tests timers, delayed calls and coroutine sleeps against a clock passed in by reference. On a
 * ManualClock time moves only through advance, which runs the calls that fall due within its span,
 * so the checks are exact to the millisecond without waiting. The SystemClock is tried once, with
 * real time.
 */
#include "platform/core/ClockTimer.h"
#include "platform/core/SystemClock.h"
#include "support/ManualClock.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ClockTimerTest, FiresOnceAfterItsIntervalAndARestartRunsTheFullIntervalAgain)
{
    ManualClock clock;
    ClockTimer timer(clock);
    QSignalSpy fired(&timer, &ClockTimer::timeout);
    timer.start(200ms);
    clock.advance(150ms);
    timer.start(); // restarted: 200 ms from here
    clock.advance(150ms);
    // 300 ms have passed in all but only 150 since the restart, so 50 more are needed.
    EXPECT_EQ(fired.count(), 0);
    EXPECT_TRUE(timer.isActive());
    clock.advance(50ms);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_FALSE(timer.isActive());
    clock.advance(1s);
    EXPECT_EQ(fired.count(), 1);
}

TEST(ClockTimerTest, StopCancelsAndADeletedTimerIsNeverCalled)
{
    ManualClock clock;
    auto *timer = new ClockTimer(clock);
    QSignalSpy fired(timer, &ClockTimer::timeout);
    timer->start(100ms);
    timer->stop();
    clock.advance(200ms);
    EXPECT_EQ(fired.count(), 0);
    timer->start(100ms);
    delete timer;
    clock.advance(200ms); // must not touch the deleted timer
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualClockTest, RunsCallsInTimeOrderShowingEachCallsOwnTime)
{
    ManualClock clock;
    const QDateTime start = clock.now();
    QList<std::pair<int, qint64>> ran;
    clock.callAfter(300ms, nullptr, [&] { ran.append({3, start.msecsTo(clock.now())}); });
    clock.callAfter(100ms, nullptr, [&] {
        ran.append({1, start.msecsTo(clock.now())});
        // Asked for within the span: runs in the same advance.
        clock.callAfter(100ms, nullptr, [&] { ran.append({2, start.msecsTo(clock.now())}); });
    });
    clock.advance(1s);
    // The nested call is asked for at 100 ms and is due at 200, ahead of the 300 ms call that was
    // queued first.
    EXPECT_EQ(ran, (QList<std::pair<int, qint64>>{{1, 100}, {2, 200}, {3, 300}}));
    EXPECT_EQ(start.msecsTo(clock.now()), 1000);
}

namespace {
// Both references are used after the suspension, so the clock and the flag must outlive the
// coroutine.
QCoro::Task<> sleepThenMark(Clock &clock, bool &woke)
{
    co_await clock.sleep(500ms);
    woke = true;
}
} // namespace

TEST(ClockTest, SleepResumesOnlyOnceItsTimeHasPassed)
{
    ManualClock clock;
    bool woke = false;
    sleepThenMark(clock, woke);
    clock.advance(499ms);
    EXPECT_FALSE(woke);
    clock.advance(1ms);
    EXPECT_TRUE(woke);

    SystemClock system;
    bool systemWoke = false;
    sleepThenMark(system, systemWoke);
    EXPECT_FALSE(systemWoke);
    // qWaitFor processes events while it waits, which lets the sleep resume on this thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return systemWoke; }, 5000));
}
