// A full library scan of 100,000 files in 5,000 folders, to its last batch, beside the bare walk
// `find TREE -printf '%s %T@ %p\n'` over the same tree in the same run. The goal is a scan
// within three times the bare walk. The tree is made once in the temporary folder: a mix like a
// downloads folder by default, or with `--home-tree` the home-like tree the library benchmarks
// share (bench/support/HomeTree).
#include "library/scan/FileIndexer.h"
#include "support/BenchExecutors.h"
#include "support/HomeTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubfoldersEach = 49; // 100 + 100 × 49 = 5,000 folders
constexpr int kFilesPerFolder = 20; // 5,000 × 20 = 100,000 files
constexpr int kFiles = (kTopFolders + kTopFolders * kSubfoldersEach) * kFilesPerFolder;

// A mix like a downloads folder; every twentieth file has no extension and is typed by content.
const char *const kNames[] = {"report %1.pdf",  "photo %1.jpg", "scan %1.png",  "notes %1.txt", "letter %1.docx",
                              "bundle %1.zip",  "song %1.mp3",  "clip %1.mov",  "readme %1.md", "table %1.csv",
                              "slides %1.pptx", "book %1.epub", "setup %1.deb", "data %1.json", "image %1.webp",
                              "sheet %1.xlsx",  "voice %1.ogg", "disk %1.iso",  "page %1.html", "noextension%1"};

bool g_homeTree = false;
qint64 g_expectedFiles = kFiles;

struct Tree
{
    QTemporaryDir dir;

    Tree()
    {
        if (g_homeTree) {
            g_expectedFiles = HomeTree::make(dir.path(), kFiles);
            return;
        }
        const QByteArray contents(64, 'x');
        int serial = 0;
        const auto fill = [&](const QString &folder) {
            QDir().mkpath(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                QFile file(folder + QLatin1Char('/') + QString::fromLatin1(kNames[i]).arg(serial++));
                if (file.open(QIODevice::WriteOnly))
                    file.write(contents);
            }
        };
        for (int top = 0; top < kTopFolders; ++top) {
            const QString topFolder = dir.path() + QStringLiteral("/folder %1").arg(top);
            fill(topFolder);
            for (int sub = 0; sub < kSubfoldersEach; ++sub)
                fill(topFolder + QStringLiteral("/sub %1").arg(sub));
        }
    }
};

Tree &tree()
{
    static Tree t;
    return t;
}

double g_findSeconds = 0;
double g_scanSeconds = 0;

void runFind()
{
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"), {tree().dir.path(), QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\n")});
    find.waitForFinished(-1);
}

qint64 runScan()
{
    // One walk queue for every scan, as the app gives its indexer one.
    static WorkerPool &walks = benchExecutors().serialQueue(QStringLiteral("library scans"));
    FileIndexer indexer(walks, benchExecutors().cpu());
    QEventLoop loop;
    qint64 seen = 0;
    indexer.scan(QUuid::createUuid(), QUrl::fromLocalFile(tree().dir.path()), 1,
                 [&](IndexBatch batch) -> QCoro::Task<> {
                     if (batch.isComplete || batch.errorMessage) {
                         seen = batch.totalSeen;
                         loop.quit();
                     }
                     co_return;
                 });
    loop.exec();
    return seen;
}

void BM_FindPrintf(benchmark::State &state)
{
    runFind(); // warm the caches
    QElapsedTimer clock;
    double total = 0;
    for (auto _ : state) {
        clock.start();
        runFind();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_findSeconds = total / double(state.iterations());
    state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FindPrintf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_FullScanToLastBatch(benchmark::State &state)
{
    if (runScan() != g_expectedFiles) { // also warms the caches
        state.SkipWithError("the scan did not see every file");
        return;
    }
    QElapsedTimer clock;
    double total = 0;
    for (auto _ : state) {
        clock.start();
        benchmark::DoNotOptimize(runScan());
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_scanSeconds = total / double(state.iterations());
    state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullScanToLastBatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home-tree") == 0) {
            g_homeTree = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    }
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::fprintf(stderr, "Making %d files in %d folders%s...\n", kFiles, kTopFolders * (1 + kSubfoldersEach),
                 g_homeTree ? " (home tree)" : "");
    tree();
    benchmark::RunSpecifiedBenchmarks();
    if (g_findSeconds > 0 && g_scanSeconds > 0) {
        std::printf("scan %.0f ms, find %.0f ms: the scan takes %.2f× the bare walk (goal: at most 3×)\n",
                    g_scanSeconds * 1000, g_findSeconds * 1000, g_scanSeconds / g_findSeconds);
    }
    benchmark::Shutdown();
    return 0;
}
