// The store jobs that hold reloads back: when they count as ended, and who hears of it.

#include "app/StoreJobs.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class StoreJobsTest : public ::testing::Test
{
protected:
    // Bounded, so that a waiter that is never resumed fails the test instead of hanging it.
    static bool resumes(const QCoro::Task<> &waiting)
    {
        return QTest::qWaitFor([&] { return waiting.isReady(); }, 5000);
    }

    int starts = 0;
    std::unique_ptr<StoreJobs> jobs = std::make_unique<StoreJobs>([this] { ++starts; });
    QSignalSpy idle{jobs.get(), &StoreJobs::idle};
};

TEST_F(StoreJobsTest, WithNoJobRunningTheWaitEndsAtOnce)
{
    EXPECT_TRUE(jobs->ended().isReady());
    EXPECT_EQ(idle.size(), 0);
}

TEST_F(StoreJobsTest, OverlappingJobsEndWhenTheLastOfThemDoes)
{
    std::optional<StoreJobs::Job> first(*jobs);
    std::optional<StoreJobs::Job> second(*jobs);
    EXPECT_EQ(starts, 2) << "each job overtakes the reload under way as it starts";
    EXPECT_EQ(jobs->running(), 2);
    QCoro::Task<> waiting = jobs->ended();

    first.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(idle.size(), 0);
    EXPECT_FALSE(waiting.isReady()) << "one job still runs";

    second.reset();
    EXPECT_EQ(jobs->running(), 0);
    EXPECT_EQ(idle.size(), 1);
    EXPECT_FALSE(waiting.isReady()) << "the waiter resumes in a later turn, not inside the job's end";
    EXPECT_TRUE(resumes(waiting));
    EXPECT_EQ(idle.size(), 1);
}

TEST_F(StoreJobsTest, AJobStartedBeforeTheWaiterResumesKeepsItWaiting)
{
    std::optional<StoreJobs::Job> job(*jobs);
    QCoro::Task<> waiting = jobs->ended();
    job.reset();
    job.emplace(*jobs);
    QCoreApplication::processEvents();
    EXPECT_FALSE(waiting.isReady());

    job.reset();
    EXPECT_TRUE(resumes(waiting));
    EXPECT_EQ(idle.size(), 2);
}

TEST_F(StoreJobsTest, AWaiterResumesWhenTheJobsAreGone)
{
    std::optional<StoreJobs::Job> job(*jobs);
    QCoro::Task<> waiting = jobs->ended();
    jobs.reset();
    EXPECT_TRUE(resumes(waiting));
    job.reset(); // a job that outlives its jobs ends quietly
    EXPECT_EQ(idle.size(), 0);
}

} // namespace
