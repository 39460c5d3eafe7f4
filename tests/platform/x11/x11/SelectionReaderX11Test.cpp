// Another client's clipboard read over our own connection, never waiting on the GUI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include "platform/core/SystemClock.h"
#include "platform/x11/SelectionReaderX11.h"
#include "platform/x11/X11Layers.h"
#include "support/x11/TestSelectionOwner.h"

using namespace std::chrono_literals;

namespace {

// Runs the event loop (without pauses, so timers fire on time) until the future finishes.
template<typename T>
std::optional<T> await(QFuture<std::optional<T>> future, int ms = 5000)
{
    // The watcher is connected before it is given the future, so the finish can't slip by
    // unnoticed. The timer quits the same loop, which bounds the wait at ms.
    QEventLoop loop;
    QFutureWatcher<std::optional<T>> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    // A future that is already finished needs no loop.
    if (!future.isFinished())
        loop.exec();
    // result() would block this thread on an unfinished future, so running out of time gives
    // nullopt. That looks the same as a request that ended with nothing, which is why some tests
    // also measure the time.
    return future.isFinished() ? future.result() : std::nullopt;
}

// The fixed seed gives the same content on each run, and its lack of pattern makes a lost,
// repeated or swapped slice show up in the comparison.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

class SelectionReaderX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        ASSERT_TRUE(owner.connected());
        // Built here and not as a plain member, because it needs a connection that has been
        // checked first.
        reader = std::make_unique<SelectionReaderX11>(*x11.connection(), clock);
    }

    // Members are destroyed in reverse order: the reader goes first, while the owner, the clock
    // and the connection it was given still exist.
    X11Layers x11;
    SystemClock clock;
    TestSelectionOwner owner;
    std::unique_ptr<SelectionReaderX11> reader;
};

} // namespace

TEST_F(SelectionReaderX11Test, ReadsTheFormatsThenTheDataOfOne)
{
    owner.own({{"UTF8_STRING", "hello"}, {"x-kde-passwordManagerHint", "secret"}, {"image/png", "PNG"}});
    EXPECT_EQ(await(reader->formats(2s)),
              (QStringList{"TARGETS", "UTF8_STRING", "x-kde-passwordManagerHint", "image/png"}));
    EXPECT_EQ(await(reader->data("UTF8_STRING", 2s)), QByteArray("hello"));
    EXPECT_EQ(await(reader->data("text/html", 2s)), std::nullopt) << "a format not offered is refused";
    // One request to the owner for each of the three calls: the refused text/html was put to the
    // owner too, and reading data didn't fetch the formats again.
    EXPECT_EQ(owner.requests(), 3);
}

TEST_F(SelectionReaderX11Test, LargeDataArrivesWholeInSlicesAndChunks)
{
    // Above the owner's chunk size: sent in chunks; and a property of several slices.
    for (const qsizetype size : {qsizetype(3 * TestSelectionOwner::chunkBytes + 17), qsizetype(20 << 20)}) {
        // The second size, 20 << 20, is 20971520 bytes.
        const QByteArray bytes = randomBytes(size);
        owner.own({{"image/png", bytes}});
        const std::optional<QByteArray> read = await(reader->data("image/png", 2s), 20000);
        ASSERT_TRUE(read) << size;
        EXPECT_EQ(read->size(), size);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of
        // bytes.
        EXPECT_TRUE(*read == bytes) << size;
    }
}

TEST_F(SelectionReaderX11Test, AnOwnerThatNeverAnswersTimesOutWhileTheGuiRuns)
{
    owner.own({{"UTF8_STRING", "hung"}});
    owner.setSilent(true);
    // The ticker lives on the GUI thread, so its count measures how freely the event loop turned
    // during the wait.
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QElapsedTimer elapsed;
    elapsed.start();
    QFuture<std::optional<QStringList>> formats = reader->formats(300ms);
    // Asked for before the first has been answered, so it has to wait behind it.
    QFuture<std::optional<QByteArray>> queued = reader->data("UTF8_STRING", 300ms);
    EXPECT_EQ(await(formats), std::nullopt);
    // Ten milliseconds of slack below the 300 ms time-out allow for timer rounding.
    EXPECT_GE(elapsed.elapsed(), 290);
    // A GUI thread held while waiting would see one tick at most.
    EXPECT_GT(ticks, 30) << "the GUI thread kept running while waiting";
    EXPECT_EQ(await(queued), std::nullopt) << "a request waiting behind it has its own time";

    owner.setSilent(false);
    EXPECT_EQ(await(reader->data("UTF8_STRING", 2s)), QByteArray("hung")) << "the next request is answered";
}

TEST_F(SelectionReaderX11Test, NoOwnerAnswersNothingAtOnce)
{
    // This owner loses the selection to the one in the block below. When that one's connection
    // closes, the server leaves the selection without an owner; it doesn't go back to this one.
    owner.own({{"UTF8_STRING", "gone"}});
    {
        TestSelectionOwner other; // takes the selection, then ends with its connection
        other.own({{"UTF8_STRING", "brief"}});
    }
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(await(reader->formats(2s)), std::nullopt);
    // Well below the 2 s time-out, so the empty answer came from the missing owner and not from
    // waiting it out.
    EXPECT_LT(elapsed.elapsed(), 1000);
}

TEST_F(SelectionReaderX11Test, RequestsWaitingWhenTheReaderGoesEndWithNothing)
{
    owner.setSilent(true);
    owner.own({{"UTF8_STRING", "x"}});
    QFuture<std::optional<QStringList>> waiting = reader->formats(2s);
    QFuture<std::optional<QByteArray>> queued = reader->data("UTF8_STRING", 2s);
    // Destroyed with one request in flight and one queued. No event loop runs after this, so both
    // futures must be finished by the time the destructor returns.
    reader.reset();
    // Checked before result(), which would otherwise block for good on a future that nobody
    // finishes.
    ASSERT_TRUE(waiting.isFinished() && queued.isFinished());
    EXPECT_EQ(waiting.result(), std::nullopt);
    EXPECT_EQ(queued.result(), std::nullopt);
}

TEST_F(SelectionReaderX11Test, AnOwnerOfAHundredThousandFormatsIsReadUpToTheCapWithinTheTimeOut)
{
    QList<QPair<QByteArray, QByteArray>> formats{{"UTF8_STRING", "many"}};
    for (int i = 0; i < 100'000; ++i)
        formats.append({"application/x-kavvo-test-" + QByteArray::number(i), "x"});
    owner.own(formats);
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QElapsedTimer elapsed;
    elapsed.start();
    // The outer limit of 60 s is far above the reader's own 2 s, so the time measured is the
    // reader's and not that of await.
    const std::optional<QStringList> read = await(reader->formats(2s), 60000);
    const qint64 took = elapsed.elapsed();
    ASSERT_TRUE(read);
    EXPECT_LT(took, 2000);
    // At least a tenth of the ideal one tick per millisecond: a read of 500 ms needs more than 50
    // ticks.
    EXPECT_GT(ticks, took / 10) << "the GUI thread kept running over " << took << " ms";
    // The first ones, in the owner's order.
    ASSERT_EQ(read->size(), SelectionReaderX11::maxFormats);
    EXPECT_EQ(read->mid(0, 3), (QStringList{"TARGETS", "UTF8_STRING", "application/x-kavvo-test-0"}));
    // TARGETS is at index 0 and UTF8_STRING at 1, so test format i is at i + 2. The last index,
    // maxFormats - 1, therefore holds number maxFormats - 3.
    EXPECT_EQ(read->back(), QStringLiteral("application/x-kavvo-test-%1").arg(SelectionReaderX11::maxFormats - 3));

    EXPECT_EQ(await(reader->data("UTF8_STRING", 2s)), QByteArray("many")) << "the next request is answered";
    owner.own({{"UTF8_STRING", "next"}, {"text/plain", "next"}});
    // A short list after the capped one must come back exact, with nothing left over from the long
    // read.
    EXPECT_EQ(await(reader->formats(2s)), (QStringList{"TARGETS", "UTF8_STRING", "text/plain"}));
}
