// The file grid at scale: 100,000 files (ten result pages' worth, fed to the view model
// directly) scrolled through offscreen one screenful at a time, with thumbnails made by the
// view model's thumbnail service from a cheap generator. Each screenful is painted as it first
// appears (icons), and every 25th once more after its thumbnails are in;
// reports the slowest and mean paint of each, how many thumbnails were generated against the
// number of tiles shown, and the resident memory before and after the scroll.
//
// Goal: a screenful with thumbnails in paints in under 16 ms; thumbnails are made for the
// tiles shown only; memory stays bounded. Beside each wall-clock figure the GUI thread's own
// CPU time for the same paints is given, which a busy machine disturbs less.
#include "app/LibraryViewModel.h"
#include "views/library/FileGridView.h"
#include "views/library/FileListModel.h"

#include "support/BenchFigures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kFiles = 100'000;
constexpr QSize kWindow(1280, 900);
// Every screenful is painted as it appears; every this many, the tiles' thumbnails are awaited
// and the screenful painted again with them.
constexpr int kCachedEvery = 25;

std::atomic<int> generated{0};

// Opens the result list, which only the model's own operations set otherwise.
class BenchModel : public LibraryViewModel
{
public:
    using LibraryViewModel::LibraryViewModel;
    using LibraryViewModel::setFiles;
};

// The calling thread's CPU time in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The slowest and mean of a series of paints.
struct PaintTimes
{
    double slowest = 0;
    double total = 0;
    int count = 0;
    void add(double ms)
    {
        slowest = std::max(slowest, ms);
        total += ms;
        ++count;
    }
    double mean() const { return total / std::max(count, 1); }
};

LibraryViewModel::Records makeRecords()
{
    LibraryViewModel::Records records;
    records.reserve(kFiles);
    const QDateTime base(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < kFiles; ++i) {
        FileRecord::Values values;
        const bool image = i % 3 != 2;
        values.displayName = QStringLiteral("%1 %2.%3")
                                 .arg(image ? QStringLiteral("Photo") : QStringLiteral("Quarterly report draft"))
                                 .arg(i)
                                 .arg(image ? QStringLiteral("jpg") : QStringLiteral("pdf"));
        values.normalizedPath = QStringLiteral("/bench/library/") + values.displayName;
        values.pathExtension = image ? QStringLiteral("jpg") : QStringLiteral("pdf");
        values.contentTypeIdentifier = image ? QStringLiteral("image/jpeg") : QStringLiteral("application/pdf");
        values.category = image ? FileCategory::images : FileCategory::documents;
        values.byteSize = 1'000 + qint64(i) * 7'919 % 50'000'000;
        values.createdAt = base.addSecs(-qint64(i) * 600);
        values.modifiedAt = values.createdAt;
        records.append(std::make_shared<FileRecord>(values));
    }
    return records;
}

void waitForThumbnails(FileGridView &grid)
{
    QElapsedTimer waited;
    waited.start();
    while (grid.files().runningThumbnailRequests() + grid.files().waitingThumbnailRequests() > 0
           && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_ScrollGrid(benchmark::State &state)
{
    LibraryEnvironment environment;
    environment.thumbnailGenerator = [](const QString &, const QSize &box) {
        ++generated;
        ThumbnailGenerator::Result result;
        result.image = QImage(box.width(), box.height() * 2 / 3, QImage::Format_RGB32);
        result.image.fill(QColor::fromHsv(generated % 360, 120, 200));
        return result;
    };
    BenchModel model(environment);
    FileGridView grid(model, model, model, model.shelf());
    grid.resize(kWindow);
    grid.show();
    QCoreApplication::processEvents();

    const double rssBefore = BenchFigures::residentMB();
    model.setFiles(makeRecords());
    QCoreApplication::processEvents();

    // At the screen's pixel density (QT_SCALE_FACTOR=2 measures a high-density screen).
    const qreal ratio = grid.viewport()->devicePixelRatio();
    QImage canvas(grid.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    PaintTimes firstWall, firstCpu, cachedWall, cachedCpu;
    int frames = 0;
    qint64 tilesShown = 0;
    const auto paint = [&](PaintTimes &wall, PaintTimes &cpu) {
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        grid.viewport()->render(&canvas);
        wall.add(timer.nsecsElapsed() / 1e6);
        cpu.add(threadCpuMs() - cpuStart);
    };
    for (auto _ : state) {
        QScrollBar *bar = grid.verticalScrollBar();
        for (int top = 0;; top += grid.viewport()->height()) {
            bar->setValue(top);
            const QList<int> rows = grid.rowsIn(grid.viewport()->rect().translated(0, bar->value()));
            tilesShown += rows.size();
            paint(firstWall, firstCpu);
            if (frames % kCachedEvery == 0) {
                if (!rows.isEmpty())
                    grid.files().requestThumbnails(rows.first(), rows.last());
                waitForThumbnails(grid);
                paint(cachedWall, cachedCpu);
            }
            ++frames;
            if (bar->value() >= bar->maximum())
                break;
        }
    }
    const double rssAfter = BenchFigures::residentMB();
    state.counters["frames"] = frames;
    state.counters["slowest_ms"] = cachedWall.slowest;
    state.counters["mean_ms"] = cachedWall.mean();
    state.counters["slowest_cpu_ms"] = cachedCpu.slowest;
    state.counters["mean_cpu_ms"] = cachedCpu.mean();
    state.counters["slowest_first_ms"] = firstWall.slowest;
    state.counters["mean_first_ms"] = firstWall.mean();
    state.counters["slowest_first_cpu_ms"] = firstCpu.slowest;
    state.counters["mean_first_cpu_ms"] = firstCpu.mean();
    state.counters["tiles_shown"] = double(tilesShown);
    state.counters["thumbnails_made"] = generated.load();
    state.counters["rss_before_MB"] = rssBefore;
    state.counters["rss_after_MB"] = rssAfter;
    std::printf("grid at pixel ratio %.1f: %d screenfuls (%d with thumbnails awaited); paint with thumbnails slowest "
                "%.2f ms, mean %.2f ms "
                "(goal < 16 ms; CPU slowest %.2f, mean %.2f); first paint slowest %.2f ms, mean %.2f ms (CPU slowest "
                "%.2f, mean %.2f); %d thumbnails made for %lld tiles shown; resident %.0f MB before, %.0f MB after\n",
                ratio, frames, cachedWall.count, cachedWall.slowest, cachedWall.mean(), cachedCpu.slowest,
                cachedCpu.mean(), firstWall.slowest, firstWall.mean(), firstCpu.slowest, firstCpu.mean(),
                generated.load(), static_cast<long long>(tilesShown), rssBefore, rssAfter);
}
BENCHMARK(BM_ScrollGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
