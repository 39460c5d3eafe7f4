// The clipboard recorder against other X clients (xclip): how long a copy takes to reach the
// history (goal: within 1 s), the longest stretch the GUI thread is held while a 20 MB picture
// is copied and recorded (goal: 50 ms at most, for a PNG and for a JPEG converted to PNG), and
// the event loop's wake-ups per second while recording is on and nothing is copied (goal: 2 at
// most). Needs an X server: without one it runs itself again under xvfb-run.
#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/recorder/ClipboardRecorder.h"
#include "platform/core/Executors.h"
#include "platform/core/SystemClock.h"
#include "platform/desktop/SystemClipboard.h"
#include "platform/x11/ClipboardChangeCounter.h"
#include "platform/x11/SelectionReaderX11.h"
#include "platform/x11/SourceAppsX11.h"
#include "platform/x11/X11Layers.h"
#include "support/BenchExecutors.h"
#include "support/BenchFigures.h"
#include "support/NullClipboard.h"
#include "support/StallMeter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The recorder's own copy-backs are not measured; the history only needs somewhere to put them.
// xclip owning the clipboard with the file's content as `type`, stopped when this goes.
class Xclip
{
public:
    Xclip(const QString &file, const QString &type)
    {
        m_process.start("xclip", {"-quiet", "-selection", "clipboard", "-t", type, "-i", file});
        m_process.waitForStarted(5000);
    }
    ~Xclip()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// A picture of noise, which compresses badly, encoded until the file is about `bytes` long.
QString noisePicture(const QString &folder, const char *format, qint64 bytes)
{
    int side = 2600;
    const QString path = folder + "/noise." + QString::fromLatin1(format).toLower();
    for (int attempt = 0; attempt < 4; ++attempt) {
        QImage image(side, side, QImage::Format_RGB32);
        QRandomGenerator generator(7);
        for (int y = 0; y < image.height(); ++y)
            generator.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), image.width());
        image.save(path, format, 100);
        const qint64 size = QFileInfo(path).size();
        if (size >= bytes * 9 / 10)
            break;
        side = int(side * std::sqrt(double(bytes) / double(size)) + 1);
    }
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || qEnvironmentVariableIsEmpty("DISPLAY")) {
        QStringList arguments{"-a", "-s", "-screen 0 1920x1080x24", QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        qputenv("QT_QPA_PLATFORM", "xcb");
        return QProcess::execute("xvfb-run", arguments);
    }
    QApplication app(argc, argv);
    X11Layers x11;
    if (!x11.hasX11()) {
        std::fprintf(stderr, "No X server\n");
        return 1;
    }
    Executors executors;
    QTemporaryDir dir;
    SystemClock clock;
    NullClipboard board;
    std::unique_ptr<SelectionWatcher> changes = ClipboardChangeCounter::create(*x11.connection());
    SelectionReaderX11 reader(*x11.connection(), clock);
    SourceAppsX11 apps(
        *x11.connection(), [](const WindowAppIdentity &) { return std::optional<SourceApp>(); },
        [](const QString &) { return std::optional<QString>(); });
    ClipboardHistory history(dir.path() + "/Clipboard", board, executors, clock);
    ClipboardRecorder recorder(history, *changes, reader, apps, clock,
                               executors.serialQueue(QStringLiteral("clipboard text recognition")));
    int recorded = 0;
    QObject::connect(&recorder, &ClipboardRecorder::recorded, [&recorded] { ++recorded; });
    recorder.start();

    // A copy made by another client, from xclip's start to the clip in the history.
    std::vector<double> latencies;
    for (int i = 0; i < 10; ++i) {
        const QString file = dir.filePath(QStringLiteral("text%1.txt").arg(i));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray("copied text number ") + QByteArray::number(i));
        out.close();
        const int before = recorded;
        QElapsedTimer timer;
        timer.start();
        Xclip owner(file, "UTF8_STRING");
        if (!QTest::qWaitFor([&] { return recorded > before; }, 5000)) {
            std::fprintf(stderr, "A text copy was never recorded\n");
            return 1;
        }
        latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Copies come at different moments of the poll's period.
        QTest::qWait(137 * (i % 4));
    }
    std::printf("copy to history: median %.0f ms, worst %.0f ms (goal: at most 1000 ms)\n",
                BenchFigures::percentile(latencies, 0.5), *std::max_element(latencies.begin(), latencies.end()));

    // A 20 MB picture, offered as PNG and as JPEG (converted to PNG).
    for (const char *format : {"PNG", "JPEG"}) {
        const QString file = noisePicture(dir.path(), format, 20'000'000);
        const int before = recorded;
        StallMeter stalls;
        stalls.start();
        QElapsedTimer timer;
        timer.start();
        Xclip owner(file, QStringLiteral("image/") + QString::fromLatin1(format).toLower());
        if (!QTest::qWaitFor([&] { return recorded > before; }, 20'000)) {
            std::fprintf(stderr, "The %s picture was never recorded\n", format);
            return 1;
        }
        const double longest = stalls.stopMs();
        std::printf("%s of %.1f MB: recorded after %.0f ms; longest GUI-thread stretch %.1f ms (goal: at most 50 ms)\n",
                    format, double(QFileInfo(file).size()) / 1e6, double(timer.nsecsElapsed()) / 1e6, longest);
        if (longest > StallMeter::sampleAfterMs)
            std::printf("%s\n", qPrintable(stalls.causes()));
    }

    // Idle, nothing copied: recording off (what the rest of the process costs), then on.
    int wakeUps = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&wakeUps] { ++wakeUps; });
    const auto idleRate = [&wakeUps] {
        QTest::qWait(1000);
        wakeUps = 0;
        constexpr int seconds = 20;
        QEventLoop idle;
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        return double(wakeUps - 1) / seconds; // less the wake-up that ends the wait
    };
    recorder.stop();
    const double off = idleRate();
    recorder.start();
    const double on = idleRate();
    std::printf("idle: %.2f wake-ups per second with recording on (goal: at most 2), %.2f with it off\n", on, off);
    return 0;
}
