#include <gtest/gtest.h>

#include "clipboard/views/ClipImageCache.h"
#include "platform/core/Executors.h"
#include "support/EventLoopTurns.h"
#include "support/TempHome.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

TEST(ClipImageCacheTest, DecodesOnceOffTheThreadFitsTheBoxAndRetriesAFailure)
{
    TempHome home;
    const QString path = home.path() + "/picture.png";
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));

    Executors executors;
    ClipImageCache cache(executors.io());
    QSignalSpy ready(&cache, &ClipImageCache::imageReady);
    // Two requests while it decodes share one decode (a decode may also end before the second).
    cache.image(path, QSize(100, 100));
    cache.image(path, QSize(100, 100));
    std::optional<QImage> fitted;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (fitted = cache.image(path, QSize(100, 100))).has_value(); }, 5000));
    EXPECT_EQ(fitted->size(), QSize(100, 50));
    EXPECT_EQ(ready.count(), 1);

    // A missing file gives nothing, and no failure is kept: once the file is there, the next
    // request reads it.
    const QString missing = home.path() + "/missing.png";
    EXPECT_FALSE(cache.image(missing, QSize(100, 100)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache.pendingCount() == 0; }, 5000));
    EXPECT_EQ(ready.count(), 1);
    ASSERT_TRUE(picture.save(missing));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.image(missing, QSize(100, 100)).has_value(); }, 5000));
    EXPECT_EQ(ready.count(), 2);
}

TEST(ClipImageCacheTest, ACacheLeftWithDecodesUnderWayGoesQuietly)
{
    TempHome home;
    QImage picture(3000, 3000, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(picture.save(home.path() + QStringLiteral("/big-%1.png").arg(i)));
    Executors executors;
    auto cache = std::make_unique<ClipImageCache>(executors.io());
    for (int i = 0; i < 6; ++i)
        cache->image(home.path() + QStringLiteral("/big-%1.png").arg(i), QSize(64, 64));
    cache.reset();
    // The decodes end on the pool and come back to a cache that is gone.
    ASSERT_TRUE(executors.io().waitForDone(10'000));
    EXPECT_TRUE(runDueTurns());
}
