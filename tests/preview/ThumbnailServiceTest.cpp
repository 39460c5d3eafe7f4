/*
 * Tests how thumbnails are cached, shared and scheduled, using a fake generator, and then how real
 * files become pictures, using the real one in a temporary home. The fake logs each path and can
 * block on a semaphore, so a test can hold generations at a known point, look at the service's
 * counts and let them go one by one. Requests are coroutines that resume through the event loop,
 * so a test has to keep that loop turning, with QCoro::waitFor or QTest::qWaitFor, until they
 * finish. The last tests call the generator directly where the service would add nothing.
 */
#include <gtest/gtest.h>

#include "platform/core/Executors.h"
#include "platform/core/WorkerPool.h"
#include "preview/ThumbnailGenerator.h"
#include "preview/ThumbnailService.h"
#include "support/Fifo.h"
#include "support/HeicWriter.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <thread>

namespace {

// A generator that records the paths it was asked for and, when gated, holds every
// generation until the test opens the gate. Paths listed in failOnce fail the first time.
struct FakeGenerator
{
    struct State
    {
        QMutex mutex;
        QStringList started;
        int finished = 0; // generations that returned
        QSet<QString> failOnce;
        // One permit lets one generation through, so release(n) frees exactly n of those that
        // wait.
        QSemaphore gate;
        // Read outside the mutex, so the tests change it only while no generation runs.
        bool gated = false;
    };
    // Shared with every function made from this generator: a generation that outlives its service
    // still finds its mutex, log and gate.
    std::shared_ptr<State> state = std::make_shared<State>();

    ThumbnailService::Generator function() const
    {
        return [state = state](const QString &path, const QSize &box) {
            bool fail = false;
            {
                QMutexLocker lock(&state->mutex);
                state->started.append(path);
                // remove() is true only if the path was listed, so this one call both reads the
                // mark and clears it for the next attempt.
                fail = state->failOnce.remove(path);
            }
            // The wait comes after the lock is dropped. Holding the mutex here would block the
            // other generations from logging and the test from reading the log.
            if (state->gated)
                state->gate.acquire();
            // Set up after the gate, so a generation still held there does not count as finished;
            // from here on both the failing and the successful return do.
            const auto finish = qScopeGuard([&] {
                QMutexLocker lock(&state->mutex);
                ++state->finished;
            });
            if (fail)
                return ThumbnailGenerator::Result{};
            // The picture fills the whole box, so its size tells a test which box the generator
            // was given.
            QImage image(box, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            return ThumbnailGenerator::Result{image, {}};
        };
    }

    QStringList started() const
    {
        // Returns a copy taken under the lock, because generations may append while the caller
        // reads.
        QMutexLocker lock(&state->mutex);
        return state->started;
    }
    qsizetype calls() const { return started().size(); }
    int finished() const
    {
        QMutexLocker lock(&state->mutex);
        return state->finished;
    }
};

// A request whose result lands in *out; *done counts finished requests.
QCoro::Task<void> request(ThumbnailService *service, QString path, QUuid id, QSizeF size, double modifiedAt,
                          std::optional<QImage> *out, int *done)
{
    *out = co_await service->image(path, size, id, 1000, modifiedAt);
    // Reached with or without a picture, and after *out is written, so a test that has seen the
    // count may read *out.
    ++*done;
}

// Blocks the test until the answer is there, while events are still handled. The defaults are
// fixed, so two calls with the same id ask for the same key unless the test changes the size or
// the date.
std::optional<QImage> imageNow(ThumbnailService &service, const QString &path, const QUuid &id,
                               QSizeF size = {360, 360}, double modifiedAt = 700000000.0)
{
    return QCoro::waitFor(service.image(path, size, id, 1000, modifiedAt));
}

TEST(ThumbnailServiceTest, CacheKeyNamesTheFileItsVersionAndTheSize)
{
    const QUuid id(QStringLiteral("{0f8b5c1e-3a2d-4e6f-9a7b-1c2d3e4f5a6b}"));
    struct Case
    {
        qint64 bytes;
        double modifiedAt; // seconds since 2001
        QSizeF size;
        const char *key;
    };
    // The key holds Unix time, 978307200 seconds more than time since 2001: 721692800.5 becomes
    // 1700000000.5. A whole second keeps its ".0", sizes are cut rather than rounded (360.9 ×
    // 479.99 gives 360x479), and a byte count of -1 shows as a double dash.
    const Case cases[] = {
        {1234, 721692800.5, {360, 360}, "0F8B5C1E-3A2D-4E6F-9A7B-1C2D3E4F5A6B-1234-1700000000.5-360x360"},
        {0, 721692800.0, {480, 270}, "0F8B5C1E-3A2D-4E6F-9A7B-1C2D3E4F5A6B-0-1700000000.0-480x270"},
        {-1, 0.25, {360.9, 479.99}, "0F8B5C1E-3A2D-4E6F-9A7B-1C2D3E4F5A6B--1-978307200.25-360x479"},
        {5, 721692800.123456, {64, 64}, "0F8B5C1E-3A2D-4E6F-9A7B-1C2D3E4F5A6B-5-1700000000.123456-64x64"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ThumbnailService::cacheKey(id, c.bytes, c.modifiedAt, c.size), QString::fromLatin1(c.key));
}

TEST(ThumbnailServiceTest, ConcurrentRequestsForOneKeyShareOneGeneration)
{
    FakeGenerator generator;
    generator.state->gated = true;
    Executors executors;
    ThumbnailService service(executors.io(), generator.function());
    const QUuid id = QUuid::createUuid();
    std::optional<QImage> first, second;
    int done = 0;

    // The returned task is dropped, but a QCoro coroutine starts at once and runs on without it.
    // The variables it points to must therefore outlive it.
    request(&service, QStringLiteral("/files/a.png"), id, {360, 360}, 7e8, &first, &done);
    request(&service, QStringLiteral("/files/a.png"), id, {360, 360}, 7e8, &second, &done);
    // The gate is still shut here, so the second request was made before any picture existed and
    // could only join the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.calls() == 1; }));
    generator.state->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }));

    EXPECT_EQ(generator.calls(), 1);
    ASSERT_TRUE(first && second);
    // Equal QImage cache keys mean that both requesters hold the same picture data, not two
    // pictures that look alike.
    EXPECT_EQ(first->cacheKey(), second->cacheKey());

    // Later requests are answered from memory.
    const std::optional<QImage> third = imageNow(service, QStringLiteral("/files/a.png"), id, {360, 360}, 7e8);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->cacheKey(), first->cacheKey());
    EXPECT_EQ(generator.calls(), 1);
}

TEST(ThumbnailServiceTest, EachSizeAndEachVersionOfAFileIsGeneratedOnce)
{
    FakeGenerator generator;
    Executors executors;
    ThumbnailService service(executors.io(), generator.function());
    const QUuid id = QUuid::createUuid();
    const QString path = QStringLiteral("/files/a.png");

    EXPECT_EQ(imageNow(service, path, id, {360, 360})->size(), QSize(360, 360));
    EXPECT_EQ(imageNow(service, path, id, {480, 480})->size(), QSize(480, 480));
    imageNow(service, path, id, {360, 360});
    // Three requests, two generations: the second one for 360 × 360 came from memory although
    // another size was made in between.
    EXPECT_EQ(generator.calls(), 2);

    imageNow(service, path, id, {360, 360}, 700000000.25); // the file changed
    EXPECT_EQ(generator.calls(), 3);
}

TEST(ThumbnailServiceTest, AFifthGenerationWaitsForASlotAndWaitersGoOldestFirst)
{
    FakeGenerator generator;
    generator.state->gated = true;
    Executors executors;
    ThumbnailService service(executors.io(), generator.function());
    std::optional<QImage> results[6];
    int done = 0;
    QStringList paths;
    // Six requests with different ids, so none can share a generation: four should run and two
    // should wait.
    for (int i = 0; i < 6; ++i) {
        paths.append(QStringLiteral("/files/%1.png").arg(i + 1));
        request(&service, paths.last(), QUuid::createUuid(), {360, 360}, 7e8, &results[i], &done);
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.calls() == 4; }));
    // The service starts generations on this thread: a fifth would be counted by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(generator.calls(), 4);
    EXPECT_EQ(service.runningCount(), 4);
    EXPECT_EQ(service.waitingCount(), 2);
    QStringList running = generator.started();
    // The first four run on pool threads and may log in any order, so only the set of paths is
    // compared.
    running.sort();
    EXPECT_EQ(running, paths.mid(0, 4));

    // One permit ends whichever generation takes it. The freed slot goes to paths[4], the older of
    // the two waiting, and four run again.
    generator.state->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.calls() == 5; }));
    EXPECT_EQ(generator.started().last(), paths[4]);
    EXPECT_EQ(service.runningCount(), 4);

    generator.state->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.calls() == 6; }));
    EXPECT_EQ(generator.started().last(), paths[5]);

    // Two of the six have been let through, so four permits are left to give.
    generator.state->gate.release(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 6; }));
    EXPECT_EQ(service.runningCount(), 0);
    EXPECT_EQ(service.waitingCount(), 0);
    for (const auto &result : results)
        EXPECT_TRUE(result.has_value());
}

TEST(ThumbnailServiceTest, AFailedGenerationIsNotKept)
{
    FakeGenerator generator;
    generator.state->failOnce.insert(QStringLiteral("/files/broken.png"));
    Executors executors;
    ThumbnailService service(executors.io(), generator.function());
    const QUuid id = QUuid::createUuid();

    // The first call fails, the second generates again and the third is answered from memory,
    // which makes two calls. A failure that was kept would leave the count at one.
    EXPECT_FALSE(imageNow(service, QStringLiteral("/files/broken.png"), id).has_value());
    EXPECT_TRUE(imageNow(service, QStringLiteral("/files/broken.png"), id).has_value());
    EXPECT_TRUE(imageNow(service, QStringLiteral("/files/broken.png"), id).has_value());
    EXPECT_EQ(generator.calls(), 2);
}

TEST(ThumbnailServiceTest, TheCacheEmptiesWhenItGrowsPastItsLimit)
{
    FakeGenerator generator;
    Executors executors;
    ThumbnailService service(executors.io(), generator.function());
    QList<QUuid> ids;
    for (int i = 0; i < ThumbnailService::cacheLimit; ++i) {
        ids.append(QUuid::createUuid());
        imageNow(service, QStringLiteral("/files/%1.png").arg(i), ids.last());
    }
    // Exactly at the limit nothing has been dropped: the oldest picture is still answered from
    // memory.
    imageNow(service, QStringLiteral("/files/0.png"), ids.first());
    EXPECT_EQ(generator.calls(), ThumbnailService::cacheLimit);

    imageNow(service, QStringLiteral("/files/new.png"), QUuid::createUuid()); // the 401st
    imageNow(service, QStringLiteral("/files/0.png"), ids.first());
    imageNow(service, QStringLiteral("/files/1.png"), ids[1]);
    // Three more calls: the new file, then 0 and 1, which were lost when the cache emptied.
    EXPECT_EQ(generator.calls(), ThumbnailService::cacheLimit + 3);
}

// Pictures for a high-density screen are larger: the cache also empties once its pictures take
// more than 400 at 360 points and one pixel per point would.
TEST(ThumbnailServiceTest, TheCacheEmptiesWhenItsPicturesPassTheirByteBudget)
{
    FakeGenerator generator;
    Executors executors;
    ThumbnailService service(executors.io(), generator.function());
    const QSizeF large(720, 720);
    const std::optional<QImage> probe =
        imageNow(service, QStringLiteral("/files/probe.png"), QUuid::createUuid(), large);
    ASSERT_TRUE(probe);
    // RGB32 takes four bytes a pixel, so a probe of 720 × 720 has 2,073,600 bytes, four times one
    // of 360 × 360. The division rounds down to the number of whole pictures within the budget.
    const qsizetype fits = ThumbnailService::cacheByteLimit / probe->sizeInBytes(); // the probe included
    // The limit on the number of pictures must lie further off, or it would empty the cache first
    // and the test would prove nothing about bytes.
    ASSERT_LT(fits, ThumbnailService::cacheLimit);
    QList<QUuid> ids;
    // Starts at 1 because the probe already takes one place.
    for (qsizetype i = 1; i < fits; ++i) {
        ids.append(QUuid::createUuid());
        imageNow(service, QStringLiteral("/files/%1.png").arg(i), ids.last(), large);
    }
    EXPECT_EQ(service.cachedCount(), fits);
    imageNow(service, QStringLiteral("/files/1.png"), ids.first(), large);
    // The probe and the fits - 1 pictures of the loop; the repeated request added no call.
    EXPECT_EQ(generator.calls(), fits);

    imageNow(service, QStringLiteral("/files/over.png"), QUuid::createUuid(), large);
    // Zero, not one: the picture that passes the budget is not kept either, though its requester
    // still gets it.
    EXPECT_EQ(service.cachedCount(), 0);
    imageNow(service, QStringLiteral("/files/1.png"), ids.first(), large);
    // Two more calls: the picture that went over, and file 1, made again.
    EXPECT_EQ(generator.calls(), fits + 2);

    // Forgotten pictures no longer count: as many fit again.
    service.clear();
    for (qsizetype i = 0; i < fits; ++i)
        imageNow(service, QStringLiteral("/files/again-%1.png").arg(i), QUuid::createUuid(), large);
    EXPECT_EQ(service.cachedCount(), fits);
}

TEST(ThumbnailServiceTest, ClearAndInvalidateForgetKeptPicturesButNotGenerationsUnderWay)
{
    FakeGenerator generator;
    generator.state->gated = true;
    Executors executors;
    ThumbnailService service(executors.io(), generator.function());
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    std::optional<QImage> result;
    int done = 0;

    request(&service, QStringLiteral("/files/a.png"), a, {360, 360}, 7e8, &result, &done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.calls() == 1; }));
    // The generation is held at the gate, so there is no kept picture to forget yet, only one on
    // its way.
    service.clear();
    generator.state->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }));
    // The calls below wait for their pictures, so a gate left shut would hang the test at the next
    // generation.
    generator.state->gated = false;
    imageNow(service, QStringLiteral("/files/a.png"), a, {360, 360}, 7e8);
    EXPECT_EQ(generator.calls(), 1); // kept although cleared while it ran

    imageNow(service, QStringLiteral("/files/a.png"), a, {480, 480}, 7e8);
    imageNow(service, QStringLiteral("/files/b.png"), b, {360, 360}, 7e8);
    EXPECT_EQ(generator.calls(), 3);
    // Drops both sizes kept under this id and leaves the other file alone: of the three requests
    // that follow, two generate, which takes the count from 3 to 5.
    service.invalidate(a);
    imageNow(service, QStringLiteral("/files/a.png"), a, {360, 360}, 7e8);
    imageNow(service, QStringLiteral("/files/a.png"), a, {480, 480}, 7e8);
    imageNow(service, QStringLiteral("/files/b.png"), b, {360, 360}, 7e8);
    EXPECT_EQ(generator.calls(), 5);

    service.clear();
    imageNow(service, QStringLiteral("/files/b.png"), b, {360, 360}, 7e8);
    // The other file's picture survived invalidate() but not clear(), hence one more call.
    EXPECT_EQ(generator.calls(), 6);
}

// Quitting never waits on generations that are stuck (files that never read): the service
// leaves them behind within a moment, and their requesters get no picture, then or later.
TEST(ThumbnailServiceTest, DestroyingTheServiceLeavesStuckGenerationsBehind)
{
    Executors executors;
    FakeGenerator generator;
    generator.state->gated = true;
    // Opens the gate after a while at the latest, so that a service that waits cannot hang the test.
    QSemaphore destroyed;
    std::thread opener([&] {
        // Returns as soon as the service is gone, or after three grace periods. The test allows
        // two, so a service that waits fails the check below.
        destroyed.tryAcquire(1, 3 * int(WorkerPool::shutdownGrace.count()));
        generator.state->gate.release(ThumbnailService::maxConcurrent);
    });
    // One request more than there are slots, so the test also covers a requester whose generation
    // never started.
    std::optional<QImage> results[ThumbnailService::maxConcurrent + 1];
    int done = 0;
    QElapsedTimer clock;
    {
        auto service = std::make_unique<ThumbnailService>(executors.io(), generator.function());
        for (auto &result : results) {
            result = QImage(1, 1, QImage::Format_RGB32); // replaced by what the request gives
            // The distance from the start of the array gives each request its own path.
            request(service.get(), QStringLiteral("/files/%1.png").arg(&result - results), QUuid::createUuid(),
                    {360, 360}, 7e8, &result, &done);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return generator.calls() == ThumbnailService::maxConcurrent; }));
        clock.start();
        service.reset();
    }
    const qint64 elapsed = clock.elapsed();
    // The time is already taken, so waking the opener and joining it does not count towards it.
    // The opener then frees all the stuck generations.
    destroyed.release();
    opener.join();
    EXPECT_LT(elapsed, 2 * WorkerPool::shutdownGrace.count());

    // Every requester resumes without a picture; the generations, set free, deliver nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == ThumbnailService::maxConcurrent + 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.finished() == ThumbnailService::maxConcurrent; }));
    // Anything a late generation might still have posted is handled now, so that the checks below
    // would notice it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(done, ThumbnailService::maxConcurrent + 1);
    for (const auto &result : results)
        EXPECT_FALSE(result.has_value());
    // The request left waiting for a slot was ended without its file ever reaching the generator.
    EXPECT_EQ(generator.calls(), ThumbnailService::maxConcurrent);
}

// At quit the executors shut down before the service goes: a generation stuck on its file is
// left behind at the deadline, its requester resumes without a picture, and the service, gone
// afterwards, gets nothing from it when it ends at last.
TEST(ThumbnailServiceTest, ShuttingTheExecutorsDownLeavesAStuckGenerationBehind)
{
    FakeGenerator generator;
    generator.state->gated = true;
    // Opens the gate on every way out, a failed assertion included, so that no thread stays
    // blocked after the test.
    const auto open = qScopeGuard([&] { generator.state->gate.release(ThumbnailService::maxConcurrent); });
    std::optional<QImage> result = QImage(1, 1, QImage::Format_RGB32); // replaced by what the request gives
    int done = 0;
    Executors executors;
    auto service = std::make_unique<ThumbnailService>(executors.io(), generator.function());
    request(service.get(), QStringLiteral("/files/stuck.png"), QUuid::createUuid(), {360, 360}, 7e8, &result, &done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.calls() == 1; }));

    QElapsedTimer clock;
    clock.start();
    // The result names the pools that still had work at the deadline; here that is the one holding
    // the stuck generation.
    EXPECT_EQ(executors.shutDown(QDeadlineTimer(std::chrono::milliseconds(300))), QStringList{QStringLiteral("I/O")});
    EXPECT_LT(clock.elapsed(), 2000);
    // The gate is still shut, so the requester was resumed by the shutdown and not by its
    // generation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(service->runningCount(), 0); // its slot is free again
    service.reset();

    // Only now does the generation end, with the service already destroyed. Neither the count nor
    // the result may change after that.
    generator.state->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.finished() == 1; }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(result.has_value());
}

// Real files through the real generator.
class ThumbnailFilesTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return home.path() + QLatin1Char('/') + name; }

    QString writeImage(const QString &name, QSize size, QColor colour, const char *format)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path(name), format));
        return path(name);
    }

    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        // Names may contain folders, as in "Movies/holiday clip.mp4", and QFile does not create
        // them.
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    // Compares channel by channel, because JPEG and HEVC do not keep colours exactly. The bound is
    // exclusive: with a tolerance of 8, a red of 248 matches 255 and 247 does not.
    static bool closeTo(QColor a, QColor b, int tolerance = 8)
    {
        return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
            && std::abs(a.blue() - b.blue()) < tolerance;
    }

    // The picture as HEIC; nothing when libheif cannot encode HEVC here.
    std::optional<QString> writeHeic(const QString &name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB888);
        image.fill(colour);
        return HeicWriter::write(image, path(name)) ? std::optional(path(name)) : std::nullopt;
    }

    // Declared before the executors and so destroyed after them: the folder outlasts the pools
    // that read from it.
    TempHome home;
    Executors executors;
};

TEST_F(ThumbnailFilesTest, ImagesPdfsAndUnknownTypesEachGiveAPicture)
{
    const QString photo = writeImage(QStringLiteral("photo.jpg"), {800, 600}, Qt::red, "JPEG");
    const QString pdf = path(QStringLiteral("letter.pdf"));
    {
        // The block ends the painter and then the writer, which completes the PDF before anything
        // reads it.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Dear reader"));
    }
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    const QString unknown = writeBytes(QStringLiteral("data.kvx"), QByteArray("\x00\x01\x02\x03 binary", 12));

    ThumbnailService service(executors.io());
    struct Case
    {
        QString path;
        QSize expected; // empty: any size within the box
    };
    // Pictures keep their proportions within the box: 800 × 600 shrinks by eight to 100 × 75, and
    // an A4 page 100 high is 210 / 297 × 100 = 70.7 wide, hence 71.
    const Case cases[] = {
        {photo, {100, 75}},
        {pdf, {71, 100}}, // an A4 page, 210 × 297 mm
        {unknown, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<QImage> image = imageNow(service, c.path, QUuid::createUuid(), {100, 100});
        ASSERT_TRUE(image.has_value());
        ASSERT_FALSE(image->isNull());
        if (!c.expected.isEmpty()) {
            // One pixel either way allows for rounding of the page size and of the scaled picture.
            EXPECT_NEAR(image->width(), c.expected.width(), 1);
            EXPECT_NEAR(image->height(), c.expected.height(), 1);
        } else {
            EXPECT_LE(image->width(), 100);
            EXPECT_LE(image->height(), 100);
        }
    }
    // In a box of 40 the photo becomes 40 × 30, so (20, 15) is its centre.
    EXPECT_TRUE(closeTo(imageNow(service, photo, QUuid::createUuid(), {40, 40})->pixelColor(20, 15), Qt::red));
}

TEST_F(ThumbnailFilesTest, HeicPhotosAreDecodedThroughLibheif)
{
    const std::optional<QString> heic = writeHeic(QStringLiteral("IMG_0001.HEIC"), {640, 480}, QColor(240, 140, 30));
    if (!heic)
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    ThumbnailService service(executors.io());

    const std::optional<QImage> image = imageNow(service, *heic, QUuid::createUuid(), {100, 100});

    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(100, 75));
    // The centre of a 100 × 75 picture, compared with twice the usual tolerance.
    EXPECT_TRUE(closeTo(image->pixelColor(50, 37), QColor(240, 140, 30), 16))
        << qPrintable(image->pixelColor(50, 37).name());
}

TEST_F(ThumbnailFilesTest, UnreadableFilesGiveNoPicture)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(64, 64, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    // A PNG starts with 8 bytes of signature and 25 of header chunk. Forty bytes therefore still
    // declare a size of 64 × 64 but hold no usable pixels.
    const QString truncated = writeBytes(QStringLiteral("cut.png"), png.left(40));
    const QString brokenPdf = writeBytes(QStringLiteral("broken.pdf"), "%PDF-1.4\nnot really");

    // The three cases are a picture cut short, a PDF with nothing but its first line in order, and
    // a path where no file exists.
    for (const QString &file : {truncated, brokenPdf, path(QStringLiteral("gone.jpg"))}) {
        SCOPED_TRACE(file.toStdString());
        const ThumbnailGenerator::Result result = ThumbnailGenerator::generate(file, {100, 100});
        EXPECT_TRUE(result.isEmpty());
    }
}

// A FIFO named like a picture would keep the decoding thread waiting for a writer.
TEST_F(ThumbnailFilesTest, AFifoNamedLikeAPictureGivesNoPictureAtOnce)
{
    for (const char *name : {"pipe.png", "pipe.heic"}) {
        SCOPED_TRACE(name);
        Fifo fifo(path(QString::fromLatin1(name)));
        ASSERT_TRUE(fifo.isValid());
        // Runs on a thread of its own, so that a read that blocks shows up as a timeout here.
        auto image =
            std::async(std::launch::async, [&] { return ThumbnailGenerator::readImage(fifo.path(), QSize(100, 100)); });
        const bool prompt = image.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // Without this a blocked read would never end, and get() below would wait for it forever.
        if (!prompt)
            fifo.release();
        EXPECT_TRUE(prompt);
        EXPECT_TRUE(image.get().isNull());
    }
}

TEST_F(ThumbnailFilesTest, VideosUseAValidThumbnailFromTheUserCache)
{
    const QString movie = writeBytes(QStringLiteral("Movies/holiday clip.mp4"), "not decodable here");
    // The first entry is the access time, the second the modification time, set to half a second
    // past 1700000000. Thumbnails record whole seconds, so the fraction must not make a matching
    // entry look stale.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(movie).constData(), times, 0), 0);

    // Stores a thumbnail the way the desktop's shared cache does: the source's URI, date and size
    // go into the PNG as text entries, and the flavour selects the folder.
    const auto storeThumbnail = [&](const QString &flavour, QColor colour, const QString &mtime) {
        QImage image(256, 144, QImage::Format_RGB32);
        image.fill(colour);
        image.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(ThumbnailGenerator::thumbnailUri(movie)));
        image.setText(QStringLiteral("Thumb::MTime"), mtime);
        // The length in bytes of "not decodable here", the movie's content.
        image.setText(QStringLiteral("Thumb::Size"), QStringLiteral("18"));
        const QString file = ThumbnailGenerator::cachedThumbnailPath(movie, flavour);
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(image.save(file, "PNG"));
    };

    EXPECT_EQ(ThumbnailGenerator::thumbnailUri(movie),
              "file://" + QFile::encodeName(home.path()) + "/Movies/holiday%20clip.mp4");

    // A stale entry (older date) is passed over; the type's icon stands in.
    storeThumbnail(QStringLiteral("large"), Qt::blue, QStringLiteral("1600000000"));
    ThumbnailGenerator::Result result = ThumbnailGenerator::generate(movie, {128, 128});
    EXPECT_TRUE(result.image.isNull());
    EXPECT_EQ(result.iconType, QStringLiteral("video/mp4"));

    // The stale blue entry still lies in the other folder, so a green picture shows that the date
    // decided which one was used.
    storeThumbnail(QStringLiteral("normal"), Qt::green, QStringLiteral("1700000000"));
    result = ThumbnailGenerator::generate(movie, {128, 128});
    ASSERT_FALSE(result.image.isNull());
    // 256 × 144 halves to fit a box of 128.
    EXPECT_EQ(result.image.size(), QSize(128, 72));
    EXPECT_TRUE(closeTo(result.image.pixelColor(64, 36), Qt::green));
}

TEST_F(ThumbnailFilesTest, OtherFilesGoThroughASystemThumbnailerWithoutAShell)
{
    // The "video" holds PNG bytes, and the thumbnailer only copies its input to its output.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        image.save(&buffer, "PNG");
    }
    // The name holds a space, a semicolon and a command substitution. A shell given this path
    // unquoted would split it and run touch; passed as one argument, it is just a file name.
    const QString clip = writeBytes(QStringLiteral("My Clips/clip; $(touch pwned) one.mkv"), png);
    // %i stands for the input and %o for the output. The quotes around %o belong to the Exec
    // syntax and must not end up in the file name.
    writeBytes(QStringLiteral("data/thumbnailers/copy.thumbnailer"),
               "[Thumbnailer Entry]\nTryExec=cp\nExec=cp %i \"%o\"\nMimeType=video/x-matroska;video/webm;\n");

    const ThumbnailGenerator::Result result = ThumbnailGenerator::generate(clip, {150, 150});

    ASSERT_FALSE(result.image.isNull());
    // 300 × 200 halves to 150 × 100, so the thumbnailer's output was scaled to the box as well.
    EXPECT_EQ(result.image.size(), QSize(150, 100));
    EXPECT_TRUE(closeTo(result.image.pixelColor(75, 50), Qt::magenta));
    // touch with a relative name would write to the working directory, so both the temporary home
    // and the test's own directory are checked.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}

} // namespace
