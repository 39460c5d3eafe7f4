#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "library/scan/FileIndexer.h"
#include "platform/core/Executors.h"
#include "platform/core/FileTimes.h"
#include "platform/core/WorkerPool.h"
#include "support/Fifo.h"
#include "support/LogCapture.h"
#include "support/OwnIndexer.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/WithoutReadOverride.h"

namespace {

const QUuid kRoot = QUuid::fromString(QStringLiteral("{6f1c2b1e-0a47-4c39-9d7e-1d2a3b4c5d6e}"));
constexpr qint64 kGeneration = 7;

void writeFile(const QString &path, const QByteArray &contents = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

// Makes a file at a path given as bytes (which need not be UTF-8).
void writeRawPath(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
}

void makeFiles(const QString &folder, int count, const QString &pattern = QStringLiteral("file %1.pdf"))
{
    for (int i = 0; i < count; ++i)
        writeFile(folder + QLatin1Char('/') + pattern.arg(i, 4, 10, QLatin1Char('0')));
}

// A scan keeps its handler until it is over, and lets go of it then: `released` expires once
// the scan can hand nothing more to it.
FileIndexer::BatchHandler watched(FileIndexer::BatchHandler handler, std::weak_ptr<const int> &released)
{
    auto held = std::make_shared<const int>(0);
    released = held;
    return [handler = std::move(handler), held](IndexBatch batch) { return handler(std::move(batch)); };
}

// Waits until the scan that was given the handler is over.
bool scanIsOver(const std::weak_ptr<const int> &released)
{
    return QTest::qWaitFor([&] { return released.expired(); }, 20000);
}

// The batches of one scan, recorded by its handler.
struct Recorder
{
    QList<IndexBatch> batches;
    // Called with each batch before the scan walks on.
    std::function<void(const IndexBatch &)> onEach;
    std::weak_ptr<const int> released; // of the last handler made

    FileIndexer::BatchHandler handler()
    {
        return watched(
            [this](IndexBatch batch) -> QCoro::Task<> {
                batches.append(batch);
                if (onEach)
                    onEach(batches.constLast());
                co_return;
            },
            released);
    }

    bool ended() const
    {
        return !batches.isEmpty() && (batches.constLast().isComplete || batches.constLast().errorMessage);
    }

    QStringList relativePaths() const
    {
        QStringList paths;
        for (const IndexBatch &batch : batches)
            for (const IndexedFile &file : batch.files)
                paths.append(file.relativePath);
        return paths;
    }

    const IndexedFile *file(const QString &relativePath) const
    {
        for (const IndexBatch &batch : batches)
            for (const IndexedFile &file : batch.files)
                if (file.relativePath == relativePath)
                    return &file;
        return nullptr;
    }
};

// Scans the folder and waits for the batch that ends the scan, and for the scan to be over, so
// that a batch after it would be caught too.
Recorder scanToEnd(FileIndexer &indexer, const QString &root)
{
    Recorder recorder;
    indexer.scan(kRoot, QUrl::fromLocalFile(root), kGeneration, recorder.handler());
    EXPECT_TRUE(recorder.batches.isEmpty()); // scan() returns before the first batch
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.ended(); }, 20000));
    EXPECT_TRUE(scanIsOver(recorder.released));
    return recorder;
}

Recorder scanToEnd(const QString &root)
{
    OwnIndexer indexer;
    return scanToEnd(indexer, root);
}

struct BatchShape
{
    qsizetype files;
    qint64 totalSeen;
    bool isComplete;
    bool operator==(const BatchShape &) const = default;
};

std::ostream &operator<<(std::ostream &out, const BatchShape &shape)
{
    return out << "{" << shape.files << " files, " << shape.totalSeen << " seen"
               << (shape.isComplete ? ", complete}" : "}");
}

QList<BatchShape> shapes(const QList<IndexBatch> &batches)
{
    QList<BatchShape> result;
    for (const IndexBatch &batch : batches)
        result.append({batch.files.size(), batch.totalSeen, batch.isComplete});
    return result;
}

// Tells which of some folders have been opened (listed) since it was made, through inotify:
// the walk opens a folder when it reaches it.
class FolderOpens
{
public:
    explicit FolderOpens(const QStringList &folders) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &folder : folders)
            m_folders.insert(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN), folder);
    }
    ~FolderOpens() { ::close(m_fd); }
    FolderOpens(const FolderOpens &) = delete;
    FolderOpens &operator=(const FolderOpens &) = delete;

    bool isValid() const { return m_fd >= 0 && !m_folders.contains(-1); }

    bool opened(const QString &folder)
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t size; (size = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len == 0) // the watched folder itself, not an entry in it
                    m_opened.insert(m_folders.value(event->wd));
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return m_opened.contains(folder);
    }

private:
    int m_fd;
    QHash<int, QString> m_folders; // by watch
    QSet<QString> m_opened;
};

// Waits in a handler, letting the event loop run, until `done` or a generous bound passes (so
// that a failing test ends); returns `done()`. What it waits for happens on the indexer's worker
// threads, which say nothing when they reach it, so it looks again every few milliseconds; a
// short bound shows the worker does not get there meanwhile.
QCoro::Task<bool> holdUntil(std::function<bool()> done, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    const QDeadlineTimer deadline(bound);
    while (!done() && !deadline.hasExpired()) {
        QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await turn;
    }
    co_return done();
}

} // namespace

TEST(FileIndexer, HandsOverBatchesOf150WithRunningCountsAndALastCompleteBatch)
{
    struct Case
    {
        int files;
        QList<BatchShape> expected;
    };
    const Case cases[] = {
        {0, {{0, 0, true}}},
        {151, {{150, 150, false}, {1, 151, true}}},
        {300, {{150, 150, false}, {150, 300, false}, {0, 300, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files);
        QTemporaryDir root;
        // Spread over folders, so that batches cut across them.
        makeFiles(root.filePath(QStringLiteral("a")), c.files / 2);
        makeFiles(root.filePath(QStringLiteral("b/c")), c.files - c.files / 2);

        const Recorder scan = scanToEnd(root.path());
        EXPECT_EQ(shapes(scan.batches), c.expected);
        for (const IndexBatch &batch : scan.batches) {
            EXPECT_EQ(batch.rootID, kRoot);
            EXPECT_EQ(batch.generation, kGeneration);
            EXPECT_EQ(batch.errorMessage, std::nullopt);
        }
        const QStringList found = scan.relativePaths();
        EXPECT_EQ(QSet<QString>(found.begin(), found.end()).size(), c.files);
    }
}

TEST(FileIndexer, AFolderThatCannotBeReadGivesOneErrorBatch)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("plain.pdf")));
    const IndexBatch error{kRoot, kGeneration, {}, 0, true, QStringLiteral("Could not read this folder."), {}};

    for (const QString &root : {dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("plain.pdf"))}) {
        SCOPED_TRACE(root.toStdString());
        OwnIndexer indexer;
        EXPECT_EQ(scanToEnd(indexer, root).batches, QList<IndexBatch>{error});
    }
}

// As root, permissions bind only once the read override is dropped.
TEST(FileIndexer, AFolderWithoutReadPermissionGivesTheErrorBatch)
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked"));
    writeFile(locked + QStringLiteral("/inside.pdf"));
    const QByteArray encoded = QFile::encodeName(locked);
    ASSERT_EQ(::chmod(encoded.constData(), 0), 0);
    std::optional<Recorder> scan;
    {
        WithoutReadOverride noOverride;
        if (noOverride.permissionsBind()) {
            OwnIndexer indexer; // its worker starts with the reduced rights
            scan = scanToEnd(indexer, locked);
        }
    }
    ::chmod(encoded.constData(), 0700);
    if (!scan)
        GTEST_SKIP() << "file permissions cannot be made to bind here";
    const IndexBatch error{kRoot, kGeneration, {}, 0, true, FileIndexer::unreadableFolderMessage(), {}};
    EXPECT_EQ(scan->batches, QList<IndexBatch>{error});
}

TEST(FileIndexer, ANewScanOfTheRootCancelsTheOldOne)
{
    QTemporaryDir root;
    makeFiles(root.path(), 400);
    OwnIndexer indexer;

    // Cancelled between batches: the old scan hands over what it has (nothing since its
    // last batch) as an incomplete batch and stops.
    Recorder first;
    Recorder second;
    first.onEach = [&](const IndexBatch &batch) {
        if (first.batches.size() == 1)
            indexer.scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration + 1, second.handler());
        Q_UNUSED(batch);
    };
    indexer.scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration, first.handler());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.ended() && first.batches.size() >= 2; }, 20000));
    ASSERT_TRUE(scanIsOver(first.released));
    ASSERT_TRUE(scanIsOver(second.released));
    EXPECT_EQ(shapes(first.batches), (QList<BatchShape>{{150, 150, false}, {0, 150, false}}));
    EXPECT_EQ(shapes(second.batches), (QList<BatchShape>{{150, 150, false}, {150, 300, false}, {100, 400, true}}));
    EXPECT_EQ(second.batches.constLast().generation, kGeneration + 1);

    // Cancelled before it started walking: one empty, incomplete batch.
    Recorder early;
    Recorder late;
    indexer.scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration, early.handler());
    indexer.scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration, late.handler());
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.ended() && !early.batches.isEmpty(); }, 20000));
    ASSERT_TRUE(scanIsOver(early.released));
    ASSERT_TRUE(scanIsOver(late.released));
    EXPECT_EQ(shapes(early.batches), (QList<BatchShape>{{0, 0, false}}));
    EXPECT_EQ(late.batches.constLast().totalSeen, 400);

    // cancel(rootID) from the handler stops the scan the same way.
    Recorder cancelled;
    cancelled.onEach = [&](const IndexBatch &) {
        if (cancelled.batches.size() == 1)
            indexer.cancel(kRoot);
    };
    indexer.scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration, cancelled.handler());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.batches.size() >= 2; }, 20000));
    ASSERT_TRUE(scanIsOver(cancelled.released));
    EXPECT_EQ(shapes(cancelled.batches), (QList<BatchShape>{{150, 150, false}, {0, 150, false}}));
}

// Whether destroyed from inside a handler or while a stretch of the walk runs on the worker,
// the indexer hands nothing more to the handlers: their owners may be gone with it.
TEST(FileIndexer, DestroyingTheIndexerStopsItsScansWithoutAnotherBatch)
{
    QTemporaryDir root;
    makeFiles(root.path(), 400);
    for (const bool fromHandler : {true, false}) {
        SCOPED_TRACE(fromHandler);
        auto indexer = std::make_unique<OwnIndexer>();
        Recorder scan;
        scan.onEach = [&](const IndexBatch &) {
            if (scan.batches.size() != 1)
                return;
            if (fromHandler)
                indexer.reset(); // while the scan waits for the handler
            else
                QTimer::singleShot(0, [&] { indexer.reset(); }); // once the next stretch is under way
        };
        indexer->scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration, scan.handler());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !indexer; }, 20000));
        ASSERT_TRUE(scanIsOver(scan.released));
        EXPECT_EQ(shapes(scan.batches), (QList<BatchShape>{{150, 150, false}}));
    }
}

// A handler that throws (a store that cannot save) is logged; the scan then ends as a
// cancelled one, so the files it could not hand over are never taken for the whole folder.
TEST(FileIndexer, AHandlerThatThrowsIsLoggedAndTheScanEndsIncomplete)
{
    struct Case
    {
        int files;
        QList<int> throwingBatches; // 1-based
        QList<BatchShape> expected;
        int warnings;
    };
    const Case cases[] = {
        {400, {1}, {{150, 150, false}, {0, 150, false}}, 1},
        {400, {2}, {{150, 150, false}, {150, 300, false}, {0, 300, false}}, 1},
        {400, {1, 2}, {{150, 150, false}, {0, 150, false}}, 2}, // the ending batch throws too
        {20, {1}, {{20, 20, true}}, 1},                         // the last batch throws
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files);
        SCOPED_TRACE(c.throwingBatches.size());
        QTemporaryDir root;
        makeFiles(root.path(), c.files);
        LogCapture log("app.kavvo.Library");
        OwnIndexer indexer;
        QList<IndexBatch> batches;
        int handled = 0;
        const FileIndexer::BatchHandler handler = [&](IndexBatch batch) -> QCoro::Task<> {
            batches.append(batch);
            // Throws once the handler has waited, the way a store call after an await would.
            QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await turn;
            ++handled;
            if (c.throwingBatches.contains(batches.size()))
                throw std::runtime_error("database disk image is malformed");
        };
        std::weak_ptr<const int> released;
        indexer.scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration, watched(handler, released));
        ASSERT_TRUE(QTest::qWaitFor([&] { return handled == c.expected.size(); }, 20000));
        ASSERT_TRUE(scanIsOver(released));
        EXPECT_EQ(shapes(batches), c.expected);
        const QStringList warnings = log.messages();
        EXPECT_EQ(warnings.size(), c.warnings) << warnings.join(u'\n').toStdString();
        for (const QString &warning : warnings)
            EXPECT_TRUE(warning.contains(QLatin1String("database disk image is malformed"))) << warning.toStdString();
    }
}

// The walk goes one batch ahead while the handler holds a batch (here: until the walk has
// reached the next folder), and no further; batches still come one at a time, in walk order.
TEST(FileIndexer, WalksTheNextBatchWhileTheHandlerHoldsOneAndKeepsTheOrder)
{
    QTemporaryDir root;
    const QString a = root.filePath(QStringLiteral("a")), b = root.filePath(QStringLiteral("b")),
                  c = root.filePath(QStringLiteral("c"));
    makeFiles(a, 150);
    makeFiles(b, 150);
    makeFiles(c, 10);
    FolderOpens opens({b, c});
    ASSERT_TRUE(opens.isValid());

    OwnIndexer indexer;
    QList<IndexBatch> batches;
    bool handling = false, overlapped = false;
    bool walkedAheadOfTheFirst = false, walkedTwoAhead = true;
    const FileIndexer::BatchHandler handler = [&](IndexBatch batch) -> QCoro::Task<> {
        overlapped |= handling;
        handling = true;
        batches.append(batch);
        if (batches.size() == 1) {
            QCoro::Task<bool> ahead = holdUntil([&] { return opens.opened(b); });
            walkedAheadOfTheFirst = co_await ahead;
            // The batch after the one walked ahead waits for this handler.
            QCoro::Task<bool> further = holdUntil([&] { return opens.opened(c); }, std::chrono::milliseconds(200));
            walkedTwoAhead = co_await further;
        }
        handling = false;
    };
    std::weak_ptr<const int> released;
    indexer.scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration, watched(handler, released));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batches.isEmpty() && batches.constLast().isComplete; }, 30000));
    ASSERT_TRUE(scanIsOver(released));

    EXPECT_TRUE(walkedAheadOfTheFirst);
    EXPECT_FALSE(walkedTwoAhead);
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(shapes(batches), (QList<BatchShape>{{150, 150, false}, {150, 300, false}, {10, 310, true}}));
    QStringList paths;
    for (const IndexBatch &batch : std::as_const(batches))
        for (const IndexedFile &file : batch.files)
            paths.append(file.relativePath);
    QStringList walkOrder = paths;
    std::sort(walkOrder.begin(), walkOrder.end());
    EXPECT_EQ(paths, walkOrder);
    EXPECT_TRUE(paths.first().startsWith(QLatin1String("a/")) && paths.at(150).startsWith(QLatin1String("b/"))
                && paths.last().startsWith(QLatin1String("c/")));
}

// A scan cancelled, replaced or whose indexer goes away while the handler holds a batch hands
// over nothing of what was walked ahead meanwhile.
TEST(FileIndexer, WhatWasWalkedAheadOfACancelledScanIsNeverHandedOver)
{
    QTemporaryDir root;
    const QString b = root.filePath(QStringLiteral("b"));
    makeFiles(root.filePath(QStringLiteral("a")), 150);
    makeFiles(b, 150);
    enum class Stop { cancel, replace, destroy };
    const struct
    {
        Stop stop;
        QList<BatchShape> expected;
    } cases[] = {
        {Stop::cancel, {{150, 150, false}, {0, 150, false}}},
        {Stop::replace, {{150, 150, false}, {0, 150, false}}},
        {Stop::destroy, {{150, 150, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.stop));
        FolderOpens opens({b});
        ASSERT_TRUE(opens.isValid());
        auto indexer = std::make_unique<OwnIndexer>();
        QList<IndexBatch> batches;
        Recorder replacement;
        bool walkedAhead = false, stopped = false;
        const FileIndexer::BatchHandler handler = [&](IndexBatch batch) -> QCoro::Task<> {
            batches.append(batch);
            if (batches.size() != 1)
                co_return;
            // Holds the batch until the next folder has been walked into, then stops the scan.
            QCoro::Task<bool> ahead = holdUntil([&] { return opens.opened(b); });
            walkedAhead = co_await ahead;
            switch (c.stop) {
            case Stop::cancel:
                indexer->cancel(kRoot);
                break;
            case Stop::replace:
                indexer->scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration + 1, replacement.handler());
                break;
            case Stop::destroy:
                indexer.reset();
                break;
            }
            stopped = true;
        };
        std::weak_ptr<const int> released;
        indexer->scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration, watched(handler, released));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 30000));
        ASSERT_TRUE(scanIsOver(released));
        if (c.stop == Stop::replace) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return replacement.ended(); }, 20000));
            ASSERT_TRUE(scanIsOver(replacement.released));
        }
        EXPECT_TRUE(walkedAhead);
        EXPECT_EQ(shapes(batches), c.expected);
        if (c.stop == Stop::replace) {
            EXPECT_EQ(shapes(replacement.batches),
                      (QList<BatchShape>{{150, 150, false}, {150, 300, false}, {0, 300, true}}));
        }
    }
}

TEST(FileIndexer, ScansOfSeveralRootsRunSideBySideEachInOrder)
{
    QTemporaryDir a;
    QTemporaryDir b;
    makeFiles(a.path(), 320);
    makeFiles(b.path(), 460);
    const QUuid otherRoot = QUuid::createUuid();

    OwnIndexer indexer;
    Recorder first;
    Recorder second;
    bool secondStartedBeforeFirstEnded = false;
    second.onEach = [&](const IndexBatch &) { secondStartedBeforeFirstEnded |= !first.ended(); };
    indexer.scan(kRoot, QUrl::fromLocalFile(a.path()), 1, first.handler());
    indexer.scan(otherRoot, QUrl::fromLocalFile(b.path()), 2, second.handler());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.ended() && second.ended(); }, 20000));

    EXPECT_EQ(shapes(first.batches), (QList<BatchShape>{{150, 150, false}, {150, 300, false}, {20, 320, true}}));
    EXPECT_EQ(shapes(second.batches),
              (QList<BatchShape>{{150, 150, false}, {150, 300, false}, {150, 450, false}, {10, 460, true}}));
    EXPECT_TRUE(secondStartedBeforeFirstEnded);
    for (const IndexBatch &batch : second.batches)
        EXPECT_EQ(batch.rootID, otherRoot);
}

// A walk never waits for the attribute reads it queued (the scan collects them), so walks and
// reads may share a pool, even one thread full with a walk, and the scan still ends.
TEST(FileIndexer, WalksAndAttributeReadsOnOneThreadStillEnd)
{
    QTemporaryDir root;
    makeFiles(root.path(), 320);
    WorkerPool oneThread(1);
    FileIndexer indexer(oneThread, oneThread);
    const Recorder scan = scanToEnd(indexer, root.path());
    EXPECT_EQ(shapes(scan.batches), (QList<BatchShape>{{150, 150, false}, {150, 300, false}, {20, 320, true}}));
}

// Once the executors have shut down (the app quitting), a scan ends as a cancelled one does:
// with one more batch, empty and incomplete, whether it was under way or started afterwards.
TEST(FileIndexer, AScanOnExecutorsThatShutDownEndsIncomplete)
{
    QTemporaryDir root;
    makeFiles(root.path(), 400);
    for (const bool underWay : {false, true}) {
        SCOPED_TRACE(underWay);
        Executors executors;
        FileIndexer indexer(executors.serialQueue(QStringLiteral("library scans")), executors.cpu());
        if (!underWay)
            executors.shutDown();
        Recorder scan;
        scan.onEach = [&](const IndexBatch &) {
            if (scan.batches.size() == 1 && underWay) {
                EXPECT_TRUE(executors.shutDown(QDeadlineTimer(20000)).isEmpty());
            }
        };
        indexer.scan(kRoot, QUrl::fromLocalFile(root.path()), kGeneration, scan.handler());
        ASSERT_TRUE(scanIsOver(scan.released));
        // Under way, the stretch walked ahead may or may not have been read before the shutdown.
        const QList<BatchShape> got = shapes(scan.batches);
        ASSERT_GE(got.size(), underWay ? 2 : 1);
        ASSERT_LE(got.size(), underWay ? 3 : 1);
        for (qsizetype i = 0; i + 1 < got.size(); ++i)
            EXPECT_EQ(got[i], (BatchShape{150, 150 * (i + 1), false}));
        EXPECT_EQ(got.constLast(), (BatchShape{0, 150 * (got.size() - 1), false}));
    }
}

TEST(FileIndexer, LeavesOutSkippedFoldersAssetFoldersProjectSourcesHiddenEntriesAndLinks)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const auto at = [&](const QString &relative) { return root + QLatin1Char('/') + relative; };
    for (const char *name : {"node_modules/pkg/readme.pdf",
                             "deep/build/out.pdf",
                             "Build/kept.pdf",
                             "builds/kept.pdf",
                             "Report.html",
                             "Report_files/image.png",
                             "Old.htm",
                             "Old_FILES/image.png",
                             "Orphan_files/image.png",
                             "proj/package.json",
                             "proj/main.js",
                             "proj/logo.svg",
                             "proj/shot.png",
                             "proj/notes.txt",
                             "proj/docs/Guide.PDF",
                             "proj/docs/data.json",
                             "proj/sub/inner/movie.mov",
                             "zafter.txt",
                             ".hidden.pdf",
                             ".config/settings.pdf",
                             "x.app/Contents/Info.txt",
                             "lone/package.json.bak",
                             "lone/node_modules"}) {
        writeFile(at(QString::fromUtf8(name)));
    }
    ASSERT_TRUE(QFile::link(at(QStringLiteral("Build/kept.pdf")), at(QStringLiteral("link.pdf"))));
    ASSERT_TRUE(QFile::link(root, at(QStringLiteral("loop")))); // a link back to the root
    ASSERT_TRUE(QFile::link(at(QStringLiteral("nowhere")), at(QStringLiteral("dangling.pdf"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(QStringLiteral("pipe.pdf"))).constData(), 0600), 0);

    const Recorder scan = scanToEnd(root);
    QStringList found = scan.relativePaths();
    found.sort();
    EXPECT_EQ(found,
              (QStringList{
                  "Build/kept.pdf",
                  "Old.htm",
                  "Orphan_files/image.png",
                  "Report.html",
                  "builds/kept.pdf",
                  "lone/package.json.bak",
                  "proj/docs/Guide.PDF",
                  "proj/shot.png",
                  "proj/sub/inner/movie.mov",
                  "x.app/Contents/Info.txt",
                  "zafter.txt",
              }));
    EXPECT_TRUE(scan.batches.constLast().isComplete);

    // A root inside a skipped folder keeps nothing.
    const Recorder inside = scanToEnd(at(QStringLiteral("node_modules")));
    EXPECT_TRUE(inside.relativePaths().isEmpty());
    EXPECT_TRUE(inside.batches.constLast().isComplete);
}

TEST(FileIndexer, ARepositoryRootKeepsOnlyDocumentsPicturesAndMediaAnywhere)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char *name : {".git/HEAD", "a.txt", "b.pdf", "c.png", "d.svg", "e.ico", "f.zip", "g.md", "h.mp3",
                             "src/i.c", "src/j.cpp", "docs/k.docx", "docs/l.csv", "m.AppImage"}) {
        writeFile(root + QLatin1Char('/') + QString::fromUtf8(name));
    }
    QStringList found = scanToEnd(root).relativePaths();
    found.sort();
    EXPECT_EQ(found,
              (QStringList{"b.pdf", "c.png", "docs/k.docx", "docs/l.csv", "f.zip", "g.md", "h.mp3", "m.AppImage"}));

    // A project marker other than .git in the root does not make the root a project.
    QTemporaryDir plain;
    writeFile(plain.filePath(QStringLiteral("package.json")));
    writeFile(plain.filePath(QStringLiteral("notes.txt")));
    found = scanToEnd(plain.path()).relativePaths();
    found.sort();
    EXPECT_EQ(found, (QStringList{"notes.txt", "package.json"}));
}

TEST(FileIndexer, KeepsOddNamesExactlyAndPassesOverNamesThatAreNotText)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QStringList odd = {QStringLiteral("line\nbreak.pdf"),      QStringLiteral("say \"hi\" it's.pdf"),
                             QStringLiteral("back\\slash.pdf"),      QStringLiteral("tab\there.pdf"),
                             QStringLiteral("ünïcödé 🗂.pdf"), QStringLiteral(" leading and trailing .pdf")};
    for (const QString &name : odd)
        writeFile(root + QStringLiteral("/odd/") + name);
    const QByteArray badFile = QFile::encodeName(root) + "/bad\xff\xfe.pdf";
    const QByteArray badFolder = QFile::encodeName(root) + "/dir\xc3(";
    writeRawPath(badFile);
    ASSERT_EQ(::mkdir(badFolder.constData(), 0700), 0);
    writeRawPath(badFolder + "/inside.pdf");
    // QTemporaryDir cannot remove names that are not text.
    const auto cleanUp = qScopeGuard([&] {
        ::unlink(badFile.constData());
        ::unlink((badFolder + "/inside.pdf").constData());
        ::rmdir(badFolder.constData());
    });
    writeFile(root + QStringLiteral("/fine.pdf"));

    const Recorder scan = scanToEnd(root);
    QStringList found = scan.relativePaths();
    found.sort();
    QStringList expected{QStringLiteral("fine.pdf")};
    for (const QString &name : odd)
        expected.append(QStringLiteral("odd/") + name);
    expected.sort();
    EXPECT_EQ(found, expected);
    const IndexedFile *quoted = scan.file(QStringLiteral("odd/say \"hi\" it's.pdf"));
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(quoted->path, root + QStringLiteral("/odd/say \"hi\" it's.pdf"));
    EXPECT_EQ(quoted->displayName, QStringLiteral("say \"hi\" it's.pdf"));
    EXPECT_EQ(quoted->contentTypeIdentifier, QStringLiteral("application/pdf"));
}

TEST(FileIndexer, PassesOverWhatVanishesOrCannotBeReadDuringTheWalk)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeFiles(root + QStringLiteral("/many"), 400);
    makeFiles(root + QStringLiteral("/zgone"), 3);
    writeFile(root + QStringLiteral("/locked/secret.pdf"));
    writeFile(root + QStringLiteral("/open.pdf"));
    const QByteArray locked = QFile::encodeName(root + QStringLiteral("/locked"));
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);

    WithoutReadOverride noOverride;
    if (!noOverride.permissionsBind()) {
        ::chmod(locked.constData(), 0700);
        GTEST_SKIP() << "file permissions cannot be made to bind here";
    }
    OwnIndexer indexer;
    Recorder scan;
    // The first batch comes from the middle of "many", which is already listed. The walker may be
    // a batch ahead of the handler, so what goes is beyond that: a file in the third batch, and a
    // folder the walk reaches after it.
    scan.onEach = [&](const IndexBatch &) {
        if (scan.batches.size() == 1) {
            QFile::remove(root + QStringLiteral("/many/file 0380.pdf"));
            QDir(root + QStringLiteral("/zgone")).removeRecursively();
        }
    };
    indexer.scan(kRoot, QUrl::fromLocalFile(root), kGeneration, scan.handler());
    EXPECT_TRUE(QTest::qWaitFor([&] { return scan.ended(); }, 20000));
    ::chmod(locked.constData(), 0700);

    const QStringList found = scan.relativePaths();
    EXPECT_EQ(found.size(), 399 + 1) << found.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(found.contains(QStringLiteral("many/file 0380.pdf")));
    EXPECT_TRUE(found.contains(QStringLiteral("open.pdf")));
    EXPECT_FALSE(found.contains(QStringLiteral("locked/secret.pdf")));
    EXPECT_TRUE(scan.batches.constLast().isComplete);
    EXPECT_EQ(scan.batches.constLast().errorMessage, std::nullopt);
}

// Answers for every file but those whose names end in "5.pdf", with the path as the text, and
// counts the files it was asked about.
class PathEchoLookup : public StoredFileLookup
{
public:
    QList<std::optional<IndexBatch::Unchanged>> lookUp(const QUuid &rootID, const QList<IndexedFile> &files) override
    {
        QList<std::optional<IndexBatch::Unchanged>> found;
        for (const IndexedFile &file : files) {
            asked.fetch_add(1);
            if (rootID != kRoot || file.path.endsWith(QStringLiteral("5.pdf")))
                found.append(std::nullopt);
            else
                found.append(IndexBatch::Unchanged{1, {}, {}, 0, 0, file.path});
        }
        return found;
    }

    std::atomic<int> asked{0};
};

TEST(FileIndexer, WhatTheStoreLookupFindsRidesWithEachBatchFileByFile)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeFiles(root + QStringLiteral("/many"), 400);
    makeFiles(root + QStringLiteral("/zgone"), 3);
    OwnIndexer indexer;
    auto lookup = std::make_shared<PathEchoLookup>();
    Recorder scan;
    // Files that go while the scan runs are left out of the files and of what was found alike
    // (see PassesOverWhatVanishesOrCannotBeReadDuringTheWalk for why these two).
    scan.onEach = [&](const IndexBatch &) {
        if (scan.batches.size() == 1) {
            QFile::remove(root + QStringLiteral("/many/file 0380.pdf"));
            QDir(root + QStringLiteral("/zgone")).removeRecursively();
        }
    };
    indexer.scan(kRoot, QUrl::fromLocalFile(root), kGeneration, scan.handler(), lookup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.ended(); }, 20000));

    EXPECT_EQ(scan.relativePaths().size(), 399);
    EXPECT_EQ(shapes(scan.batches), (QList<BatchShape>{{150, 150, false}, {150, 300, false}, {99, 399, true}}));
    qsizetype echoed = 0;
    for (const IndexBatch &batch : scan.batches) {
        ASSERT_EQ(batch.unchanged.size(), batch.files.size());
        for (qsizetype i = 0; i < batch.files.size(); ++i) {
            const IndexedFile &file = batch.files[i];
            SCOPED_TRACE(file.path.toStdString());
            if (file.path.endsWith(QStringLiteral("5.pdf"))) {
                EXPECT_FALSE(batch.unchanged[i]);
            } else {
                ASSERT_TRUE(batch.unchanged[i]);
                EXPECT_EQ(batch.unchanged[i]->ocrText, file.path);
                ++echoed;
            }
        }
    }
    EXPECT_EQ(echoed, 399 - 40);
    EXPECT_EQ(lookup->asked.load(), 399);

    // Without a lookup, nothing is looked up.
    const Recorder plain = scanToEnd(root);
    ASSERT_FALSE(plain.batches.isEmpty());
    for (const IndexBatch &batch : plain.batches)
        EXPECT_TRUE(batch.unchanged.isEmpty());
}

// Opening a FIFO waits for a writer: neither the recently-used list nor a file whose type is
// read from its contents may be one, or the walk's only thread would be stuck for good.
TEST(FileIndexer, FifosInTheTreeOrAsTheRecentlyUsedListNeverStopTheScan)
{
    TempHome home;
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + QStringLiteral("/paper"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
    writeFile(root + QStringLiteral("/notes.txt"), "words");
    ASSERT_TRUE(QDir().mkpath(home.dataHome()));

    OwnIndexer indexer; // outlived by the FIFOs, which let go of a stuck worker when they go
    Fifo recentlyUsed(home.dataHome() + QStringLiteral("/recently-used.xbel"));
    Fifo plain(root + QStringLiteral("/pipe"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/inner")));
    Fifo nested(root + QStringLiteral("/inner/pipe.png"));
    ASSERT_TRUE(recentlyUsed.isValid() && plain.isValid() && nested.isValid());

    const Recorder scan = scanToEnd(indexer, root);
    ASSERT_TRUE(scan.ended());
    EXPECT_TRUE(scan.batches.constLast().isComplete);
    EXPECT_EQ(scan.relativePaths(), (QStringList{"notes.txt", "paper"}));
    ASSERT_NE(scan.file(QStringLiteral("paper")), nullptr);
    EXPECT_EQ(scan.file(QStringLiteral("paper"))->contentTypeIdentifier, QStringLiteral("application/pdf"));
}

TEST(FileIndexer, FillsEachFileFromItsMetadataAndTheRecentlyUsedList)
{
    TempHome home;
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Lib");
    const QString report = root + QStringLiteral("/sub/Report.PDF");
    writeFile(report, QByteArray(1234, 'x'));
    writeFile(root + QStringLiteral("/Screenshot from 2024-05-01 10-00-00.png"), "png");
    writeFile(root + QStringLiteral("/noext"), "%PDF-1.4\n");

    // 2023-11-14T22:13:20.123456789Z: kept to the millisecond, never rounded up.
    const timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(report).constData(), times, 0), 0);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(report).constData(), &info), 0);

    QDir().mkpath(home.dataHome());
    QSaveFile xbel(home.dataHome() + QStringLiteral("/recently-used.xbel"));
    ASSERT_TRUE(xbel.open(QIODevice::WriteOnly));
    xbel.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <bookmark href="%1" added="2024-01-01T00:00:00Z" modified="2024-01-02T00:00:00Z" visited="2024-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><bookmark:applications>
      <bookmark:application name="Viewer" exec="viewer %u" modified="2024-03-04T05:06:07.890123Z" count="2"/>
    </bookmark:applications></metadata></info>
  </bookmark>
</xbel>
)")
                   .arg(QUrl::fromLocalFile(report).toString(QUrl::FullyEncoded))
                   .toUtf8());
    ASSERT_TRUE(xbel.commit());

    const Recorder scan = scanToEnd(root + QLatin1Char('/'));
    ASSERT_EQ(scan.relativePaths().size(), 3);

    const IndexedFile *file = scan.file(QStringLiteral("sub/Report.PDF"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->path, report);
    EXPECT_EQ(file->displayName, QStringLiteral("Report.PDF"));
    EXPECT_EQ(file->pathExtension, QStringLiteral("PDF"));
    EXPECT_EQ(file->contentTypeIdentifier, QStringLiteral("application/pdf"));
    EXPECT_EQ(file->category, FileCategory::documents);
    EXPECT_EQ(file->byteSize, 1234);
    EXPECT_EQ(file->modifiedAt, QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    EXPECT_TRUE(file->createdAt.isValid()); // the birth time where kept, else the modification time
    EXPECT_EQ(file->resourceIdentifier, QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino)));
    EXPECT_EQ(file->volumeIdentifier, QStringLiteral("%1:%2").arg(major(info.st_dev)).arg(minor(info.st_dev)));
    EXPECT_EQ(file->lastUsedAt, QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7, 890), Qt::UTC)); // the application's stamp
    EXPECT_EQ(file->downloadSource, std::nullopt);
    EXPECT_EQ(file->downloadAgent, std::nullopt);
    EXPECT_FALSE(file->isScreenshot);
    EXPECT_EQ(file->availability, AvailabilityState::available);

    const IndexedFile *shot = scan.file(QStringLiteral("Screenshot from 2024-05-01 10-00-00.png"));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->category, FileCategory::images);
    EXPECT_TRUE(shot->isScreenshot);
    EXPECT_EQ(shot->lastUsedAt, std::nullopt);

    const IndexedFile *bare = scan.file(QStringLiteral("noext"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->pathExtension, QString());
    EXPECT_EQ(bare->contentTypeIdentifier, QStringLiteral("application/pdf")); // by its contents
}

TEST(FileIndexer, ReadsTheDownloadHostAndAgentFromTheFilesAttributes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setup.zip"));
    writeFile(path, "PK");
    const QByteArray encoded = QFile::encodeName(path);
    const QByteArray origin = "https://www.dl.www.example.org/files/setup.zip";
    if (::setxattr(encoded.constData(), "user.xdg.origin.url", origin.constData(), origin.size(), 0) != 0) {
        if (errno == EOPNOTSUPP)
            GTEST_SKIP() << "this file system keeps no user attributes";
        FAIL() << "setxattr: " << errno;
    }
    const QByteArray quarantine = "0083;65a1b2c3;Firefox;";
    ASSERT_EQ(
        ::setxattr(encoded.constData(), "user.com.apple.quarantine", quarantine.constData(), quarantine.size(), 0), 0);

    const Recorder scan = scanToEnd(dir.path());
    const IndexedFile *file = scan.file(QStringLiteral("setup.zip"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->downloadSource, QStringLiteral("dl.example.org"));
    EXPECT_EQ(file->downloadAgent, QStringLiteral("Firefox"));
    EXPECT_EQ(file->category, FileCategory::archives);
}

TEST(FileIndexer, PrimaryHostTakesTheFirstAddressWithAHostWithoutWww)
{
    struct Case
    {
        QStringList whereFroms;
        std::optional<QString> host;
    };
    const Case cases[] = {
        {{"not a url", "https://www.example.com/file.pdf"}, QStringLiteral("example.com")},
        {{"https://cdn.example.net/a", "https://www.other.org/"}, QStringLiteral("cdn.example.net")},
        {{"mailto:someone@example.com", "file:///tmp/x", "https://files.example.com"},
         QStringLiteral("files.example.com")},
        {{"https://download.www.example.com/"}, QStringLiteral("download.example.com")}, // every "www." goes
        {{"http://exa mple.com", "", "just words"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.whereFroms.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(FileIndexer::primaryHost(c.whereFroms), c.host);
    }
}
