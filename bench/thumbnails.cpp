// Thumbnails of camera-size photos: 500 JPEGs of 4000 × 3000 pixels, drawn here, made into
// 256-point thumbnails through the thumbnail service (four generations at a time) and through
// the generator alone on one thread. Reports images per second.
#include <benchmark/benchmark.h>

#include "preview/ThumbnailGenerator.h"
#include "preview/ThumbnailService.h"
#include "support/BenchExecutors.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

namespace {

constexpr int kPhotos = 500;
constexpr QSize kPhotoSize(4000, 3000);
constexpr double kThumbnailPoints = 256;
// Photo i holds variant i % 5, so each picture occurs 100 times among the 500.
constexpr int kVariants = 5;

// Made by writePhotos() and deleted at the end of main(), which removes the folder with its
// photos.
QTemporaryDir *photoDir = nullptr;
QStringList photoPaths;

// A photo-like picture: a sky gradient, hills, and a few hundred shapes for detail.
QByteArray drawPhoto(int variant)
{
    QImage image(kPhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPhotoSize.height());
    sky.setColorAt(0, QColor::fromHsv((variant * 47) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((variant * 47 + 120) % 360, 160, 90));
    painter.fillRect(image.rect(), sky);
    quint32 seed = 2166136261u + variant;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return seed >> 8;
    };
    for (int i = 0; i < 400; ++i) {
        // The ranges stay within what HSV allows: hue 0 to 359, saturation 80 to 229, value 60 to
        // 249.
        painter.setBrush(QColor::fromHsv(next() % 360, 80 + next() % 150, 60 + next() % 190));
        painter.setPen(Qt::NoPen);
        const int w = 20 + next() % 400;
        painter.drawEllipse(QRect(next() % kPhotoSize.width(), next() % kPhotoSize.height(), w, w * 2 / 3));
    }
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

void writePhotos()
{
    photoDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kavvo-bench-thumbnails-XXXXXX"));
    QList<QByteArray> variants;
    for (int v = 0; v < kVariants; ++v)
        variants.append(drawPhoto(v));
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = photoDir->filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(variants[i % kVariants]) != variants[i % kVariants].size())
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        photoPaths.append(path);
    }
    std::fprintf(stderr, "500 photos of %d x %d, %lld bytes each on average\n", kPhotoSize.width(), kPhotoSize.height(),
                 qint64((variants[0].size() + variants[1].size() + variants[2].size()) / 3));
}

// `path` is taken by value because the coroutine outlives the call that starts it. The service and
// both counters are pointers, so they must live until `done` has counted this request.
QCoro::Task<void> request(ThumbnailService *service, QString path, int *done, int *made)
{
    const std::optional<QImage> image =
        co_await service->image(path, QSizeF(kThumbnailPoints, kThumbnailPoints), QUuid::createUuid(), 1, 0.0);
    // A request without an image still counts as done, or the caller's wait would never end; only
    // `made` tells the difference.
    if (image && !image->isNull())
        ++*made;
    ++*done;
}

// Every photo requested at once; the service runs four generations at a time.
void BM_ServiceThumbnails(benchmark::State &state)
{
    int made = 0;
    for (auto _ : state) {
        // A new service each round, so nothing the object itself holds carries over to the next.
        ThumbnailService service(benchExecutors().io());
        int done = 0;
        QEventLoop loop;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        for (const QString &path : photoPaths)
            request(&service, path, &done, &made);
        // Sleeps until events arrive instead of spinning. The counters are plain ints, so the
        // coroutines have to resume on this thread.
        while (done < kPhotos)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    // `made` adds up over the rounds while `done` starts again in each: two rounds must give 1000.
    if (made != kPhotos * int(state.iterations()))
        state.SkipWithError("some photos gave no thumbnail");
    // The rate divides by the measured time, so 1000 images in 50 seconds show as 20.
    state.counters["images/s"] = benchmark::Counter(double(kPhotos) * state.iterations(), benchmark::Counter::kIsRate);
}
// Real time, because the generations run on other threads, whose work the main thread's CPU time
// would miss.
BENCHMARK(BM_ServiceThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One generation after another on one thread: the cost of one photo.
void BM_GeneratorOneThread(benchmark::State &state)
{
    const QSize box{int(kThumbnailPoints), int(kThumbnailPoints)};
    qsizetype i = 0;
    for (auto _ : state) {
        // Takes the next photo each time, wrapping after the last; 100 iterations read photos 0 to
        // 99, each variant 20 times.
        const ThumbnailGenerator::Result result = ThumbnailGenerator::generate(photoPaths[i++ % kPhotos], box);
        if (result.image.isNull())
            state.SkipWithError("no thumbnail");
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(result.image.constBits());
    }
    state.counters["images/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeneratorOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform when constructed. An empty
    // value counts as unset here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize() has taken out the arguments it knows, so what is left is a mistake.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Done after the argument check, so a mistyped option ends at once, and before the benchmarks,
    // so drawing is not timed.
    writePhotos();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete photoDir;
    return 0;
}
