/*
 * Checks how new files in watched folders are noticed, held until they stop changing and reported
 * in batches. The first fixture uses real kernel events and real files, the second sends events by
 * hand through a fake stream, and both move time with a manual clock. An event makes a path a
 * candidate, the filter drops hidden, temporary and partial names, and the stability rule decides
 * when the rest are reported. What a folder held when watching began is listed off the main thread
 * and is not new, so tests that send events by hand first wait for that listing or deliberately
 * race it.
 */
#include <gtest/gtest.h>

#include "platform/fs/FolderEventStreamLinux.h"
#include "shelf/feeds/ArrivalFilter.h"
#include "shelf/feeds/ArrivalWatcher.h"
#include "support/EventLoopTurns.h"
#include "support/FakeFolderEventStream.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

using namespace std::chrono_literals;

// One call of the watcher's callback, with bare names in place of URLs. The defaulted comparison
// lets whole lists of batches be compared and searched.
struct Batch
{
    QUuid folder;
    QStringList names;
    bool operator==(const Batch &) const = default;
};

// Appends, so a second call on the same path makes the file grow rather than replacing it; the
// tests use that for rewriting and for downloads in progress. The file closes on return, so the
// bytes are on disk before the caller goes on. A failed ASSERT leaves this helper only, not the
// test that called it.
void writeFile(const QString &path, const QByteArray &bytes = "content")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(bytes);
}

class ArrivalWatcherTest : public ::testing::Test
{
protected:
    // Keeps both views of a report: names grouped by batch, and a flat list of full paths for the
    // test that cares which path was used.
    void watch(const QList<ArrivalWatcher::Folder> &folders)
    {
        watcher.watch(folders, [this](const QUuid &id, const QList<QUrl> &files) {
            Batch batch{id, {}};
            for (const QUrl &url : files) {
                const QString path = url.toLocalFile();
                // Takes what follows the last slash. A folder reported with a slash at its end
                // would give an empty name here, so expecting "new folder" also checks that there
                // is none.
                batch.names.append(path.mid(path.lastIndexOf(u'/') + 1));
                paths.append(path);
            }
            batches.append(batch);
        });
    }

    // Lets the kernel's events in and the clock run on, `span` in steps of a tenth of a second.
    void run(std::chrono::milliseconds span)
    {
        // Real time and clock time run apart: run(5s) is 50 steps, each waiting about 5 real
        // milliseconds, so roughly a quarter of a second passes. Events are taken in before the
        // clock moves, so a file written just before run() is seen before the first timers fall
        // due.
        for (auto passed = 0ms; passed < span; passed += 100ms) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
            QCoreApplication::processEvents();
            clock.advance(100ms);
        }
    }

    QString folderPath(const QString &name)
    {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir root;
    ManualClock clock;
    // The watcher refers to the stream and the clock, and the stream to the clock. Members are
    // built in this order and destroyed in reverse, so the order of these three must stay.
    FolderEventStreamLinux stream{clock};
    ArrivalWatcher watcher{stream, clock};
    QList<Batch> batches;
    QStringList paths;
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
};

TEST_F(ArrivalWatcherTest, OnlyNewSettledDirectChildrenArriveOnceInOneBatch)
{
    const QString downloads = folderPath(QStringLiteral("Downloads"));
    writeFile(downloads + QStringLiteral("/old.pdf"));
    QDir().mkpath(downloads + QStringLiteral("/old folder"));
    // Whatever exists at this point is old. The files have to be written before this call or after
    // it according to which side they are meant to test.
    watch({{first, downloads}});

    writeFile(downloads + QStringLiteral("/a.pdf"));
    writeFile(downloads + QStringLiteral("/b.pdf"));
    writeFile(downloads + QStringLiteral("/c.pdf"));
    writeFile(downloads + QStringLiteral("/.hidden"));
    writeFile(downloads + QStringLiteral("/~$Report.docx"));
    writeFile(downloads + QStringLiteral("/notes.TMP"));
    // A new file, but one level down in a folder that was already there, so it is not a direct
    // child and is not reported.
    writeFile(downloads + QStringLiteral("/old folder/inside.txt"));
    // An old file that changes is still old; the write raises events but must not make it an
    // arrival.
    writeFile(downloads + QStringLiteral("/old.pdf"), "rewritten");
    // Makes two levels at once. The upper one alone is a direct child, so "new folder" is expected
    // and "deeper" is not.
    QDir().mkpath(downloads + QStringLiteral("/new folder/deeper"));
    run(5s);

    ASSERT_EQ(batches.size(), 1);
    // Sorted because the order within a batch is not part of what is checked.
    QStringList names = batches.front().names;
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf"),
                                  QStringLiteral("new folder")}));
    EXPECT_EQ(batches.front().folder, first);

    // Rewritten in place: not again. Deleted and made anew: reported again.
    writeFile(downloads + QStringLiteral("/a.pdf"), "more");
    run(4s);
    EXPECT_EQ(batches.size(), 1);
    QFile::remove(downloads + QStringLiteral("/b.pdf"));
    // Gives the watcher time to take in the deletion. The name must be forgotten before the file
    // is made again, or the new one would count as already reported.
    run(1s);
    writeFile(downloads + QStringLiteral("/b.pdf"));
    run(4s);
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches.back().names, QStringList{QStringLiteral("b.pdf")});
    // Nothing is still being followed once all files have been reported or dropped.
    EXPECT_EQ(watcher.followedCount(), 0);
}

TEST_F(ArrivalWatcherTest, ADownloadArrivesOnceUnderItsFinalName)
{
    const QString downloads = folderPath(QStringLiteral("Downloads"));
    watch({{first, downloads}});
    const QString partial = downloads + QStringLiteral("/movie.mp4.crdownload");
    // Five rounds of 1000 bytes and half a second make 2.5 seconds of download. The name ends in a
    // partial suffix throughout, so no batch may come out of it.
    for (int i = 0; i < 5; ++i) {
        writeFile(partial, QByteArray(1000, 'x'));
        run(500ms);
    }
    EXPECT_TRUE(batches.isEmpty());
    // The rename is what makes the arrival: the final name has not been seen before and its
    // content is already complete.
    ASSERT_TRUE(QFile::rename(partial, downloads + QStringLiteral("/movie.mp4")));
    run(5s);
    // Comparing the whole list also rules out a second batch and a report under the partial name.
    EXPECT_EQ(batches, (QList<Batch>{{first, {QStringLiteral("movie.mp4")}}}));
}

TEST_F(ArrivalWatcherTest, TwoFoldersGiveTwoBatchesAndALinkedFolderIsMatchedByItsRealPath)
{
    const QString one = folderPath(QStringLiteral("one"));
    const QString real = folderPath(QStringLiteral("real"));
    const QString linked = root.filePath(QStringLiteral("linked"));
    // The second folder is configured through a symbolic link, while its canonical path is the
    // real one. The watcher has to match the two or the file would be missed.
    ASSERT_TRUE(QFile::link(real, linked));
    watch({{first, one}, {second, linked}});

    writeFile(one + QStringLiteral("/x.txt"));
    writeFile(linked + QStringLiteral("/y.txt"));
    run(5s);
    ASSERT_EQ(batches.size(), 2);
    // Looked up rather than indexed, since either folder may report first.
    EXPECT_TRUE(batches.contains(Batch{first, {QStringLiteral("x.txt")}}));
    EXPECT_TRUE(batches.contains(Batch{second, {QStringLiteral("y.txt")}}));
    // The report uses the path the folder was configured with, not the real one behind the link.
    EXPECT_TRUE(paths.contains(linked + QStringLiteral("/y.txt")));
}

TEST_F(ArrivalWatcherTest, NothingRunsWhileNothingArrives)
{
    const QString downloads = folderPath(QStringLiteral("Downloads"));
    writeFile(downloads + QStringLiteral("/old.pdf"));
    watch({{first, downloads}});
    run(2s);
    // An idle watcher leaves no timer behind, so it costs no wake-ups. The same is checked again
    // after an arrival, when following the file did need timers.
    EXPECT_EQ(clock.pendingCount(), 0);
    writeFile(downloads + QStringLiteral("/new.pdf"));
    run(5s);
    EXPECT_EQ(batches.size(), 1);
    EXPECT_EQ(clock.pendingCount(), 0);
}

// The rules that need no kernel: a stream the test drives.
class ArrivalRulesTest : public ::testing::Test
{
protected:
    // Returns once the first listing is in, so events sent afterwards are judged against a known
    // set of old files. The wait is in real time, as the listing runs on a thread pool that the
    // manual clock does not drive.
    void watch(const QString &folder)
    {
        watcher.watch({{id, folder}}, [this](const QUuid &, const QList<QUrl> &files) { reported.append(files); });
        ASSERT_TRUE(QTest::qWaitFor([this] { return !watcher.isListing(); }, 5000));
    }
    // Without flags the event says that something happened to the path, not that it was created.
    void event(const QString &path, quint32 flags = 0) { stream.send({{path, flags}}); }

    QTemporaryDir root;
    ManualClock clock;
    FakeFolderEventStream stream;
    ArrivalWatcher watcher{stream, clock};
    const QUuid id = QUuid::createUuid();
    QList<QUrl> reported;
};

TEST_F(ArrivalRulesTest, AnOverflowRescansTheFolderAndFindsWhatCameMeanwhile)
{
    watch(root.path());
    ASSERT_EQ(stream.folders, QStringList{ArrivalWatcher::canonicalPath(root.path())});
    writeFile(root.filePath(QStringLiteral("unseen.txt")));
    // The event names the folder itself and carries the flag for lost events. The new file is
    // never named to the watcher, so it can be found only by listing the folder again.
    event(ArrivalWatcher::canonicalPath(root.path()), FolderEventStream::mustScanSubDirs);
    clock.advance(4s);
    EXPECT_EQ(reported, QList<QUrl>{QUrl::fromLocalFile(root.filePath(QStringLiteral("unseen.txt")))});
}

TEST_F(ArrivalRulesTest, WhatIsCreatedWhileTheFolderIsListedIsNewAndWhatWasThereIsNot)
{
    const QString folder = ArrivalWatcher::canonicalPath(root.path());
    writeFile(folder + QStringLiteral("/old.txt"));
    writeFile(folder + QStringLiteral("/created.txt"));
    // Calls the watcher directly because the fixture's watch() would wait for the listing to end.
    // No event loop runs between here and the two events, so the listing's result can't have been
    // handed over yet.
    watcher.watch({{id, root.path()}}, [this](const QUuid &, const QList<QUrl> &files) { reported.append(files); });
    ASSERT_TRUE(watcher.isListing());
    // Both are in the listing; only one was created since watching began.
    event(folder + QStringLiteral("/old.txt"));
    // The created flag makes the difference: both names are in the listing, and without the flag
    // this one too would count as old.
    event(folder + QStringLiteral("/created.txt"), FolderEventStream::itemCreated);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !watcher.isListing(); }, 5000));
    clock.advance(4s);
    EXPECT_EQ(reported, QList<QUrl>{QUrl::fromLocalFile(root.filePath(QStringLiteral("created.txt")))});
}

TEST_F(ArrivalRulesTest, AWatcherGoneBeforeItsListingsEndIsLeftAlone)
{
    // Two hundred entries give the listing some work to do while the watcher is destroyed.
    for (int i = 0; i < 200; ++i)
        writeFile(root.filePath(QStringLiteral("file-%1").arg(i)));
    auto gone = std::make_unique<ArrivalWatcher>(stream, clock);
    gone->watch({{id, root.path()}}, [](const QUuid &, const QList<QUrl> &) { FAIL(); });
    ASSERT_TRUE(gone->isListing());
    gone.reset();
    // The listings end on the pool's threads and come back to a watcher that is gone.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    // Waiting for the pool ends the listings, but their results are still queued for this thread.
    // This turn delivers them, and that is where a missing check for the dead watcher would show.
    EXPECT_TRUE(runDueTurns());
    EXPECT_TRUE(stream.folders.isEmpty());
}

TEST_F(ArrivalRulesTest, APartialSiblingHoldsAFileAndAFileThatNeverSettlesIsGivenUp)
{
    const QString folder = ArrivalWatcher::canonicalPath(root.path());
    watch(root.path());
    const QString report = folder + QStringLiteral("/report.pdf");
    writeFile(report);
    // The partial file is named after the whole file with a suffix added. While it exists,
    // report.pdf is held even though its own size stands still for ten seconds.
    writeFile(report + QStringLiteral(".part"));
    event(report);
    clock.advance(10s);
    EXPECT_TRUE(reported.isEmpty());
    QFile::remove(report + QStringLiteral(".part"));
    clock.advance(3500ms);
    EXPECT_EQ(reported.size(), 1);

    // Grows for longer than the give-up time: never reported, not even once complete.
    const QString growing = folder + QStringLiteral("/growing.iso");
    writeFile(growing);
    event(growing);
    // Adds four bytes before each one-second step, 601 times, so the size never stands still for
    // the length of a step.
    for (auto passed = 0s; passed < 601s; passed += 1s) {
        writeFile(growing, "more");
        clock.advance(1s);
    }
    clock.advance(10s);
    // Once given up, the path stays given up: a later event for the now quiet file must not start
    // the wait again. The count of one is still report.pdf.
    event(growing);
    clock.advance(10s);
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(watcher.followedCount(), 0);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(ArrivalRulesTest, WatchingAgainForgetsWhatWasSettling)
{
    watch(root.path());
    const QString file = ArrivalWatcher::canonicalPath(root.path()) + QStringLiteral("/a.txt");
    writeFile(file);
    event(file);
    clock.advance(500ms);
    // The new watch drops the file that was half a second into settling and lists the folder
    // afresh. The file is now among the old ones, so the plain event sent later does not bring it
    // back.
    watch(root.path());
    clock.advance(5s);
    event(file);
    clock.advance(5s);
    EXPECT_TRUE(reported.isEmpty());
}

TEST(ArrivalFilterTest, Candidates)
{
    // The folder is passed with its slash, "/d/". A slash at the end of the path is accepted, one
    // in the middle means a deeper level. Suffixes match without regard to case, as .TMP shows,
    // and as a whole, so .parts passes although .part does not.
    const struct
    {
        QString path;
        bool candidate;
    } cases[] = {
        {QStringLiteral("/d/report.pdf"), true},
        {QStringLiteral("/d/folder/"), true},
        {QStringLiteral("/d/noextension"), true},
        {QStringLiteral("/d/sub/report.pdf"), false},
        {QStringLiteral("/other/report.pdf"), false},
        {QStringLiteral("/d/.DS_Store"), false},
        {QStringLiteral("/d/~$Report.docx"), false},
        {QStringLiteral("/d/notes.TMP"), false},
        {QStringLiteral("/d/movie.mp4.crdownload"), false},
        {QStringLiteral("/d/a.download"), false},
        {QStringLiteral("/d/a.part"), false},
        {QStringLiteral("/d/a.partial"), false},
        {QStringLiteral("/d/a.opdownload"), false},
        {QStringLiteral("/d/a.downloading"), false},
        {QStringLiteral("/d/a.parts"), true},
    };
    for (const auto &[path, candidate] : cases)
        EXPECT_EQ(ArrivalFilter::isCandidate(path, QStringLiteral("/d/")), candidate) << path.toStdString();
}

TEST(StabilityTrackerTest, TheSettleRule)
{
    // A size must hold for 1 second, and a path is given up after 600. The times passed in are
    // plain numbers, so no clock is needed.
    StabilityTracker tracker(1, 600);
    using Status = StabilityTracker::Status;
    // A path that was never begun answers gone, the same as one whose file has vanished.
    EXPECT_EQ(tracker.update(QStringLiteral("/x"), 1, false, 0), Status::gone);

    tracker.begin(QStringLiteral("/a"), 10, 0);
    tracker.begin(QStringLiteral("/a"), 99, 0.5); // already followed: unchanged
    EXPECT_EQ(tracker.update(QStringLiteral("/a"), 10, false, 0.5), Status::waiting);
    // The size goes from 10 to 20 at 1.0, which restarts the wait. At 2.5 the size is steady but
    // the file is held, which restarts it again. So 3.4 is still too early, with 0.9 seconds
    // passed, and 3.5 is exactly enough.
    EXPECT_EQ(tracker.update(QStringLiteral("/a"), 20, false, 1.0), Status::waiting);
    EXPECT_EQ(tracker.update(QStringLiteral("/a"), 20, true, 2.5), Status::waiting);
    EXPECT_EQ(tracker.update(QStringLiteral("/a"), 20, false, 3.4), Status::waiting);
    EXPECT_EQ(tracker.update(QStringLiteral("/a"), 20, false, 3.5), Status::stable);
    // A stable answer also ends the following, so the caller has nothing to remove.
    EXPECT_FALSE(tracker.contains(QStringLiteral("/a")));

    tracker.begin(QStringLiteral("/b"), 1, 0);
    // No size means that the file could not be found, which ends the following at once.
    EXPECT_EQ(tracker.update(QStringLiteral("/b"), std::nullopt, false, 0.5), Status::gone);
    tracker.begin(QStringLiteral("/c"), 1, 0);
    // At the limit itself a file whose size has held is still stable; the give-up rule does not
    // take precedence. The next case is past the limit with a changed size, so it expires.
    EXPECT_EQ(tracker.update(QStringLiteral("/c"), 1, false, 600), Status::stable);
    tracker.begin(QStringLiteral("/d"), 1, 0);
    EXPECT_EQ(tracker.update(QStringLiteral("/d"), 2, false, 600.5), Status::expired);
    EXPECT_TRUE(tracker.isEmpty());
}

} // namespace
