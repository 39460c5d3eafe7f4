#include "app/HeldBatches.h"

#include <gtest/gtest.h>

namespace {

IndexBatch batchOf(qsizetype files, qint64 totalSeen)
{
    IndexBatch batch;
    batch.files.resize(files);
    batch.totalSeen = totalSeen;
    return batch;
}

} // namespace

// Batches come back in the order they were kept; a walk is asked to wait once the files kept
// reach the bound, and the walks waiting go on only once every batch has been taken.
TEST(HeldBatchesTest, KeepsBatchesInOrderUpToTheBoundAndReleasesOnceEmpty)
{
    HeldBatches held(10);
    EXPECT_TRUE(held.released().isFinished()) << "nothing held yet";
    held.hold();
    EXPECT_TRUE(held.keep(batchOf(4, 4)));
    EXPECT_TRUE(held.keep(batchOf(4, 8)));
    EXPECT_FALSE(held.keep(batchOf(4, 12))) << "12 files kept, past the bound";
    const QFuture<void> released = held.released();
    EXPECT_FALSE(released.isFinished());

    EXPECT_EQ(held.takeFirst()->totalSeen, 4);
    held.release();
    EXPECT_FALSE(released.isFinished()) << "batches are still kept";
    EXPECT_TRUE(held.holding());
    EXPECT_TRUE(held.keep(batchOf(1, 13))) << "room again below the bound";
    for (const qint64 seen : {8, 12, 13})
        EXPECT_EQ(held.takeFirst()->totalSeen, seen);
    EXPECT_FALSE(held.takeFirst());
    held.release();
    EXPECT_TRUE(released.isFinished());
    EXPECT_FALSE(held.holding());
}

TEST(HeldBatchesTest, DroppingForgetsTheBatchesAndLetsTheWalksGoOn)
{
    HeldBatches held(2);
    held.hold();
    EXPECT_FALSE(held.keep(batchOf(3, 3)));
    const QFuture<void> released = held.released();
    held.drop();
    EXPECT_TRUE(released.isFinished());
    EXPECT_TRUE(held.isEmpty());
    EXPECT_FALSE(held.holding());
}
