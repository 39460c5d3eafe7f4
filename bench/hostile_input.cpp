// Hostile input handed to the real app, against its goals: the app's peak memory at most
// 300 MB over the idle app's, and its GUI thread never away from its events for more than
// 50 ms.
// - BM_ShareText50MB: `kavvo --share-text -` with 50 MB of text on standard input, from the
//   sender's start until 3 s after the instance delivered the text to a shelf.
// - BM_ScriptPrinting1GB: a recipe whose script prints 1 GB on standard output, run from a
//   shelf's Actions menu, until 2 s after the run is done (the script ended and its output was
//   cut down).
// Each case runs its own instance in a home of its own, on an X server of its own with openbox
// (the benchmark runs itself again under xvfb-run). Peak memory: the app's VmHWM at the end
// less its VmHWM when idle just before the case. Longest GUI stretch: the app's instance socket
// is sent a line it can't read every 5 ms, which the app answers from its GUI thread; the
// figure is the longest time an answer took.
#include <benchmark/benchmark.h>

#include "platform/desktop/InstanceChannel.h"
#include "support/BenchFigures.h"
#include "support/OwnXServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {

constexpr char kInsideXvfb[] = "KAVVO_BENCH_HOSTILE_INPUT_XVFB";
constexpr double kMemoryGoalMB = 300;
constexpr double kStretchGoalMs = 50;

void wait(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

// Sends the app's instance socket a line it can't read every 5 ms, on a thread of its own,
// and keeps the longest time an answer took. The app reads requests and answers them on its
// GUI thread (this one with "Kavvo didn't understand the request.", which changes nothing), so
// an answer waits for whatever that thread is busy with.
class GuiPinger
{
public:
    explicit GuiPinger(const QString &socket) : m_socket(socket), m_thread([this] { ping(); }) { }
    ~GuiPinger() { stop(); }

    // Stops pinging; the longest answer time in milliseconds (a ping still unanswered counts
    // with the time it has waited).
    double stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
        return m_longestMs;
    }
    int answered() const { return m_answered; }

private:
    void ping()
    {
        while (m_running) {
            QElapsedTimer answer;
            answer.start();
            QLocalSocket socket;
            socket.connectToServer(m_socket);
            bool answeredNow = false;
            if (socket.waitForConnected(1000)) {
                socket.write("ping\n");
                socket.flush();
                while (m_running && !socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState) {
                    socket.waitForReadyRead(5);
                    m_longestMs = std::max(m_longestMs.load(), BenchFigures::millisecondsOf(answer));
                }
                answeredNow = socket.canReadLine();
            }
            m_longestMs = std::max(m_longestMs.load(), BenchFigures::millisecondsOf(answer));
            if (answeredNow)
                ++m_answered;
            socket.abort();
            wait(5);
        }
    }

    QString m_socket;
    std::atomic_bool m_running = true;
    std::atomic<double> m_longestMs = 0;
    std::atomic_int m_answered = 0;
    std::thread m_thread;
};

// A visible window of the app, as xdotool sees it.
struct Window
{
    qulonglong id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The running app in a home of its own, its log in a file there.
class Instance
{
public:
    // `recipes` is the stored list of recipes, as JSON; `script` the body of "print.sh" in the
    // Scripts folder.
    explicit Instance(const QByteArray &recipes = {}, const QByteArray &script = {})
    {
        for (const char *folder : {"run", "data/Kavvo/Scripts", "config/Kavvo", "cache"})
            QDir().mkpath(m_home.filePath(QString::fromLatin1(folder)));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!recipes.isEmpty()) {
            QFile settings(m_home.filePath(QStringLiteral("config/Kavvo/Kavvo.conf")));
            settings.open(QIODevice::WriteOnly);
            QByteArray quoted = recipes;
            quoted.replace('\\', "\\\\").replace('"', "\\\"");
            settings.write("[General]\nshelfRecipes=\"" + quoted + "\"\n");
        }
        if (!script.isEmpty()) {
            const QString path = m_home.filePath(QStringLiteral("data/Kavvo/Scripts/print.sh"));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\n" + script);
            file.close();
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        file = m_home.filePath(QStringLiteral("notes.txt"));
        QFile(file).open(QIODevice::WriteOnly);
        m_process.setProcessEnvironment(m_environment);
        m_process.setStandardOutputFile(log());
        m_process.setStandardErrorFile(log(), QIODevice::Append);
        m_process.start(QStringLiteral(KAVVO_EXECUTABLE), {});
        m_process.waitForStarted(10000);
        const QString socket = m_home.filePath(QStringLiteral("run/kavvo/instance.sock"));
        const InstanceChannel::Request reopen{QStringLiteral("reopen"), {}};
        QElapsedTimer waited;
        waited.start();
        while (!InstanceChannel::sendToRunning(socket, reopen, std::chrono::seconds(1)) && waited.elapsed() < 60000)
            wait(100);
    }
    ~Instance()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    QString home(const QString &name) const { return m_home.filePath(name); }
    QString log() const { return m_home.filePath(QStringLiteral("kavvo.log")); }
    QString socket() const { return m_home.filePath(QStringLiteral("run/kavvo/instance.sock")); }
    qint64 pid() const { return m_process.processId(); }

    // A kilobyte figure of the app's /proc status ("VmHWM", "VmRSS") in megabytes.
    double statusMB(const QByteArray &name) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(name + ':'))
                return line.mid(name.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
        }
        return 0;
    }

    qsizetype delivered() const
    {
        QFile output(log());
        return output.open(QIODevice::ReadOnly) ? output.readAll().count("Delivered 1 item(s)") : 0;
    }

    // Runs a second `kavvo` with the arguments and input; its exit code, or -1.
    int second(const QStringList &arguments, const QByteArray &input = {}, double *seconds = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(KAVVO_EXECUTABLE), arguments);
        process.waitForStarted(10000);
        // The sender may stop reading once it has as much as it takes.
        for (qsizetype at = 0; at < input.size() && process.state() == QProcess::Running; at += 1 << 20) {
            process.write(input.mid(at, 1 << 20));
            while (process.bytesToWrite() > 0 && process.state() == QProcess::Running)
                process.waitForBytesWritten(100);
        }
        process.closeWriteChannel();
        process.waitForFinished(180000);
        if (seconds)
            *seconds = BenchFigures::secondsOf(timer);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The app's visible windows.
    QList<Window> windows() const
    {
        QList<Window> found;
        const QList<QByteArray> ids = run(QStringLiteral("xdotool"),
                                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(pid())})
                                          .split('\n');
        for (const QByteArray &id : ids) {
            if (id.trimmed().isEmpty())
                continue;
            Window window;
            window.id = id.trimmed().toULongLong();
            const QByteArray shell = run(
                QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id.trimmed())});
            for (const QByteArray &line : shell.split('\n')) {
                const QList<QByteArray> pair = line.split('=');
                if (pair.size() != 2)
                    continue;
                const int value = pair[1].toInt();
                if (pair[0] == "X")
                    window.x = value;
                else if (pair[0] == "Y")
                    window.y = value;
                else if (pair[0] == "WIDTH")
                    window.width = value;
                else if (pair[0] == "HEIGHT")
                    window.height = value;
            }
            found.append(window);
        }
        return found;
    }

    // The widest visible window (the library window) and the narrowest (the shelf panel).
    Window widest() const
    {
        Window best;
        for (const Window &window : windows())
            if (window.width > best.width)
                best = window;
        return best;
    }
    Window narrowest() const
    {
        Window best;
        best.width = 1 << 20;
        for (const Window &window : windows())
            if (window.width > 0 && window.width < best.width)
                best = window;
        return best;
    }

    QString file;

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QProcess m_process;
};

bool waitFor(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > milliseconds)
            return false;
        wait(20);
    }
    return true;
}

void report(benchmark::State &state, const char *what, double idleMB, double peakMB, double longestMs, int answered)
{
    const double overIdle = peakMB - idleMB;
    state.counters["peak_over_idle_MB"] = overIdle;
    state.counters["longest_gui_stretch_ms"] = longestMs;
    std::printf(
        "%s: peak memory %.0f MB over the idle app's %.0f MB (goal <= %.0f MB: %s); "
        "longest GUI stretch, as the longest answer to a line on the instance socket (sent every 5 ms, %d answered), "
        "%.1f ms (goal <= %.0f ms: %s)\n",
        what, overIdle, idleMB, kMemoryGoalMB, qPrintable(BenchFigures::verdict(overIdle <= kMemoryGoalMB)), answered,
        longestMs, kStretchGoalMs, qPrintable(BenchFigures::verdict(longestMs <= kStretchGoalMs)));
}

void BM_ShareText50MB(benchmark::State &state)
{
    for (auto _ : state) {
        Instance instance;
        const Window library = instance.widest();
        if (!library.id) {
            state.SkipWithError("the app showed no window");
            return;
        }
        wait(2000);
        const double idle = instance.statusMB("VmHWM");
        const QByteArray text(50 * 1000 * 1000, 'x');
        GuiPinger pinger(instance.socket());
        double sent = 0;
        const int code = instance.second({QStringLiteral("--share-text"), QStringLiteral("-")}, text, &sent);
        const bool delivered = waitFor([&] { return instance.delivered() > 0; }, 120000);
        wait(3000);
        const double longest = pinger.stop();
        const double peak = instance.statusMB("VmHWM");
        std::printf("50 MB --share-text: the sender ended with %d after %.1f s; %s\n", code, sent,
                    delivered ? "delivered" : "NOT delivered");
        report(state, "50 MB --share-text", idle, peak, longest, pinger.answered());
    }
}
BENCHMARK(BM_ShareText50MB)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ScriptPrinting1GB(benchmark::State &state)
{
    const QByteArray recipes = "[{\"id\":\"6A0E4C8E-3F5B-4C1D-9E2A-7B8C9D0E1F2A\",\"name\":\"Print\","
                               "\"symbol\":\"terminal\",\"steps\":[{\"runScript\":{\"fileName\":\"print.sh\"}}]}]";
    const QByteArray script = "head -c 1000000000 /dev/zero | tr '\\0' x\necho\n: > \"$HOME/printed\"\n";
    for (auto _ : state) {
        Instance instance(recipes, script);
        const Window library = instance.widest();
        if (!library.id) {
            state.SkipWithError("the app showed no window");
            return;
        }
        // A shelf with a file, whose Actions menu runs the recipe.
        instance.second({instance.file});
        if (!waitFor([&] { return instance.delivered() > 0; }, 20000)) {
            state.SkipWithError("the file never reached a shelf");
            return;
        }
        wait(2000);
        const Window shelf = instance.narrowest();
        const double idle = instance.statusMB("VmHWM");
        GuiPinger pinger(instance.socket());
        // The panel's "…" button sits in its top right corner.
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(shelf.x + shelf.width - 24), QString::number(shelf.y + 21),
             QStringLiteral("click"), QStringLiteral("1")});
        wait(700);
        run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right")});
        wait(500);
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        QElapsedTimer running;
        running.start();
        // Done when the script has ended and its output was cut down.
        const auto done = [&] {
            if (!QFile::exists(instance.home(QStringLiteral("printed"))))
                return false;
            QDirIterator outputs(instance.home(QStringLiteral("cache")), {QStringLiteral("stdout.txt")}, QDir::Files,
                                 QDirIterator::Subdirectories);
            while (outputs.hasNext()) {
                if (QFileInfo(outputs.next()).size() > 64 * 1024)
                    return false;
            }
            return true;
        };
        const bool ran = waitFor(done, 600000);
        const double took = BenchFigures::secondsOf(running);
        wait(2000);
        const double longest = pinger.stop();
        const double peak = instance.statusMB("VmHWM");
        std::printf("script printing 1 GB: %s after %.1f s\n", ran ? "run done" : "run NOT done", took);
        report(state, "script printing 1 GB", idle, peak, longest, pinger.answered());
    }
}
BENCHMARK(BM_ScriptPrinting1GB)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> code = OwnXServer::runInside(kInsideXvfb, argc, argv))
        return *code;
    QCoreApplication app(argc, argv);
    QProcess windowManager;
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    windowManager.waitForStarted(5000);
    wait(1000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windowManager.terminate();
    windowManager.waitForFinished(5000);
    return 0;
}
