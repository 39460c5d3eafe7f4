/*
 * Checks that a list of shared pointers handed to BackgroundRelease::release is let go on a thread
 * of the global pool, while objects with another owner live on. Tracked objects count their
 * destruction and note its thread, and the pool has to be waited for before those notes are read.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

#include "platform/core/BackgroundRelease.h"

namespace {

// Notes the thread it is destroyed on.
struct Tracked
{
    std::atomic<int> *destroyed;
    std::atomic<Qt::HANDLE> *on;
    ~Tracked()
    {
        on->store(QThread::currentThreadId());
        destroyed->fetch_add(1);
    }
};

} // namespace

TEST(BackgroundRelease, TheLastHoldGoesOnAPoolThreadAndASharedValueStays)
{
    std::atomic<int> destroyed = 0;
    std::atomic<Qt::HANDLE> on = nullptr;
    QList<std::shared_ptr<Tracked>> list;
    for (int i = 0; i < 1000; ++i)
        list.append(std::make_shared<Tracked>(&destroyed, &on));
    // This copy keeps the first of the 1000 objects alive, so 999 are destroyed.
    const std::shared_ptr<Tracked> kept = list.constFirst();

    BackgroundRelease::release(std::move(list));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10'000));
    EXPECT_EQ(destroyed.load(), 999);
    EXPECT_NE(on.load(), QThread::currentThreadId());

    // A list whose records another list still holds lets go of nothing else.
    QList<std::shared_ptr<Tracked>> shared{kept};
    const QList<std::shared_ptr<Tracked>> other = shared;
    BackgroundRelease::release(std::move(shared));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10'000));
    // Both kept and other still own the record, so the count stays at 999.
    EXPECT_EQ(destroyed.load(), 999);
    EXPECT_EQ(other.constFirst().get(), kept.get());
}
