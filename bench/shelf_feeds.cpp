// The hand-over from other programs and the arrivals in watched folders, against their goals:
// - BM_HandOverRoundTrip: `kavvo FILE` as a second process, from its start to the batch
//   delivered in the running instance (the instance logs each delivery); p95 <= 150 ms.
// - BM_ArrivalLatency: a complete file written into a watched folder until its batch is
//   reported, with the real clock and inotify; <= 3 s.
// - BM_StartWatching: watching 20 folders of 10,000 files each; <= 100 ms, and then the wake-ups
//   of this process per second while nothing changes (voluntary context switches); 0.
#include <benchmark/benchmark.h>

#include "platform/core/SystemClock.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/fs/FolderEventStreamLinux.h"
#include "shelf/feeds/ArrivalWatcher.h"
#include "support/BenchFigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QEventLoop>

#include <cstdio>
#include <vector>

namespace {

// The running instance of the hand-over benchmark, in a home of its own.
class Instance
{
public:
    Instance()
    {
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QFile::setPermissions(m_home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_process.setProcessEnvironment(m_environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(KAVVO_EXECUTABLE), {});
        m_process.waitForStarted(10000);
        // Up once it answers on its socket (a client started before that would become the
        // instance itself).
        const QString socket = m_home.filePath(QStringLiteral("run/kavvo/instance.sock"));
        const InstanceChannel::Request reopen{QStringLiteral("reopen"), {}};
        QElapsedTimer waited;
        waited.start();
        while (!InstanceChannel::sendToRunning(socket, reopen, std::chrono::seconds(1)) && waited.elapsed() < 60000)
            QThread::msleep(100);
        file = m_home.filePath(QStringLiteral("notes.txt"));
        QFile(file).open(QIODevice::WriteOnly);
    }
    ~Instance()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Runs `kavvo FILE` and waits until the instance has delivered it; false on time-out.
    bool handOver()
    {
        QProcess second;
        second.setProcessEnvironment(m_environment);
        second.setStandardOutputFile(QProcess::nullDevice());
        second.setStandardErrorFile(QProcess::nullDevice());
        const qsizetype before = m_output.count("Delivered 1 item(s)");
        second.start(QStringLiteral(KAVVO_EXECUTABLE), {file});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            m_process.waitForReadyRead(5);
            m_output += m_process.readAll();
            if (m_output.count("Delivered 1 item(s)") > before)
                break;
        }
        second.waitForFinished(10000);
        return m_output.count("Delivered 1 item(s)") > before;
    }

    QString file;

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QProcess m_process;
    QByteArray m_output;
};

void BM_HandOverRoundTrip(benchmark::State &state)
{
    Instance instance;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!instance.handOver()) {
            state.SkipWithError("the hand-over never arrived");
            return;
        }
        times.push_back(BenchFigures::secondsOf(timer) * 1000);
    }
    const double p95 = BenchFigures::percentile(times, 0.95);
    state.counters["p95_ms"] = p95;
    std::printf("kavvo FILE round trip p95 %.1f ms (goal <= 150 ms: %s)\n", p95,
                qPrintable(BenchFigures::verdict(p95 <= 150)));
}
BENCHMARK(BM_HandOverRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ArrivalLatency(benchmark::State &state)
{
    QTemporaryDir folder;
    SystemClock clock;
    FolderEventStreamLinux stream(clock);
    ArrivalWatcher watcher(stream, clock);
    int arrived = 0;
    watcher.watch({{QUuid::createUuid(), folder.path()}},
                  [&arrived](const QUuid &, const QList<QUrl> &files) { arrived += int(files.size()); });
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        const int before = arrived;
        QElapsedTimer timer;
        timer.start();
        QFile file(folder.filePath(QStringLiteral("download-%1.pdf").arg(round++)));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(256 * 1024, 'x'));
        file.close();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (arrived != before || timer.elapsed() > 10000)
                loop.quit();
        });
        poll.start(10);
        loop.exec();
        times.push_back(BenchFigures::secondsOf(timer));
    }
    const double worst = *std::max_element(times.begin(), times.end());
    state.counters["worst_s"] = worst;
    std::printf("arrival latency worst %.2f s (goal <= 3 s: %s)\n", worst,
                qPrintable(BenchFigures::verdict(worst <= 3)));
}
BENCHMARK(BM_ArrivalLatency)->Unit(benchmark::kMillisecond)->Iterations(5);

long voluntarySwitches()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLong();
    }
    return 0;
}

void BM_StartWatching(benchmark::State &state)
{
    QTemporaryDir root;
    QList<ArrivalWatcher::Folder> folders;
    for (int f = 0; f < 20; ++f) {
        const QString path = root.filePath(QStringLiteral("folder-%1").arg(f));
        QDir().mkpath(path);
        for (int i = 0; i < 10000; ++i)
            QFile(path + QStringLiteral("/file-%1.txt").arg(i)).open(QIODevice::WriteOnly);
        folders.append({QUuid::createUuid(), path});
    }
    SystemClock clock;
    FolderEventStreamLinux stream(clock);
    ArrivalWatcher watcher(stream, clock);
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        watcher.watch(folders, [](const QUuid &, const QList<QUrl> &) { });
        slowest = std::max(slowest, BenchFigures::secondsOf(timer) * 1000);
    }
    // Idle: the event loop waits while nothing changes (the one timer that ends the wait is
    // the only wake-up expected).
    // The listings of the last start finish first.
    while (watcher.isListing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    {
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const long before = voluntarySwitches();
    QElapsedTimer idle;
    idle.start();
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    const double perSecond = double(voluntarySwitches() - before) / BenchFigures::secondsOf(idle);
    state.counters["start_ms"] = slowest;
    state.counters["idle_wakeups_per_s"] = perSecond;
    std::printf("start watching 20 x 10,000 files %.1f ms (goal <= 100 ms: %s); idle wake-ups %.2f/s\n", slowest,
                qPrintable(BenchFigures::verdict(slowest <= 100)), perSecond);
}
BENCHMARK(BM_StartWatching)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
