// Text recognition on a busy machine: a 1366 × 768 screenshot of text, drawn here, recognised
// while busy threads keep every core loaded three times over (a load of 24 on 8 cores). It
// times Tesseract's engine alone with its own OpenMP threads (four per recognition) and with
// one thread per recognition, then the app's OCRService (which recognises on one thread)
// with three services side by side, as the library, the shelves and the clipboard run them.
// Reports seconds per recognition.
#include <benchmark/benchmark.h>

#include "preview/OCRService.h"
#include "support/BenchExecutors.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <tesseract/baseapi.h>

#include <omp.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

QTemporaryDir *shotDir = nullptr;
QString shotPath;
QImage shot;

void drawScreenshot()
{
    shot = QImage(1366, 768, QImage::Format_RGB888);
    shot.fill(QColor(248, 248, 248));
    QPainter painter(&shot);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    for (int line = 0; line < 34; ++line)
        painter.drawText(24, 30 + line * 21,
                         QStringLiteral("Line %1: the quarterly report shows revenue grew by %2 percent in region %3.")
                             .arg(line + 1)
                             .arg(3 + line % 9)
                             .arg(line % 5 + 1));
    painter.end();
    shotDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kavvo-bench-ocr-XXXXXX"));
    shotPath = shotDir->filePath(QStringLiteral("screenshot.png"));
    shot.save(shotPath, "PNG");
}

// Threads that spin until told to stop: `perCore` for each core.
class BusyMachine
{
public:
    explicit BusyMachine(int perCore)
    {
        const unsigned count = std::max(1u, std::thread::hardware_concurrency()) * unsigned(perCore);
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyMachine()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// One engine recognising the screenshot on its own thread, with Tesseract's own threads or
// without.
void engineRecognises(benchmark::State &state, bool oneThread)
{
    BusyMachine busy(3);
    for (auto _ : state) {
        std::thread worker([&] {
            if (oneThread)
                omp_set_max_active_levels(0);
            tesseract::TessBaseAPI engine;
            engine.SetVariable("debug_file", "/dev/null");
            if (engine.Init(nullptr, "eng") != 0) {
                state.SkipWithError("no English language data");
                return;
            }
            engine.SetPageSegMode(tesseract::PSM_AUTO);
            engine.SetImage(shot.constBits(), shot.width(), shot.height(), 3, int(shot.bytesPerLine()));
            engine.SetSourceResolution(300);
            if (engine.Recognize(nullptr) != 0)
                state.SkipWithError("recognition failed");
        });
        worker.join();
    }
}

void BM_EngineOwnThreadsUnderLoad(benchmark::State &state)
{
    engineRecognises(state, false);
}
BENCHMARK(BM_EngineOwnThreadsUnderLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EngineOneThreadUnderLoad(benchmark::State &state)
{
    engineRecognises(state, true);
}
BENCHMARK(BM_EngineOneThreadUnderLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Three services each recognising the screenshot at once, on the loaded machine; the time is
// that of all three.
void BM_ThreeServicesUnderLoad(benchmark::State &state)
{
    BusyMachine busy(3);
    std::vector<std::unique_ptr<OCRService>> services;
    for (int i = 0; i < 3; ++i)
        services.push_back(
            std::make_unique<OCRService>(benchExecutors().serialQueue(QStringLiteral("text recognition"))));
    for (auto _ : state) {
        std::vector<QCoro::Task<OCRService::Outcome>> running;
        for (const auto &service : services)
            running.push_back(service->recognize(shotPath));
        for (auto &task : running) {
            if (QCoro::waitFor(std::move(task)).kind != OCRService::Outcome::Kind::text)
                state.SkipWithError("no text recognised");
        }
    }
}
BENCHMARK(BM_ThreeServicesUnderLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    drawScreenshot();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete shotDir;
    return 0;
}
