// The clipboard panel with a full history: 5,000 clips, 500 of them pictures. Prints the time
// from toggle() (what Meta+Alt+V runs) to the panel's first painted frame over repeated
// show-and-hide rounds (goal: 95th percentile 50 ms at most), and the process's resident memory
// with the history loaded and the panel shown once. Runs offscreen unless QT_QPA_PLATFORM says
// otherwise.
//
// Options: --rounds N (toggle rounds, 40 by default).
#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/panel/ClipboardPanel.h"
#include "platform/core/Executors.h"
#include "platform/core/SystemClock.h"
#include "platform/desktop/SystemClipboard.h"

#include "support/BenchFigures.h"
#include "support/BenchHome.h"
#include "support/NullClipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kClips = 5000;
constexpr int kPictures = 500;

void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A small screenshot-like picture of noise, different for every `seed`.
QByteArray picture(int seed)
{
    QImage image(160, 100, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString text(int i)
{
    return QStringLiteral("Clip %1: a line copied from an editor, with a few more words to make it typical").arg(i);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home);
    QApplication application(argc, argv);
    SystemClock clock;
    NullClipboard board;
    Executors executors;
    // The memory is measured in a process of its own that only loads the history and shows the
    // panel once, without the pictures and the writing that this one holds.
    if (argc == 3 && qstrcmp(argv[1], "--resident") == 0) {
        ClipboardController controller(QString::fromLocal8Bit(argv[2]), board, executors, clock, {});
        controller.show();
        controller.panel()->repaint();
        wait(1000);
        std::printf("%.1f %lld\n", BenchFigures::residentMB(),
                    static_cast<long long>(controller.history().clips().size()));
        return 0;
    }
    const int rounds = BenchFigures::option(argc, argv, "--rounds", 40);
    const QString folder = home.path() + QStringLiteral("/Clipboard");

    QList<QByteArray> pictures;
    for (int p = 0; p < kPictures; ++p)
        pictures.append(picture(p));
    {
        ClipboardHistory history(folder, board, executors, clock);
        history.setLimit(kClips);
        for (int i = 0; i < kClips; ++i) {
            if (i % (kClips / kPictures) == 0)
                history.record({ClipCandidate::fromImage(pictures.at(i / (kClips / kPictures)))});
            else
                history.record({ClipCandidate::fromText(text(i))});
        }
        history.flush();
    }

    ClipboardController controller(folder, board, executors, clock, {});
    // The saved history is read in the background: the rounds start once it is in.
    if (controller.history().isLoading()) {
        QEventLoop loading;
        QObject::connect(&controller.history(), &ClipboardHistory::loaded, &loading, &QEventLoop::quit);
        loading.exec();
    }
    if (controller.history().clips().size() != kClips) {
        std::fprintf(stderr, "the history holds %lld clips\n",
                     static_cast<long long>(controller.history().clips().size()));
        return 1;
    }
    std::vector<double> toggles;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        controller.toggle();
        controller.panel()->repaint();
        toggles.push_back(BenchFigures::millisecondsOf(timer));
        if (!controller.isVisible()) {
            std::fprintf(stderr, "toggle did not show the panel\n");
            return 1;
        }
        // The rest of the round (the fades, the hide) is not timed.
        wait(int(ClipboardPanel::fadeInDuration.count()) + 30);
        controller.toggle();
        wait(int(ClipboardPanel::fadeOutDuration.count()) + 30);
    }
    QProcess measure;
    measure.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--resident"), folder});
    measure.waitForFinished(120000);
    const QList<QByteArray> figures = measure.readAllStandardOutput().trimmed().split(' ');
    const double loaded = figures.value(0).toDouble();

    std::printf("%d clips, %d of them pictures\n", kClips, kPictures);
    std::printf("toggle to the panel painted: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms "
                "(goal: 95th percentile 50 ms at most: %s)\n",
                BenchFigures::percentile(toggles, 0.5), BenchFigures::percentile(toggles, 0.95),
                *std::max_element(toggles.begin(), toggles.end()),
                qPrintable(BenchFigures::verdict(BenchFigures::percentile(toggles, 0.95) <= 50)));
    std::printf("resident memory: %.1f MB with the history (%s clips) loaded and the panel shown once\n", loaded,
                figures.value(1).constData());

    return 0;
}
