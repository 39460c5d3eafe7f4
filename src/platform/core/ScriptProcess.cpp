#include "platform/core/ScriptProcess.h"

#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The groups of the programs running now, each named by its leader, the program itself.
struct RunningGroups
{
    std::mutex mutex;
    std::condition_variable changed;
    std::set<pid_t> leaders;
    bool stopping = false;
};

RunningGroups &runningGroups()
{
    static RunningGroups groups;
    return groups;
}

// True when no process of the group lives. Dead members stay in their group until they are
// reaped, and those the program left behind are reaped by whoever adopted them, which may take
// its time: they are told apart by their state in /proc.
bool groupGone(pid_t leader)
{
    if (::kill(-leader, 0) != 0 && errno == ESRCH)
        return true;
    DIR *processes = ::opendir("/proc");
    if (!processes)
        return false;
    bool alive = false;
    while (const dirent *entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char stat[512];
        const ssize_t size = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (size <= 0)
            continue;
        stat[size] = '\0';
        // "pid (name) state ppid pgrp …", the name being anything up to the last ")".
        const char *end = std::strrchr(stat, ')');
        char state = 0;
        long parent = 0;
        long group = 0;
        if (end && std::sscanf(end + 1, " %c %ld %ld", &state, &parent, &group) == 3 && group == leader && state != 'Z'
            && state != 'X') {
            alive = true;
            break;
        }
    }
    ::closedir(processes);
    return !alive;
}

// Waits until every one of the groups is gone or the deadline passes; true when all are gone.
bool waitUntilGone(RunningGroups &groups, std::unique_lock<std::mutex> &lock, const std::vector<pid_t> &leaders,
                   std::chrono::steady_clock::time_point deadline)
{
    const auto allGone = [&leaders] { return std::all_of(leaders.begin(), leaders.end(), groupGone); };
    // A leader stays in its group until the thread that runs it has reaped it; members it
    // started are seen only by asking, so the wait also looks every few milliseconds.
    while (!allGone()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        groups.changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

ScriptProcess::Outcome ScriptProcess::run(const QString &program, const QStringList &arguments,
                                          const QString &workingFolder, const QString &outputFile,
                                          const QString &errorFile)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    // Files, not pipes: a background process the program leaves with its output open holds no
    // pipe whose end this run would wait for.
    process.setStandardOutputFile(outputFile, QIODevice::Append);
    process.setStandardErrorFile(errorFile, QIODevice::Append);
    const pid_t app = ::getpid();
    // In the child, between fork and exec: system calls only.
    process.setChildProcessModifier([app] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The app went before the signal was asked for.
        if (::getppid() != app)
            ::_exit(127);
    });

    RunningGroups &groups = runningGroups();
    pid_t leader = 0;
    {
        // Started and listed under one lock, so stopAll() never misses a program.
        std::lock_guard lock(groups.mutex);
        if (groups.stopping)
            return {QStringLiteral("Kavvo is quitting.")};
        process.start();
        if (!process.waitForStarted(-1) || process.error() == QProcess::FailedToStart)
            return {process.errorString()};
        leader = pid_t(process.processId());
        groups.leaders.insert(leader);
    }
    process.waitForFinished(-1);
    {
        std::lock_guard lock(groups.mutex);
        groups.leaders.erase(leader);
    }
    groups.changed.notify_all();

    Outcome outcome;
    outcome.signalled = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = outcome.signalled ? 0 : process.exitCode();
    return outcome;
}

void ScriptProcess::stopAll(std::chrono::milliseconds grace)
{
    RunningGroups &groups = runningGroups();
    std::unique_lock lock(groups.mutex);
    groups.stopping = true;
    const std::vector<pid_t> leaders(groups.leaders.begin(), groups.leaders.end());
    for (const pid_t leader : leaders)
        ::kill(-leader, SIGTERM);
    if (waitUntilGone(groups, lock, leaders, std::chrono::steady_clock::now() + grace))
        return;
    for (const pid_t leader : leaders) {
        if (!groupGone(leader))
            ::kill(-leader, SIGKILL);
    }
    waitUntilGone(groups, lock, leaders, std::chrono::steady_clock::now() + std::chrono::seconds(1));
}

void ScriptProcess::allowStarts()
{
    std::lock_guard lock(runningGroups().mutex);
    runningGroups().stopping = false;
}
