// The "Email Ready" recipe (resize for e-mail, then zip) over 50 photos of 4000 x 3000 and a
// PDF, beside vipsthumbnail shrinking the same photos to 2048 px, one process per core, and zip
// packing its outputs with the PDF. The recipe's counter gui_max_stall_ms is the longest time
// the GUI thread stayed away from its event loop during the run.
#include <benchmark/benchmark.h>

#include "platform/desktop/DesktopServicesLinux.h"
#include "shelf/export/ShelfExportBackend.h"
#include "shelf/recipes/ShelfRecipeRunner.h"
#include "support/BenchExecutors.h"
#include "support/BenchPhotos.h"
#include "support/NullClipboard.h"
#include "support/StallMeter.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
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

// Compares two ways of shrinking a set of photos and zipping them with a PDF: the app's own recipe
// runner, and external tools run as child processes. Both read the photos and PDF that writeInputs
// leaves in the variables below, so main has to call it after creating the application and before
// running the benchmarks. The recipe run also measures how long the GUI thread is kept busy or
// away from its event loop.
constexpr int kPhotos = 50;
QTemporaryDir *inputDir = nullptr;
QStringList photoPaths;
QString pdfPath;

void writeInputs()
{
    inputDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kavvo-bench-recipes-XXXXXX"));
    photoPaths = BenchPhotos::write(inputDir->path(), kPhotos);
    pdfPath = inputDir->filePath(QStringLiteral("Invoice.pdf"));
    QPdfWriter pdf(pdfPath);
    // Declared after the writer, so it is destroyed first and ends the painting while the writer
    // still exists. The PDF is complete once this function returns.
    QPainter painter(&pdf);
    for (int page = 0; page < 5; ++page) {
        // The writer starts with a page already open; asking for a new one at page 0 would leave a
        // blank first page.
        if (page > 0)
            pdf.newPage();
        painter.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(page + 1));
    }
}

void BM_RecipeEmailReady(benchmark::State &state)
{
    ShelfExportBackend backend{benchExecutors().io()};
    NullClipboard clipboard;
    DesktopServicesLinux desktop;
    const RecipeEnvironment environment{backend, clipboard, desktop, benchExecutors().io()};
    QList<ShelfItem> items;
    for (const QString &path : std::as_const(photoPaths))
        items.append(ShelfItem::file(path));
    items.append(ShelfItem::file(pdfPath));
    const ShelfRecipe recipe = ShelfRecipe::examples().at(0);
    double longestStall = 0;
    QString causes;
    // CPU time of the calling thread only, in milliseconds: 1 s and 250,000,000 ns give 1250. Time
    // spent waiting for events or for other threads hardly adds to it.
    const auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    };
    double maxBusy = 0;
    double lastCpu = 0;
    // Ticks on the GUI thread while waitFor runs the event loop. A handler that computes for 30 ms
    // delays the next tick, which then sees at least 30 ms of CPU time since the last one. The
    // timer comes after the variables its lambda captures by reference, so it is gone before they
    // are.
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double cpu = threadCpuMs();
        maxBusy = std::max(maxBusy, cpu - lastCpu);
        lastCpu = cpu;
    });
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchPhotos::touch(photoPaths, ++round);
        state.ResumeTiming();
        StallMeter meter;
        meter.start();
        // Reset just before the ticks start, so the first one does not count the CPU time spent on
        // set-up or between rounds.
        lastCpu = threadCpuMs();
        tick.start();
        bool ok = true;
        try {
            const ShelfRecipeResult result = QCoro::waitFor(ShelfRecipeRunner::run(recipe, items, environment));
            // 51 is the 50 photos plus the PDF, so this text has to change together with kPhotos.
            ok = result.outputs.size() == 1 && result.message == QStringLiteral("Zipped 51 files");
        } catch (const std::exception &error) {
            std::fprintf(stderr, "run failed: %s\n", error.what());
            ok = false;
        }
        // Reached after a failed run too, because the exception is caught above; the timer and the
        // meter are stopped in either case.
        tick.stop();
        const double stall = meter.stopMs();
        // The causes are kept with the stall they belong to, so the report after the loop
        // describes the worst round and not the last.
        if (stall > longestStall) {
            longestStall = stall;
            causes = meter.causes();
        }
        if (!ok)
            state.SkipWithError("the recipe failed");
    }
    state.counters["gui_max_busy_ms"] = maxBusy;
    state.counters["gui_max_stall_ms"] = longestStall;
    if (longestStall > 16)
        std::fprintf(stderr, "longest GUI stall %.1f ms:\n%s\n", longestStall, qPrintable(causes));
}
// Wall-clock time, since much of the work may run outside the main thread, whose CPU time would
// not show it.
BENCHMARK(BM_RecipeEmailReady)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// vipsthumbnail at 2048 px, one process per core, then zip of its outputs and the PDF.
void BM_VipsThumbnailAndZip(benchmark::State &state)
{
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (vips.isEmpty() || zip.isEmpty()) {
        state.SkipWithError("vipsthumbnail or zip is not installed (scripts/install-deps installs libvips-tools and zip)");
        return;
    }
    QThreadPool pool;
    // QProcess::execute blocks its pool thread until the child exits, so the thread count is also
    // the limit on processes running at once.
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        QtConcurrent::blockingMap(&pool, photoPaths, [&](const QString &path) {
            // The arguments go to the program without a shell, so the brackets arrive as written.
            // vipsthumbnail replaces %s with the input's base name, so the photos need distinct
            // names.
            QProcess::execute(vips, {path, QStringLiteral("--size"), QStringLiteral("2048"), QStringLiteral("-o"),
                                     out.filePath(QStringLiteral("%s.jpg[Q=80]"))});
        });
        QStringList arguments{QStringLiteral("-q"), QStringLiteral("-j"), out.filePath(QStringLiteral("Photos.zip"))};
        for (const QString &name : QDir(out.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files))
            arguments.append(out.filePath(name));
        arguments.append(pdfPath);
        QProcess::execute(zip, arguments);
        // Exit codes are not looked at, so a failure shows up here: two options, the archive's
        // path, 50 thumbnails and the PDF make 54, and one missing thumbnail makes 53. The folder
        // is new in each round, so an archive found in it is from this round.
        if (arguments.size() != kPhotos + 4 || !QFile::exists(out.filePath(QStringLiteral("Photos.zip"))))
            state.SkipWithError("vipsthumbnail or zip failed");
    }
}
BENCHMARK(BM_VipsThumbnailAndZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Both variables have to be set before the application is created, as the platform plugin is
    // chosen then. A platform the caller has set is kept. The cache goes to a temporary folder,
    // leaving the user's own cache out of the run.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Leaves before the inputs are written, so a mistyped option costs no time and there is no
    // folder to remove.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    writeInputs();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroying the object removes the folder with the photos and the PDF, so it must wait until
    // the benchmarks are done.
    delete inputDir;
    return 0;
}
