/*
 * Runs the watcher on real temporary folders, so the events come from the kernel, while its time
 * comes from a ManualClock that the tests advance by hand. A test starts a watch, changes files
 * and lets qWaitFor() run the event loop until the events are read; advancing the clock by the
 * latency then brings the collected batch to a Deliveries object. Folders below a root are watched
 * a little later than the root, so settled() belongs between the appearance of a folder and a
 * write inside it. That a path is not reported is checked after a later change has arrived.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include "library/scan/FolderWatcher.h"
#include "platform/core/Executors.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kLatency(FolderWatcher::kLatencyMs);

// Append mode creates a missing file and leaves the contents of an existing one in place, so the
// same helper serves for new files and for changes. The file is closed on return, so its events
// are already queued by then. A failed ASSERT leaves only this helper, not the test that called
// it.
void writeFile(const QString &path, const QByteArray &contents = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    file.write(contents);
}

// What a watcher on `clock` delivered, batch by batch.
struct Deliveries
{
    explicit Deliveries(ManualClock &clock) : clock(clock) { }

    // A reference, which is why the const waitFor() can still advance the clock.
    ManualClock &clock;
    QList<QStringList> batches;
    // Can only go from true to false: one delivery on another thread is remembered to the end of
    // the test.
    bool allOnMainThread = true;

    // The returned handler points to this object, which therefore must stay where it is for as
    // long as batches can arrive. Batches are appended in order of arrival, and one object may
    // serve several watches in turn.
    FolderWatcher::ChangeHandler handler()
    {
        return [this](const QStringList &paths) {
            batches.append(paths);
            allOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }

    // Compares whole paths: a report of a folder does not count as a report of a file in it.
    bool saw(const QString &path) const
    {
        for (const QStringList &batch : batches)
            if (batch.contains(path))
                return true;
        return false;
    }

    // Waits until every path has been delivered, letting each batch's half second pass as
    // soon as the kernel's events are read.
    bool waitFor(const QStringList &paths, int timeoutMs = 5000) const
    {
        // qWaitFor() runs the event loop between calls of the condition, which gives the watcher
        // its chance to read events. The paths may arrive in different batches. The timeout is
        // real time, not time on the manual clock, and false means that at least one path never
        // came.
        return QTest::qWaitFor(
            [&] {
                clock.advance(kLatency);
                return std::all_of(paths.begin(), paths.end(), [&](const QString &p) { return saw(p); });
            },
            timeoutMs);
    }
};

// The folders below the roots are watched beside the test's thread: changes inside them are
// made only once every one of them is watched.
bool settled(const FolderWatcher &watcher)
{
    return QTest::qWaitFor([&] { return !watcher.isSettingUp(); }, 10'000);
}

} // namespace

TEST(FolderWatcher, DeliversCreatedWrittenDeletedAndMovedPathsInOneBatchAboutHalfASecondLater)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/sub"));
    writeFile(root + QStringLiteral("/old.txt"));
    writeFile(root + QStringLiteral("/keep.txt"));
    writeFile(root + QStringLiteral("/move me.txt"));
    writeFile(root + QStringLiteral("/sub/stamp.txt"));

    // The files above exist before the watch starts, so their creation causes no events and only
    // the changes made below are delivered.
    ManualClock clock;
    Executors executors;
    FolderWatcher watcher(clock, executors.io());
    Deliveries deliveries(clock);
    watcher.watch({root}, deliveries.handler());
    EXPECT_TRUE(watcher.isWatching());
    ASSERT_TRUE(settled(watcher));

    writeFile(root + QStringLiteral("/new.txt"));
    writeFile(root + QStringLiteral("/keep.txt"), "more");
    QFile::remove(root + QStringLiteral("/old.txt"));
    // A move has to show up as two paths, the old name and the new one.
    QFile::rename(root + QStringLiteral("/move me.txt"), root + QStringLiteral("/moved.txt"));
    writeFile(root + QStringLiteral("/sub/inner.txt"));
    // UTIME_NOW makes the kernel set both times to the present. Only the timestamps of stamp.txt
    // change, so this covers a change without any write, creation or removal.
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(root + QStringLiteral("/sub/stamp.txt")).constData(), now, 0), 0);

    const QStringList expected = {root + QStringLiteral("/new.txt"),      root + QStringLiteral("/keep.txt"),
                                  root + QStringLiteral("/old.txt"),      root + QStringLiteral("/move me.txt"),
                                  root + QStringLiteral("/moved.txt"),    root + QStringLiteral("/sub/inner.txt"),
                                  root + QStringLiteral("/sub/stamp.txt")};
    // The kernel queued every event before the watcher reads any: one read takes them all and
    // starts the half second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingCount() > 0; }, 5000));
    // Pins the delay to the millisecond: at kLatency - 1 ms nothing may have arrived, and the one
    // millisecond that follows completes the wait and must bring the batch.
    clock.advance(kLatency - 1ms);
    EXPECT_TRUE(deliveries.batches.isEmpty());
    clock.advance(1ms);
    ASSERT_EQ(deliveries.batches.size(), 1);
    // A reference into the list of batches, last used before the event loop runs again, since
    // another delivery could append to that list.
    const QStringList &batch = deliveries.batches.constFirst();
    // The check goes one way: further paths in the batch do not fail it.
    for (const QString &path : expected)
        EXPECT_TRUE(batch.contains(path)) << path.toStdString();
    // Creating and filling new.txt causes several kernel events for the same path, which have to
    // be merged into one entry.
    EXPECT_EQ(QSet<QString>(batch.begin(), batch.end()).size(), batch.size()); // each path once
    EXPECT_TRUE(deliveries.allOnMainThread);
    QCoreApplication::processEvents();
    clock.advance(kLatency + 200ms);
    EXPECT_EQ(deliveries.batches.size(), 1);
}

TEST(FolderWatcher, WatchesFoldersThatAppearAndForgetsThoseThatLeave)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = dir.path();
    ManualClock clock;
    Executors executors;
    FolderWatcher watcher(clock, executors.io());
    Deliveries d(clock);
    // The first change below follows without settled(), because it is made right in the root. The
    // test relies on the root being watched when watch() returns.
    watcher.watch({root}, d.handler());

    // A new folder, then a file in it.
    QDir().mkpath(root + QStringLiteral("/new"));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/new")}));
    // The kernel reports only changes directly inside a watched folder. Without this wait the file
    // could be written before "new" has a watch of its own, and its event would never exist.
    ASSERT_TRUE(settled(watcher));
    writeFile(root + QStringLiteral("/new/f.txt"));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/new/f.txt")}));

    // A deep tree made at once: its inner folders are found when the new folder is added.
    QDir().mkpath(root + QStringLiteral("/a/b/c"));
    // Only the top folder is waited for: b and c may have been made before "a" was watched, in
    // which case no event tells of them.
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/a")}));
    ASSERT_TRUE(settled(watcher));
    writeFile(root + QStringLiteral("/a/b/c/deep.txt"));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/a/b/c/deep.txt")}));

    // A tree moved in is watched throughout.
    QDir().mkpath(outside.filePath(QStringLiteral("tree/x/y")));
    // The move gives an event for "tree" alone, none for x and y, so the watcher has to walk the
    // arrived tree to find them.
    ASSERT_TRUE(QFile::rename(outside.filePath(QStringLiteral("tree")), root + QStringLiteral("/tree")));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/tree")}));
    ASSERT_TRUE(settled(watcher));
    writeFile(root + QStringLiteral("/tree/x/y/z.txt"));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/tree/x/y/z.txt")}));

    // A folder renamed inside the root reports under its new name.
    ASSERT_TRUE(QFile::rename(root + QStringLiteral("/new"), root + QStringLiteral("/renamed")));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/new"), root + QStringLiteral("/renamed")}));
    ASSERT_TRUE(settled(watcher));
    writeFile(root + QStringLiteral("/renamed/g.txt"));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/renamed/g.txt")}));
    // A kernel watch sticks to the folder, not to its name. If the watcher kept the old path for
    // it, g.txt would be reported under "/new".
    EXPECT_FALSE(d.saw(root + QStringLiteral("/new/g.txt")));

    // A tree moved out is no longer followed.
    ASSERT_TRUE(QFile::rename(root + QStringLiteral("/tree"), outside.filePath(QStringLiteral("gone"))));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/tree")}));
    ASSERT_TRUE(settled(watcher));
    writeFile(outside.filePath(QStringLiteral("gone/x/y/after.txt")));
    // The marker is written after the file in the departed tree. Events arrive in order, so once
    // the marker is delivered, a report of after.txt would have been delivered too.
    writeFile(root + QStringLiteral("/marker.txt"));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/marker.txt")}));
    EXPECT_FALSE(d.saw(root + QStringLiteral("/tree/x/y/after.txt")));
    EXPECT_FALSE(d.saw(outside.filePath(QStringLiteral("gone/x/y/after.txt"))));

    // Deleting a folder with its contents.
    QDir(root + QStringLiteral("/a")).removeRecursively();
    // Contents are removed before their folder, so deep.txt is reported only if the innermost
    // folder is still watched during the removal.
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/a"), root + QStringLiteral("/a/b/c/deep.txt")}));
}

TEST(FolderWatcher, ReportsNamesExactlyAsTheyAreOnDisk)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ManualClock clock;
    Executors executors;
    FolderWatcher watcher(clock, executors.io());
    Deliveries d(clock);
    watcher.watch({root}, d.handler());

    // A leading byte order mark belongs to the name: the new folder is reported and watched
    // under its own path, and so is a file made in it.
    const QString bom = QStringLiteral("\uFEFF");
    const QString folder = root + QStringLiteral("/") + bom + QStringLiteral("folder");
    QDir().mkpath(folder);
    ASSERT_TRUE(d.waitFor({folder}));
    ASSERT_TRUE(settled(watcher));
    writeFile(folder + QStringLiteral("/") + bom + QStringLiteral("note.txt"));
    EXPECT_TRUE(d.waitFor({folder + QStringLiteral("/") + bom + QStringLiteral("note.txt")}));
    // This is the path that would come out if the mark were lost while the name is decoded; no
    // such folder exists on disk.
    EXPECT_FALSE(d.saw(root + QStringLiteral("/folder")));
}

TEST(FolderWatcher, LeavesHiddenAndSkippedFoldersUnwatched)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char *folder : {"node_modules/pkg", ".hidden", ".cache", "Build"})
        QDir().mkpath(root + QLatin1Char('/') + QString::fromLatin1(folder));
    ManualClock clock;
    Executors executors;
    FolderWatcher watcher(clock, executors.io());
    Deliveries d(clock);
    watcher.watch({root}, d.handler());
    ASSERT_TRUE(settled(watcher));

    writeFile(root + QStringLiteral("/node_modules/pkg/index.js"));
    writeFile(root + QStringLiteral("/.hidden/secret.txt"));
    writeFile(root + QStringLiteral("/.cache/blob"));
    writeFile(root + QStringLiteral("/Build/kept.txt")); // only "build" is skipped
    QDir().mkpath(root + QStringLiteral("/build"));      // appears: reported, never entered
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/Build/kept.txt"), root + QStringLiteral("/build")}));
    // Gives the watcher time to finish whatever the new "build" folder set off. Otherwise out.o
    // might go unreported merely because it was written too early.
    ASSERT_TRUE(settled(watcher));
    writeFile(root + QStringLiteral("/build/out.o"));
    writeFile(root + QStringLiteral("/marker.txt"));
    ASSERT_TRUE(d.waitFor({root + QStringLiteral("/marker.txt")}));

    EXPECT_FALSE(d.saw(root + QStringLiteral("/node_modules/pkg/index.js")));
    EXPECT_FALSE(d.saw(root + QStringLiteral("/.hidden/secret.txt")));
    EXPECT_FALSE(d.saw(root + QStringLiteral("/.cache/blob")));
    EXPECT_FALSE(d.saw(root + QStringLiteral("/build/out.o")));
}

TEST(FolderWatcher, AnOverflowingQueueReportsEveryRootAndWatchesAfresh)
{
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    // An unreadable file or a text that is no number gives 0, which skips the test, as does a
    // limit above one million.
    const int limit = limitFile.open(QIODevice::ReadOnly) ? limitFile.readAll().trimmed().toInt() : 0;
    if (limit <= 0 || limit > 1'000'000)
        GTEST_SKIP() << "the kernel's queue length is unknown or too large to fill";

    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir third;
    const QString leaving = third.filePath(QStringLiteral("leaving"));
    QDir().mkpath(first.filePath(QStringLiteral("sub")));
    QDir().mkpath(leaving);
    writeFile(first.filePath(QStringLiteral("a.txt")));
    writeFile(first.filePath(QStringLiteral("b.txt")));
    writeFile(first.filePath(QStringLiteral(".dot")));
    writeFile(second.filePath(QStringLiteral("c.txt")));
    ManualClock clock;
    Executors executors;
    FolderWatcher watcher(clock, executors.io());
    Deliveries d(clock);
    QStringList gone;
    // The third argument is told about roots that are no longer there, apart from the changed
    // paths.
    watcher.watch({first.path(), second.path(), leaving}, d.handler(),
                  [&gone](const QString &folder) { gone.append(folder); });

    // More events than the queue holds, while nothing reads it. Alternating two files keeps
    // the kernel from merging them.
    const QByteArray a = QFile::encodeName(first.filePath(QStringLiteral("a.txt")));
    const QByteArray b = QFile::encodeName(first.filePath(QStringLiteral("b.txt")));
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    // Ten changes more than the limit: with a queue of 16384 events, 16394 are made. The loop
    // never returns to the event loop, so the queue cannot be drained in between.
    for (int i = 0; i < limit + 10; ++i)
        ASSERT_EQ(::utimensat(AT_FDCWD, (i % 2 ? a : b).constData(), now, 0), 0);
    // Its creation is lost with the rest, and so is a root's move.
    QDir().mkpath(first.filePath(QStringLiteral("sub/unseen")));
    ASSERT_TRUE(QFile::rename(leaving, third.filePath(QStringLiteral("left"))));

    // Nothing ever touched c.txt, so its arrival shows that the overflow makes the watcher report
    // what lies in every root, not only in the one that was busy.
    ASSERT_TRUE(d.waitFor({first.filePath(QStringLiteral("a.txt")), first.filePath(QStringLiteral("b.txt")),
                           first.filePath(QStringLiteral("sub")), second.filePath(QStringLiteral("c.txt"))}));
    EXPECT_FALSE(d.saw(first.filePath(QStringLiteral(".dot"))));
    // The event of the move was lost, so the watcher can learn that this root is gone only by
    // looking again. It has to tell so exactly once.
    EXPECT_TRUE(QTest::qWaitFor([&gone] { return !gone.isEmpty(); }, 5000));
    EXPECT_EQ(gone, QStringList{leaving});

    // Everything is watched afterwards, also the folder whose creation was lost.
    ASSERT_TRUE(settled(watcher));
    writeFile(first.filePath(QStringLiteral("sub/later.txt")));
    writeFile(first.filePath(QStringLiteral("sub/unseen/later.txt")));
    ASSERT_TRUE(d.waitFor(
        {first.filePath(QStringLiteral("sub/later.txt")), first.filePath(QStringLiteral("sub/unseen/later.txt"))}));
}

TEST(FolderWatcher, NoPathsLeavesItIdleAndANewWatchReplacesTheOld)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ManualClock clock;
    Executors executors;
    FolderWatcher watcher(clock, executors.io());
    Deliveries old(clock);
    Deliveries none(clock);
    Deliveries renewed(clock);

    watcher.watch({first.path()}, old.handler());
    writeFile(first.filePath(QStringLiteral("pending.txt"))); // read, not yet delivered when replaced
    // A pending timer on the clock means that the event was read and its batch is waiting.
    // Replacing the watch now must drop that batch, not hand it to the old or the new handler.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingCount() > 0; }, 5000));
    watcher.watch({}, none.handler());
    EXPECT_FALSE(watcher.isWatching());
    writeFile(first.filePath(QStringLiteral("ignored.txt")));
    QCoreApplication::processEvents();
    clock.advance(kLatency + 300ms);
    EXPECT_TRUE(old.batches.isEmpty());
    EXPECT_TRUE(none.batches.isEmpty());
    // Stopping is allowed while nothing is watched, also twice in a row, and a later watch() has
    // to work as usual.
    watcher.stop();
    watcher.stop();

    watcher.watch({first.path()}, old.handler());
    // Replaces the watch before the event loop has run even once, so the old handler must stay
    // silent although its watch had just begun.
    watcher.watch({second.path()}, renewed.handler());
    writeFile(first.filePath(QStringLiteral("elsewhere.txt")));
    writeFile(second.filePath(QStringLiteral("here.txt")));
    ASSERT_TRUE(renewed.waitFor({second.filePath(QStringLiteral("here.txt"))}));
    EXPECT_FALSE(renewed.saw(first.filePath(QStringLiteral("elsewhere.txt"))));
    EXPECT_TRUE(old.batches.isEmpty());
}

TEST(FolderWatcher, AFolderThatGoesAwayIsToldAtOnceAndItsHandlerMayRenewTheWatch)
{
    QTemporaryDir dir;
    // The root is a folder inside the temporary one, so it can be moved away while its parent
    // remains to be watched by the handler.
    const QString root = dir.filePath(QStringLiteral("library"));
    QDir().mkpath(root + QStringLiteral("/sub"));
    writeFile(root + QStringLiteral("/sub/a.txt"));

    ManualClock clock;
    Executors executors;
    FolderWatcher watcher(clock, executors.io());
    Deliveries deliveries(clock);
    QStringList gone;
    bool changesCameFirst = false;
    watcher.watch({root}, deliveries.handler(), [&](const QString &folder) {
        gone.append(folder);
        changesCameFirst = !deliveries.batches.isEmpty();
        // Called from inside the handler that this very call replaces, so nothing captured is used
        // after it. The renewed watch is given no handler for folders that go away.
        watcher.watch({dir.path()}, deliveries.handler());
    });
    ASSERT_TRUE(settled(watcher));

    ASSERT_TRUE(QFile::rename(root, dir.filePath(QStringLiteral("moved"))));
    // The clock is not advanced while waiting, so the news must come without the timer that holds
    // back the changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gone.isEmpty(); }, 5000));
    EXPECT_EQ(gone, QStringList{root});
    // Told before the changes' half second is over.
    EXPECT_FALSE(changesCameFirst);

    // The watch the handler made is the one that runs now.
    ASSERT_TRUE(settled(watcher));
    writeFile(dir.filePath(QStringLiteral("after.txt")));
    EXPECT_TRUE(deliveries.waitFor({dir.filePath(QStringLiteral("after.txt"))}));
    EXPECT_EQ(gone, QStringList{root});
}
