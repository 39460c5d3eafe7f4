/*
 * Checks that thumbnails are generated off the GUI thread and that one finished after its item was
 * removed is thrown away. A semaphore holds the generator back, so the removal surely happens
 * while both requests are pending.
 */
#include "ShelfViewFixture.h"

#include "platform/core/Executors.h"
#include "preview/ThumbnailService.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace {

// Waits for the event loop to bring the condition about; false when it never does.
template <typename Condition>
bool eventually(Condition condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks once more, so a condition met just as the ten seconds ran out still counts.
    return condition();
}

} // namespace

TEST_F(ShelfViewFixture, ThumbnailsAreMadeOffTheGuiThreadAndALateOneForAnItemGoneIsDropped)
{
    QSemaphore gate;
    std::atomic<bool> onGuiThread = false;
    QThread *const gui = QThread::currentThread();
    Executors executors;
    ThumbnailService service(executors.io(), [&](const QString &, const QSize &box) {
        // Keeps a true value once set, so a later call on another thread cannot hide it.
        onGuiThread = onGuiThread || QThread::currentThread() == gui;
        gate.acquire();
        QImage image(box, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return ThumbnailGenerator::Result{image, {}};
    });
    thumbnails = &service;
    makeView(ShelfKind::regular());
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("a.png"))), ShelfItem::file(makeFile(QStringLiteral("b.png"))),
                ShelfItem::text(QStringLiteral("no picture"))});
    ASSERT_TRUE(eventually([&] { return grid().pendingThumbnails() == 2; }));

    shelf->remove(item(1));
    gate.release(2);
    ASSERT_TRUE(eventually([&] { return grid().pendingThumbnails() == 0; }));
    EXPECT_FALSE(onGuiThread);
    EXPECT_EQ(grid().thumbnailCount(), 1);
    EXPECT_EQ(grid().droppedThumbnails(), 1);
    // The view goes before the local service and executors it uses are destroyed.
    view.reset();
    thumbnails = nullptr;
}
