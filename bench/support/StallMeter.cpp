/*
 * A 1 ms timer on the measured thread stamps a heartbeat, and a late beat is recorded as a
 * stretch. Meanwhile the watchdog thread compares the heartbeat with the clock and, when it is too
 * old, signals the measured thread, whose handler stores its own stack. causes() matches stacks to
 * stretches by their start time and has addr2line name the addresses. The order is start(),
 * stopMs(), then causes(), since the sample array has no lock and start() empties it.
 */
#include "StallMeter.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One stack of the measured thread, taken by the signal handler. The samples live in static
// storage, which a signal handler can write: one meter samples at a time.
struct Sample
{
    // The heartbeat when the sample was taken, which is the key that ties it to a Stretch.
    qint64 stretchStartNs;
    int depth;
    void *frames[64];
};
// Samples are at least 2 ms apart, so this covers 16 seconds or more of stalls; later ones are
// dropped.
constexpr int sampleCapacity = 8192;
Sample samples[sampleCapacity];
std::atomic_int sampleCount = 0;
std::atomic<qint64> heartbeatNs = 0;
pthread_t measuredThread;

void takeSample(int)
{
    // Claims a slot without a lock. The count runs on past the capacity, so readers must clamp it.
    const int at = sampleCount.fetch_add(1);
    if (at >= sampleCapacity)
        return;
    // beat() runs on this same thread, so the heartbeat stands still during a stall and all its
    // samples carry one start.
    samples[at].stretchStartNs = heartbeatNs.load();
    samples[at].depth = backtrace(samples[at].frames, int(std::size(samples[at].frames)));
}

// A function's name without its parameters, so the chains stay short.
QString shortName(QString name)
{
    // An empty name makes causes() leave the frame out of its chains.
    if (name.startsWith(QLatin1String("QCoro::")) || name.startsWith(QLatin1String("std::")))
        return {};
    int depth = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Parentheses inside template arguments do not end the name: "run<void (int)>(int)"
        // becomes "run<void (int)>".
        if (name[i] == u'<')
            ++depth;
        else if (name[i] == u'>')
            --depth;
        else if (name[i] == u'(' && depth == 0 && !name.mid(i).startsWith(QLatin1String("(anonymous")))
            return name.left(i);
    }
    return name;
}

// The names of the program's own functions at the return addresses, from the executable's
// symbol table; addresses in libraries (Qt, SQLite, the C library) get none.
QHash<void *, QString> programNames(const QList<void *> &addresses)
{
    QHash<void *, QString> names;
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QStringList offsets;
    QList<void *> asked;
    // Remembers the answer per library name pointer, so the file system is not asked for every
    // address.
    QHash<const char *, bool> inProgram;
    for (void *address : addresses) {
        Dl_info info{};
        if (dladdr(address, &info) == 0 || !info.dli_fname)
            continue;
        auto known = inProgram.find(info.dli_fname);
        if (known == inProgram.end())
            known = inProgram.insert(info.dli_fname,
                                     QFileInfo(QString::fromUtf8(info.dli_fname)).canonicalFilePath() == program);
        if (*known) {
            // A return address points behind the call and may already belong to the next function;
            // one byte less lies within the call. With base 0x1000 and address 0x3010 this gives
            // "200f".
            offsets.append(QString::number(quintptr(address) - quintptr(info.dli_fbase) - 1, 16));
            asked.append(address);
        }
    }
    if (asked.isEmpty())
        return names;
    QProcess lookup;
    lookup.start(QStringLiteral("addr2line"),
                 QStringList{QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"), program} + offsets);
    // Without addr2line, or after a minute, there are no names; causes() then still reports
    // lengths and sample counts.
    if (!lookup.waitForFinished(60'000))
        return names;
    const QStringList lines = QString::fromUtf8(lookup.readAllStandardOutput()).split(u'\n');
    for (qsizetype i = 0; i < asked.size() && 2 * i < lines.size(); ++i) {
        const QString name = lines[2 * i];
        if (name != QLatin1String("??"))
            names.insert(asked[i], shortName(name));
    }
    return names;
}

} // namespace

StallMeter::StallMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
}

StallMeter::~StallMeter()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    stopWatchdog();
}

void StallMeter::start()
{
    stopWatchdog();
    m_longest = 0;
    m_stretches.clear();
    sampleCount = 0;
    m_last = nowNs();
    // Fresh before the watchdog starts, or an old heartbeat would look like a stall at once.
    heartbeatNs = m_last;
    measuredThread = pthread_self();
    // The unwinder loads its library at the first use, which a signal handler must not do.
    void *warm[4];
    backtrace(warm, 4);
    struct sigaction action = {};
    action.sa_handler = takeSample;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Installed before the watchdog can signal: the default action of SIGUSR2 ends the process.
    sigaction(SIGUSR2, &action, nullptr);
    m_watching = true;
    m_watchdog = std::thread([this] {
        while (m_watching) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (nowNs() - heartbeatNs.load() > qint64(sampleAfterMs) * 1'000'000)
                pthread_kill(measuredThread, SIGUSR2);
        }
    });
    m_timer.start();
}

void StallMeter::beat()
{
    const qint64 now = nowNs();
    // The timer's own interval is taken off, so beats 31 ms apart count as a 30 ms stretch.
    const qint64 stretch = now - m_last - 1'000'000;
    m_longest = std::max(m_longest, stretch);
    // Recorded before `m_last` moves on, as the start must equal the heartbeat its samples saw.
    if (stretch > qint64(sampleAfterMs) * 1'000'000)
        m_stretches.push_back({m_last, stretch});
    m_last = now;
    heartbeatNs = now;
}

double StallMeter::stopMs()
{
    m_timer.stop();
    stopWatchdog();
    return double(m_longest) / 1e6;
}

void StallMeter::stopWatchdog()
{
    // Makes a second stop harmless, such as the destructor's after stopMs().
    if (!m_watchdog.joinable())
        return;
    m_watching = false;
    m_watchdog.join();
}

QString StallMeter::causes(int count) const
{
    std::vector<Stretch> longest = m_stretches;
    std::sort(longest.begin(), longest.end(),
              [](const Stretch &a, const Stretch &b) { return a.lengthNs > b.lengthNs; });
    if (longest.size() > size_t(count))
        longest.resize(size_t(count));
    const int taken = std::min(sampleCount.load(), sampleCapacity);
    QList<void *> addresses;
    for (int s = 0; s < taken; ++s) {
        for (const Stretch &stretch : longest) {
            if (samples[s].stretchStartNs == stretch.startNs)
                addresses.append(QList<void *>(samples[s].frames, samples[s].frames + samples[s].depth));
        }
    }
    // Stacks of one stall share most addresses; each is looked up once.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    const QHash<void *, QString> names = programNames(addresses);

    QString report;
    for (const Stretch &stretch : longest) {
        QMap<QString, int> chains;
        int sampled = 0;
        for (int s = 0; s < taken; ++s) {
            if (samples[s].stretchStartNs != stretch.startNs)
                continue;
            ++sampled;
            // The innermost frames of the program's own code, at most four of them.
            QStringList chain;
            // Frames 0 and 1 are the handler and the signal return code, not the interrupted work.
            // Neighbouring frames with the same name, as in recursion, count once.
            for (int f = 2; f < samples[s].depth && chain.size() < 4; ++f) {
                const QString name = names.value(samples[s].frames[f]);
                if (!name.isEmpty() && (chain.isEmpty() || chain.constLast() != name))
                    chain.append(name);
            }
            // Samples without any named frame gather under the empty chain.
            chains[chain.join(QStringLiteral(" < "))] += 1;
        }
        QList<std::pair<int, QString>> ranked;
        for (auto it = chains.cbegin(); it != chains.cend(); ++it)
            ranked.append({it.value(), it.key()});
        std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        report += QStringLiteral("  %1 ms, %2 samples:\n").arg(double(stretch.lengthNs) / 1e6, 0, 'f', 0).arg(sampled);
        for (qsizetype i = 0; i < std::min<qsizetype>(ranked.size(), 3); ++i)
            report += QStringLiteral("    %1x %2\n").arg(ranked[i].first).arg(ranked[i].second);
    }
    return report;
}
