// The drag monitor's cost. With the button up it must not wake the process more than the app
// does without it; while button 1 is held, its 60 Hz poll must stay within 1 % of one core.
// Runs three spans of the same length (seconds as the first argument, 30 by default) on an X
// server of its own (Xvfb, started through xvfb-run, so that the pressed button never lands
// on a real desktop):
//   - monitor off, button up: context switches of the GUI thread;
//   - monitor on, button up: the same;
//   - monitor on, button 1 held (xdotool mousedown 1): CPU time, polls and context switches.
#include "platform/core/SystemClock.h"
#include "platform/x11/PointerMonitor.h"
#include "platform/x11/X11Layers.h"
#include "shelf/triggers/ShelfDragMonitor.h"
#include "support/BenchFigures.h"
#include "support/OwnXServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <optional>

namespace {

constexpr char kInsideXvfb[] = "KAVVO_BENCH_DRAG_MONITOR_XVFB";

// The GUI thread's voluntary and involuntary context switches so far.
qint64 contextSwitches()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void runFor(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Hands the real pointer on and counts the polls.
class CountingPointer : public PointerMonitor
{
public:
    explicit CountingPointer(PointerMonitor &pointer) : m_pointer(pointer) { }
    void setPressHandler(std::function<void()> handler) override { m_pointer.setPressHandler(std::move(handler)); }
    PointerState query() override
    {
        ++queries;
        return m_pointer.query();
    }
    qint64 queries = 0;

private:
    PointerMonitor &m_pointer;
};

struct Span
{
    qint64 switches = 0;
    double cpu = 0;
    double wall = 0;
};

Span measure(int seconds)
{
    const qint64 switchesBefore = contextSwitches();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds);
    return {contextSwitches() - switchesBefore, cpuSeconds() - cpuBefore, BenchFigures::secondsOf(wall)};
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> code = OwnXServer::runInside(kInsideXvfb, argc, argv))
        return *code;
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 30;
    X11Layers x11;
    if (!x11.hasX11() || !xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("500")})) {
        std::fprintf(stderr, "needs an X server and xdotool\n");
        return 1;
    }

    std::fprintf(stderr, "Monitor off, button up, %d s...\n", seconds);
    const Span off = measure(seconds);

    if (!x11.pointerMonitor() || !x11.dragSelection()) {
        std::fprintf(stderr, "the X server lacks XInput 2.2 or XFixes\n");
        return 1;
    }
    SystemClock clock;
    CountingPointer pointer(*x11.pointerMonitor());
    ShelfDragMonitor monitor(&pointer, x11.dragSelection(), clock);
    monitor.start([](QPointF) {}, [](ShelfEdge, QPointF) {}, [](QScreen *) {}, [] {});
    std::fprintf(stderr, "Monitor on, button up, %d s...\n", seconds);
    const Span on = measure(seconds);

    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    if (!QTest::qWaitFor([&] { return monitor.isPolling(); }, 5000)) {
        std::fprintf(stderr, "the press never started the poll\n");
        return 1;
    }
    std::fprintf(stderr, "Monitor on, button 1 held, %d s...\n", seconds);
    const qint64 queriesBefore = pointer.queries;
    const Span held = measure(seconds);
    const qint64 polls = pointer.queries - queriesBefore;
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (!QTest::qWaitFor([&] { return !monitor.isPolling(); }, 5000))
        std::fprintf(stderr, "the release never ended the poll\n");

    const double offRate = double(off.switches) / off.wall;
    const double onRate = double(on.switches) / on.wall;
    const double heldShare = held.cpu / held.wall * 100;
    std::printf("Button up, monitor off: %lld context switches in %.1f s (%.2f/s)\n",
                static_cast<long long>(off.switches), off.wall, offRate);
    std::printf("Button up, monitor on:  %lld context switches in %.1f s (%.2f/s), CPU %.3f s\n",
                static_cast<long long>(on.switches), on.wall, onRate, on.cpu);
    // Within one wake a second of the figure with the monitor off.
    std::printf("Idle wakes with the monitor on about as with it off (goal: at most 1/s more): %s\n",
                qPrintable(BenchFigures::verdict(onRate <= offRate + 1.0)));
    std::printf("Button held: %lld polls in %.1f s (%.1f/s), %lld context switches, CPU %.3f s = %.2f %% of one core "
                "(goal: at most 1 %%): %s\n",
                static_cast<long long>(polls), held.wall, double(polls) / held.wall,
                static_cast<long long>(held.switches), held.cpu, heldShare,
                qPrintable(BenchFigures::verdict(heldShare <= 1.0)));
    return 0;
}
