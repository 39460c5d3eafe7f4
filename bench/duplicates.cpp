// The duplicate scanner beside `jdupes -r -q` over the same generated set of 20,000 files
// (1 KiB to 512 KiB, uniformly; a quarter of them exact copies of other files, a tenth
// same-size copies that differ in their last byte), in 20 folders. Each tool runs once from a
// cold cache (the set's pages dropped before the run) and five times with a warm cache. The
// goal is the scanner in at most half of jdupes' time; both must find the same groups.
// The set is made once in the temporary folder.
#include "library/tools/DuplicateScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 20'000;
constexpr int kCopies = kFiles / 4;
constexpr int kNearCopies = kFiles / 10;
constexpr int kOriginals = kFiles - kCopies - kNearCopies;
constexpr int kFolders = 20;
constexpr qint64 kMinSize = 1024;
constexpr qint64 kMaxSize = 512 * 1024;

using Groups = std::set<std::set<std::string>>;

struct DataSet
{
    QTemporaryDir dir;
    QList<DuplicateScanner::Entry> entries;
    QHash<QUuid, QString> paths;
    qint64 bytes = 0;

    DataSet()
    {
        std::mt19937_64 random(42);
        std::uniform_int_distribution<qint64> sizes(kMinSize, kMaxSize);
        for (int f = 0; f < kFolders; ++f)
            QDir().mkpath(folder(f));
        QList<QByteArray> originals; // kept only as long as a copy of them is still to come
        auto add = [&](int n, const QByteArray &content) {
            const QString path = folder(n % kFolders) + QStringLiteral("/file %1.bin").arg(n);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                qFatal("cannot write %s", qPrintable(path));
            const DuplicateScanner::Entry entry{QUuid::createUuid(), path, content.size()};
            entries.append(entry);
            paths.insert(entry.id, path);
            bytes += content.size();
        };
        int n = 0;
        for (; n < kOriginals; ++n) {
            QByteArray content(sizes(random), Qt::Uninitialized);
            for (qsizetype i = 0; i + 8 <= content.size(); i += 8) {
                const quint64 value = random();
                std::memcpy(content.data() + i, &value, 8);
            }
            for (qsizetype i = content.size() & ~qsizetype(7); i < content.size(); ++i)
                content[i] = char(random());
            add(n, content);
            if (n < kCopies + kNearCopies)
                originals.append(content);
        }
        for (int c = 0; c < kCopies; ++c, ++n)
            add(n, originals[c]);
        for (int c = 0; c < kNearCopies; ++c, ++n) {
            QByteArray near = originals[kCopies + c];
            near[near.size() - 1] = char(~near[near.size() - 1]);
            add(n, near);
        }
        ::sync();
    }

    QString folder(int f) const { return dir.path() + QStringLiteral("/folder %1").arg(f); }

    // Drops the set's pages from the page cache, so that the next run reads from the disk.
    void dropCache() const
    {
        ::sync();
        for (const auto &entry : entries) {
            const int fd = ::open(QFile::encodeName(entry.path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
        }
    }
};

DataSet &dataSet()
{
    static DataSet set;
    return set;
}

// The scanner's thread count: KAVVO_BENCH_THREADS, else its own choice.
int scannerThreads()
{
    return qEnvironmentVariableIntValue("KAVVO_BENCH_THREADS");
}

Groups scannerGroups()
{
    Groups groups;
    for (const DuplicateGroup &group : DuplicateScanner::scan(dataSet().entries, {}, scannerThreads())) {
        std::set<std::string> members;
        for (const QUuid &id : group.fileIDs)
            members.insert(dataSet().paths.value(id).toStdString());
        groups.insert(members);
    }
    return groups;
}

Groups jdupesGroups()
{
    QProcess jdupes;
    jdupes.start(QStringLiteral("jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), dataSet().dir.path()});
    if (!jdupes.waitForFinished(-1) || jdupes.exitStatus() != QProcess::NormalExit)
        return {};
    Groups groups;
    std::set<std::string> members;
    for (const QByteArray &line : jdupes.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) {
            if (!members.empty())
                groups.insert(members);
            members.clear();
        } else {
            members.insert(line.toStdString());
        }
    }
    if (!members.empty())
        groups.insert(members);
    return groups;
}

struct Timing
{
    double coldSeconds = 0;
    double warmSeconds = 0;
    double warmCpuSeconds = 0; // user and system time of all threads, per run
    Groups groups;
};

// The processor time used so far by this process (all threads) or by its finished children.
double cpuSeconds(int who)
{
    rusage usage = {};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
Timing g_scanner;
Timing g_jdupes;

template <typename Run>
void measure(benchmark::State &state, Timing &timing, int cpuOf, Run run)
{
    const bool cold = state.range(0) == 1;
    QElapsedTimer clock;
    double total = 0;
    if (!cold)
        timing.groups = run(); // warms the cache
    const double cpuBefore = cpuSeconds(cpuOf);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            dataSet().dropCache();
            state.ResumeTiming();
        }
        clock.start();
        Groups groups = run();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        timing.groups = std::move(groups);
    }
    (cold ? timing.coldSeconds : timing.warmSeconds) = total / double(state.iterations());
    const double cpu = (cpuSeconds(cpuOf) - cpuBefore) / double(state.iterations());
    if (!cold) { // a cold run's figure would include dropping the cache
        timing.warmCpuSeconds = cpu;
        state.counters["cpu_s"] = cpu;
    }
    state.counters["groups"] = double(timing.groups.size());
    state.counters["MB/s"] =
        benchmark::Counter(double(dataSet().bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DuplicateScanner(benchmark::State &state)
{
    measure(state, g_scanner, RUSAGE_SELF, scannerGroups);
}
void BM_Jdupes(benchmark::State &state)
{
    measure(state, g_jdupes, RUSAGE_CHILDREN, jdupesGroups);
}

// Argument 1: from a cold cache, once; 0: with a warm cache, five times.
BENCHMARK(BM_Jdupes)->ArgName("cold")->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DuplicateScanner)->ArgName("cold")->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Jdupes)->ArgName("cold")->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DuplicateScanner)->ArgName("cold")->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::fprintf(stderr, "Making %d files (%d exact copies, %d near copies)...\n", kFiles, kCopies, kNearCopies);
    std::fprintf(stderr, "%.1f GB in %s\n", double(dataSet().bytes) / 1e9, qPrintable(dataSet().dir.path()));
    benchmark::RunSpecifiedBenchmarks();
    auto report = [](const char *label, double scanner, double jdupes) {
        if (scanner > 0 && jdupes > 0)
            std::printf("%s: scanner %.0f ms, jdupes %.0f ms: the scanner takes %.2f× jdupes' time (goal: at most "
                        "0.5×)\n",
                        label, scanner * 1000, jdupes * 1000, scanner / jdupes);
    };
    report("cold cache", g_scanner.coldSeconds, g_jdupes.coldSeconds);
    report("warm cache", g_scanner.warmSeconds, g_jdupes.warmSeconds);
    if (g_scanner.warmCpuSeconds > 0 && g_jdupes.warmCpuSeconds > 0)
        std::printf("warm cache, processor time per run: scanner %.2f s, jdupes %.2f s\n", g_scanner.warmCpuSeconds,
                    g_jdupes.warmCpuSeconds);
    if (!g_scanner.groups.empty() || !g_jdupes.groups.empty())
        std::printf("groups: scanner %zu, jdupes %zu, %s\n", g_scanner.groups.size(), g_jdupes.groups.size(),
                    g_scanner.groups == g_jdupes.groups ? "the same" : "DIFFERENT");
    benchmark::Shutdown();
    return 0;
}
