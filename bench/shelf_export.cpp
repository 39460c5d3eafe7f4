// Estimating and exporting 50 photos of 4000 x 3000 with the Email preset, beside ImageMagick's
// convert resizing the same files to the same size, one process per core. The export counters:
// gui_max_busy_ms, the most CPU time the GUI thread spent between two turns of its event loop
// (its own work), and gui_max_gap_ms, the longest wall time between two turns (which also
// counts the time the system gave the thread's core to others).
#include <benchmark/benchmark.h>

#include "shelf/export/ShelfExportBackend.h"
#include "shelf/export/ShelfExportService.h"
#include "shelf/model/ShelfStore.h"
#include "support/BenchExecutors.h"
#include "support/BenchPhotos.h"
#include "support/StallMeter.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPhotos = 50;
QTemporaryDir *photoDir = nullptr;
QStringList photoPaths;

void writePhotos()
{
    photoDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kavvo-bench-export-XXXXXX"));
    photoPaths = BenchPhotos::write(photoDir->path(), kPhotos);
}

void BM_ShelfEstimateAndExportEmail(benchmark::State &state)
{
    ShelfExportBackend backend{benchExecutors().io()};
    ShelfStore shelf(QUuid::createUuid(), QStringLiteral("Bench"), ShelfColor::graphite, ShelfKind::regular(), false,
                     std::nullopt);
    shelf.setServices(&backend);
    QList<ShelfItem> items;
    for (const QString &path : std::as_const(photoPaths))
        items.append(ShelfItem::file(path));

    const auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    };
    qint64 maxGap = 0;
    double maxBusy = 0;
    double lastCpu = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        maxGap = std::max(maxGap, sinceTick.restart());
        const double cpu = threadCpuMs();
        maxBusy = std::max(maxBusy, cpu - lastCpu);
        lastCpu = cpu;
    });
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shelf.clear();
        BenchPhotos::touch(photoPaths, ++round);
        state.ResumeTiming();
        sinceTick.start();
        lastCpu = threadCpuMs();
        tick.start();
        shelf.add(items);
        while (!shelf.estimatesSettled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoro::waitFor(shelf.exportItems());
        tick.stop();
        if (shelf.phase() != ShelfStore::Phase::ready() || shelf.results().size() != kPhotos)
            state.SkipWithError("export failed");
    }
    state.counters["gui_max_busy_ms"] = maxBusy;
    state.counters["gui_max_gap_ms"] = double(maxGap);
    state.counters["output_mb"] = double(shelf.totalOutputBytes()) / 1e6;
}
BENCHMARK(BM_ShelfEstimateAndExportEmail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A change of preset over 50 photos whose estimates had settled: the estimates are made again
// under the new preset (the photos are touched first, so that nothing comes from the cache).
// gui_max_ms is the longest stretch the GUI thread stayed away from its events, as a 1 ms timer
// sees it (goal: at most 16 ms), from the change until the new estimates have settled and the
// old encodings have been let go.
void BM_ShelfPresetChange(benchmark::State &state)
{
    ShelfExportBackend backend{benchExecutors().io()};
    ShelfStore shelf(QUuid::createUuid(), QStringLiteral("Bench"), ShelfColor::graphite, ShelfKind::regular(), false,
                     std::nullopt);
    shelf.setServices(&backend);
    QList<ShelfItem> items;
    for (const QString &path : std::as_const(photoPaths))
        items.append(ShelfItem::file(path));
    const auto settle = [&] {
        while (!shelf.estimatesSettled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    shelf.add(items);
    settle();

    const QList<ExportPreset> presets = {ExportPreset::web(), ExportPreset::small(), ExportPreset::email()};
    double longest = 0;
    QString causes;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchPhotos::touch(photoPaths, 1000 + round);
        state.ResumeTiming();
        StallMeter stalls;
        stalls.start();
        shelf.setPreset(presets.at(round++ % presets.size()));
        settle();
        // The work the change left behind (encodings let go) is counted too. (Waiting on the
        // pool itself would not do: an idle pool's wait joins its threads on this thread.)
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double stretch = stalls.stopMs();
        if (stretch >= longest) {
            longest = stretch;
            causes = stretch > StallMeter::sampleAfterMs ? stalls.causes(1) : QString();
        }
        if (shelf.totalOutputBytes() <= 0)
            state.SkipWithError("no estimates");
    }
    state.counters["gui_max_ms"] = longest;
    if (!causes.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(causes));
}
BENCHMARK(BM_ShelfPresetChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// ImageMagick's convert, one process per core, to the same size and quality.
void BM_ConvertParallel(benchmark::State &state)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16")).isEmpty()
        ? QStandardPaths::findExecutable(QStringLiteral("convert"))
        : QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (convert.isEmpty()) {
        state.SkipWithError("convert is not installed (scripts/bench installs imagemagick)");
        return;
    }
    QTemporaryDir out;
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    for (auto _ : state) {
        QtConcurrent::blockingMap(&pool, photoPaths, [&](const QString &path) {
            QProcess::execute(convert,
                              {path, QStringLiteral("-resize"), QStringLiteral("2048x2048"), QStringLiteral("-quality"),
                               QStringLiteral("80"), out.filePath(QFileInfo(path).fileName())});
        });
    }
}
BENCHMARK(BM_ConvertParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    writePhotos();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete photoDir;
    return 0;
}
