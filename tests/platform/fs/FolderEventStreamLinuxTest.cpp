/*
 * Runs the folder stream against real folders and real kernel events, but with a clock that moves
 * only when a test advances it. Changes are first read through the event loop and held back; they
 * reach the batches list when the latency passes on that clock or on a flush. The tests check what
 * a batch holds, when it arrives, and that stopping drops what is still held back.
 */
#include <gtest/gtest.h>

#include "platform/fs/FolderEventStreamLinux.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace std::chrono_literals;
using Event = FolderEventStream::Event;

class FolderEventStreamLinuxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(one) && QDir().mkpath(two) && QDir().mkpath(one + QStringLiteral("/sub")));
        ASSERT_TRUE(stream.start({one, two}, [this](const QList<Event> &events) { batches.append(events); }));
    }

    // Reads what the kernel reported so far, then lets the latency pass.
    void settle()
    {
        // The two waits differ: this one is real time, in which the event loop picks up the
        // kernel's reports, while the latency runs on the manual clock. Advancing first would
        // leave nothing read to deliver.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        clock.advance(FolderEventStreamLinux::defaultLatency);
    }

    static void touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // Members are built in this order: the folder paths need root, and the stream needs the clock.
    QTemporaryDir root;
    const QString one = root.filePath(QStringLiteral("one"));
    const QString two = root.filePath(QStringLiteral("two"));
    ManualClock clock;
    FolderEventStreamLinux stream{clock};
    QList<QList<Event>> batches;
};

TEST_F(FolderEventStreamLinuxTest, DirectChildrenOnlyInOneBatchPerLatency)
{
    touch(one + QStringLiteral("/a.txt"));
    touch(one + QStringLiteral("/a.txt"));
    touch(two + QStringLiteral("/b.txt"));
    // This lies one level below a watched folder, so the batch must not mention it.
    touch(one + QStringLiteral("/sub/deep.txt"));
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(batches.isEmpty()) << "nothing before the latency has passed";
    settle();
    ASSERT_EQ(batches.size(), 1);
    // Each path once per kind of change, however many times it changed.
    EXPECT_EQ(batches.front(), (QList<Event>{{one + QStringLiteral("/a.txt"), FolderEventStream::itemCreated},
                                             {one + QStringLiteral("/a.txt"), 0},
                                             {two + QStringLiteral("/b.txt"), FolderEventStream::itemCreated},
                                             {two + QStringLiteral("/b.txt"), 0}}));

    // Flushed: what happened so far goes on at once, without waiting for the latency.
    touch(two + QStringLiteral("/c.txt"));
    // No event loop runs between the touch and this call, so flush has to read the kernel's
    // pending reports itself before delivering.
    stream.flush();
    ASSERT_EQ(batches.size(), 2);
    EXPECT_TRUE(batches.back().contains(Event{two + QStringLiteral("/c.txt"), FolderEventStream::itemCreated}));
    clock.advance(1s);
    EXPECT_EQ(batches.size(), 2);
}

TEST_F(FolderEventStreamLinuxTest, AFolderThatGoesAwayIsFlaggedAndNothingComesAfterStop)
{
    ASSERT_TRUE(QDir(two).removeRecursively());
    settle();
    ASSERT_EQ(batches.size(), 1);
    EXPECT_TRUE(batches.front().contains(Event{two, FolderEventStream::rootChanged}));

    batches.clear();
    touch(one + QStringLiteral("/late.txt"));
    QTest::qWait(50);
    QCoreApplication::processEvents();
    // The change has been read by now but its latency has not passed, so stop must discard it
    // instead of delivering it.
    stream.stop();
    clock.advance(1s);
    EXPECT_TRUE(batches.isEmpty());
}

} // namespace
