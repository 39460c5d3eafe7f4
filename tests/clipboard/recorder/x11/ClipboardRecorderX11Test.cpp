// Copies made by other X clients (xclip, and a test owner with chosen formats) recorded over a
// real X server.
#include <gtest/gtest.h>

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/recorder/ClipboardRecorder.h"
#include "platform/core/Executors.h"
#include "platform/core/SystemClock.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/desktop/SystemClipboardLinux.h"
#include "platform/x11/ClipboardChangeCounter.h"
#include "platform/x11/SelectionReaderX11.h"
#include "platform/x11/SourceAppsX11.h"
#include "platform/x11/X11Layers.h"
#include "platform/x11/XConnection.h"
#include "support/x11/TestSelectionOwner.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// An owner's formats: a text, then `count` more of its own.
QList<QPair<QByteArray, QByteArray>> manyFormats(const QByteArray &text, int count)
{
    // The one real text comes first and the others hold a single byte, so the cost of reading such
    // a copy lies in the number of formats.
    QList<QPair<QByteArray, QByteArray>> formats{{"UTF8_STRING", text}};
    for (int i = 0; i < count; ++i)
        formats.append({"application/x-kavvo-test-" + QByteArray::number(i), "x"});
    return formats;
}

// A picture encoded in memory as JPEG, so that a test can tell whether the history turned it into
// PNG.
QByteArray jpegBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// xclip owning the clipboard with one text until it is replaced or the test ends.
class Xclip
{
public:
    explicit Xclip(const QByteArray &text)
    {
        // With -quiet xclip stays in the foreground, so this process is the owner itself and
        // killing it ends the ownership.
        m_process.start("xclip", {"-quiet", "-selection", "clipboard"});
        m_process.waitForStarted(5000);
        m_process.write(text);
        // xclip reads its input to the end before it offers the text, so without this the copy
        // would never happen.
        m_process.closeWriteChannel();
    }
    ~Xclip()
    {
        m_process.kill();
        // Waits for the end, as a QProcess must not be destroyed while its program runs.
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// Joins the real recorder, history and system clipboard over one X connection, on the system
// clock, so the waits here take real time. There is no window manager. Copies come from xclip
// processes or from `owner`, whose formats, silence and delay a test can choose.
class ClipboardRecorderX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QProcess::execute("xclip", {"-version"}) != 0)
            GTEST_SKIP() << "xclip is not installed";
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        ASSERT_TRUE(owner.connected());
        changes = ClipboardChangeCounter::create(*x11.connection());
        ASSERT_TRUE(changes);
        reader = std::make_unique<SelectionReaderX11>(*x11.connection(), clock);
        // Both lookups find nothing, so a clip's source can come only from what the copy says
        // about itself.
        apps = std::make_unique<SourceAppsX11>(
            *x11.connection(), [](const WindowAppIdentity &) { return std::optional<SourceApp>(); },
            [](const QString &) { return std::optional<QString>(); });
        history = std::make_unique<ClipboardHistory>(dir.path() + "/Clipboard", board, executors, clock);
        // The recorder is made last, as it takes references to the others, and is not started:
        // each test decides what is on the clipboard before that.
        recorder =
            std::make_unique<ClipboardRecorder>(*history, *changes, *reader, *apps, clock,
                                                executors.serialQueue(QStringLiteral("clipboard text recognition")));
    }

    // Waits for the owner change to reach us, then for the recorder to record within `within`.
    bool recordedAfterChange(quint64 before, int within = 1000)
    {
        // `before` must be read ahead of the copy, or the change is already in it and this wait
        // runs out. The limit `within` starts once the change has arrived, so a slow start of
        // xclip does not count against the recorder.
        if (!QTest::qWaitFor([&] { return changes->changeCount() != before; }, 5000))
            return false;
        const qsizetype count = recordings;
        return QTest::qWaitFor([&] { return recordings > count; }, within);
    }

    // Gives the recorder time for two checks and the reading of whatever they found.
    void settle() { QTest::qWait(1200); }

    // Destroyed from the bottom up: the recorder goes before the history, reader and counter it
    // refers to, and the executors go last.
    Executors executors;
    QTemporaryDir dir;
    X11Layers x11;
    SystemClock clock;
    SystemClipboardLinux board;
    TestSelectionOwner owner;
    std::unique_ptr<SelectionWatcher> changes;
    std::unique_ptr<SelectionReaderX11> reader;
    std::unique_ptr<SourceAppsX11> apps;
    std::unique_ptr<ClipboardHistory> history;
    std::unique_ptr<ClipboardRecorder> recorder;
    // Counts only in tests that connect it to ClipboardRecorder::recorded; recordedAfterChange()
    // needs that connection.
    int recordings = 0;
};

} // namespace

TEST_F(ClipboardRecorderX11Test, ATextCopiedElsewhereIsRecordedWithinASecondButNotWhatWasThereAtStart)
{
    QObject::connect(recorder.get(), &ClipboardRecorder::recorded, [this] { ++recordings; });
    Xclip before("there before");
    // The first text must have been counted as a change before start(), or it would look like a
    // new copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes->changeCount() > 0; }, 5000));
    recorder->start();
    settle();
    EXPECT_TRUE(history->clips().isEmpty());

    const quint64 count = changes->changeCount();
    Xclip copy("copied in xclip");
    ASSERT_TRUE(recordedAfterChange(count));
    ASSERT_EQ(history->clips().size(), 1);
    EXPECT_EQ(history->clips()[0].text, "copied in xclip");
    EXPECT_EQ(history->clips()[0].sourceBundleID, std::nullopt) << "no window manager, no source";
}

TEST_F(ClipboardRecorderX11Test, PrivateCopiesAreNeitherRecordedNorLookedAtAgain)
{
    recorder->start();
    for (const QByteArray &mark :
         {QByteArray("x-kde-passwordManagerHint"), QByteArray("org.nspasteboard.ConcealedType")}) {
        // The owner counts requests over its whole life, so each mark is judged by the difference.
        const int before = owner.requests();
        owner.own({{"UTF8_STRING", "hunter2"}, {mark, "secret"}});
        // Long enough for a second check. Reading the text, or asking again for the formats of the
        // same copy, would raise the difference above 1.
        settle();
        EXPECT_TRUE(history->clips().isEmpty()) << mark.constData();
        EXPECT_EQ(owner.requests() - before, 1) << mark.constData() << ": only the formats were asked for";
    }
}

TEST_F(ClipboardRecorderX11Test, EachCopyBecomesOneClip)
{
    QObject::connect(recorder.get(), &ClipboardRecorder::recorded, [this] { ++recordings; });
    recorder->start();

    quint64 count = changes->changeCount();
    // One copy offers both a text and a file list. The list wins, and its URL becomes a plain path
    // without the scheme and the line end.
    owner.own({{"UTF8_STRING", "/tmp/report.pdf"}, {"text/uri-list", "file:///tmp/report.pdf\r\n"}});
    ASSERT_TRUE(recordedAfterChange(count, 2000));
    EXPECT_EQ(history->clips()[0].kind, ClipKind::file);
    EXPECT_EQ(history->clips()[0].filePaths, QStringList{"/tmp/report.pdf"});

    count = changes->changeCount();
    owner.own({{"image/jpeg", jpegBytes()}});
    ASSERT_TRUE(recordedAfterChange(count, 2000));
    const Clip image = history->clips()[0];
    EXPECT_EQ(image.kind, ClipKind::image);
    // result() waits until the picture has been written, so the file can be loaded below; a value
    // in it would mean an error.
    EXPECT_FALSE(history->imageWrite(image.id).result()) << "the picture's file is written";
    // The format is named, so the file has to decode as PNG. A missing URL gives an empty path and
    // an image of the wrong size.
    const QImage stored(history->imageURL(image).value_or(QUrl()).toLocalFile(), "PNG");
    EXPECT_EQ(stored.size(), QSize(64, 48)) << "stored as PNG";

    count = changes->changeCount();
    // This copy names its source in a format of its own and carries no mark of privacy, so it is
    // recorded with that source.
    owner.own({{"UTF8_STRING", "from a password manager"}, {"org.nspasteboard.source", "org.keepassxc.KeePassXC"}});
    ASSERT_TRUE(recordedAfterChange(count, 2000));
    EXPECT_EQ(history->clips()[0].sourceBundleID, "org.keepassxc.KeePassXC");
    // Three copies, three clips: offering several formats must not make several clips.
    EXPECT_EQ(history->clips().size(), 3);
}

TEST_F(ClipboardRecorderX11Test, AnOwnerThatNeverAnswersLeavesTheGuiRunningAndTheNextCopyIsRecorded)
{
    QObject::connect(recorder.get(), &ClipboardRecorder::recorded, [this] { ++recordings; });
    recorder->start();
    owner.setSilent(true);
    owner.own({{"UTF8_STRING", "never sent"}});

    int ticks = 0;
    QTimer ticker;
    // Ticks come only while the event loop turns, so their number shows whether reading the
    // clipboard held up this thread.
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QEventLoop loop;
    QTimer::singleShot(2500, &loop, &QEventLoop::quit);
    loop.exec(); // the poll, the request and its 2 s time-out
    EXPECT_GT(ticks, 200) << "the GUI thread kept running";
    // Without this the test could pass because the recorder never asked the owner at all.
    EXPECT_GE(owner.requests(), 1);
    EXPECT_TRUE(history->clips().isEmpty());

    owner.setSilent(false);
    // Read before the next copy is made, so that its change is the one waited for.
    const quint64 count = changes->changeCount();
    Xclip next("after the hung one");
    ASSERT_TRUE(recordedAfterChange(count, 1500));
    EXPECT_EQ(history->clips()[0].text, "after the hung one");
}

TEST_F(ClipboardRecorderX11Test, KavvosOwnCopiesCarryTheMarkerFirstAndAreNotRecordedAgain)
{
    QObject::connect(recorder.get(), &ClipboardRecorder::recorded, [this] { ++recordings; });
    recorder->start();
    quint64 count = changes->changeCount();
    Xclip first("first");
    ASSERT_TRUE(recordedAfterChange(count));
    count = changes->changeCount();
    Xclip second("second");
    ASSERT_TRUE(recordedAfterChange(count));
    ASSERT_EQ(history->clips().size(), 2);

    // A copy and not a reference, because history->copy() reorders the list.
    const Clip older = history->clips()[1];
    history->copy(older);
    EXPECT_EQ(history->clips()[0].id, older.id) << "copy-back moves the clip to the front";

    // What another client sees: the marker before any format of the content.
    QProcess targets;
    targets.start("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"});
    // This process now owns the clipboard and has to answer xclip, so the wait must run the event
    // loop. QProcess::waitForFinished() would block it, and xclip would wait for an answer that
    // cannot come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return targets.state() == QProcess::NotRunning; }, 5000));
    // xclip prints one format to a line, in the order offered, so the first entry shows what comes
    // first.
    const QStringList offered = QString::fromUtf8(targets.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(offered.value(0), "app.kavvo.own") << offered.join(' ').toStdString();
    EXPECT_TRUE(offered.contains("UTF8_STRING")) << offered.join(' ').toStdString();

    // Gives the recorder time to notice the change the copy-back made, so that the count of 2
    // means something.
    settle();
    EXPECT_EQ(recordings, 2) << "the copy-back is not recorded";
    EXPECT_EQ(history->clips().size(), 2);
}

TEST_F(ClipboardRecorderX11Test, AnOwnerOfAHundredThousandFormatsIsRecordedInTimeAndSoIsTheNextCopy)
{
    QObject::connect(recorder.get(), &ClipboardRecorder::recorded, [this] { ++recordings; });
    recorder->start();
    quint64 count = changes->changeCount();
    owner.own(manyFormats("one of many", 100'000));
    // A longer limit than for a plain copy, as the formats have to be gone through.
    ASSERT_TRUE(recordedAfterChange(count, 2500));
    EXPECT_EQ(history->clips()[0].text, "one of many");

    // The next copy shows that the long list left no reading behind to hold up the recorder.
    count = changes->changeCount();
    Xclip next("after the many");
    ASSERT_TRUE(recordedAfterChange(count, 1500));
    EXPECT_EQ(history->clips()[0].text, "after the many");
}

TEST_F(ClipboardRecorderX11Test, AHandOverIsAnsweredAtOnceWhileASlowOwnerIsRead)
{
    recorder->start();
    QTemporaryDir runtime;
    const QString socketPath = runtime.path() + "/kavvo/instance.sock";
    InstanceChannel channel(socketPath);
    // Replies at once, so the time measured below is the time until the hand-over is looked at.
    ASSERT_TRUE(channel.listen([](const InstanceChannel::Request &) { return InstanceChannel::Reply{}; }));
    // Slow to answer each request, and with many formats to name.
    owner.setDelay(1500ms);
    owner.own(manyFormats("slow", 50'000));
    // The reading must be under way before the first hand-over, or the quick answers would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.requests() > 0; }, 5000)) << "the recorder reads the copy";

    // Hand-overs one after another for as long as the copy is read.
    std::atomic<bool> done = false;
    // Both numbers are written by the client thread alone and read after join(), so they need no
    // lock; `done` is read while it runs and is atomic.
    qint64 slowest = 0;
    int answered = 0;
    // On a thread of its own, because sendToRunning() waits for a reply that this process has to
    // give.
    std::thread client([&] {
        QElapsedTimer reading;
        reading.start();
        // Sends for 3 s, twice the owner's delay, with a pause of 50 ms between, which allows at
        // most about 60 hand-overs.
        while (reading.elapsed() < 3000) {
            QElapsedTimer elapsed;
            elapsed.start();
            const auto reply = InstanceChannel::sendToRunning(socketPath, {"reopen", {}}, 10s);
            slowest = std::max(slowest, elapsed.elapsed());
            answered += reply && reply->ok ? 1 : 0;
            std::this_thread::sleep_for(50ms);
        }
        done = true;
    });
    // The event loop runs during this wait. Calling join() straight away would stop it while the
    // client still needs answers. The client ends after its 3 s and at most one more call of up to
    // 10 s, well within the limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    client.join();
    EXPECT_GE(answered, 10);
    // 500 ms is a third of the owner's delay for one answer, so a hand-over held up for a whole
    // answer would exceed it.
    EXPECT_LT(slowest, 500) << "a hand-over waited behind the clipboard's owner";
}
