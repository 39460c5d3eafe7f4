#include <gtest/gtest.h>

#include "platform/core/ScriptProcess.h"
#include "support/ProcessGroup.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <vector>

namespace {

using namespace std::chrono_literals;

class ScriptProcessTest : public ::testing::Test
{
protected:
    void TearDown() override { ScriptProcess::allowStarts(); }

    // An executable shell script with this body.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Runs the script on a thread of its own with one argument, a file in the test's folder.
    std::future<ScriptProcess::Outcome> start(const QString &program, const QString &argument)
    {
        return std::async(std::launch::async, [this, program, argument] {
            return ScriptProcess::run(program, {dir.filePath(argument)}, dir.path(),
                                      dir.filePath(QStringLiteral("out")), dir.filePath(QStringLiteral("err")));
        });
    }

    // The process id a script wrote to the file, once it has.
    pid_t idIn(const QString &name)
    {
        QByteArray text;
        (void)QTest::qWaitFor(
            [&] {
                QFile file(dir.filePath(name));
                text = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
                return !text.isEmpty();
            },
            10000);
        return pid_t(text.toLong());
    }

    QTemporaryDir dir;
};

TEST_F(ScriptProcessTest, StoppingEndsEveryRunningGroupAndStartsNoMore)
{
    // A script that becomes its sleep, one waiting for two children, one whose whole group
    // ignores SIGTERM and so has to be killed.
    const QByteArray bodies[] = {
        "echo $$ > \"$1\"; exec sleep 100000\n",
        "echo $$ > \"$1\"; sleep 100000 & sleep 100000 & wait\n",
        "trap '' TERM; echo $$ > \"$1\"; sleep 100000 & wait\n",
    };
    std::vector<std::future<ScriptProcess::Outcome>> runs;
    std::vector<pid_t> groups;
    // Should an assertion end the test early, the runs still end before their futures go.
    const auto leftovers = qScopeGuard([] { ScriptProcess::stopAll(100ms); });
    for (size_t i = 0; i < std::size(bodies); ++i) {
        const QString name = QStringLiteral("s%1").arg(i);
        runs.push_back(start(script(name + QStringLiteral(".sh"), bodies[i]), name + QStringLiteral(".pid")));
        groups.push_back(idIn(name + QStringLiteral(".pid")));
        ASSERT_GT(groups.back(), 0);
    }
    const auto stopping = std::chrono::steady_clock::now();
    ScriptProcess::stopAll(500ms);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1500ms);
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_EQ(runs[i].wait_for(5s), std::future_status::ready) << i;
        EXPECT_TRUE(runs[i].get().signalled) << i;
        EXPECT_TRUE(ProcessGroup::gone(groups[i])) << i;
    }

    // Nothing starts after that.
    const QString touched = dir.filePath(QStringLiteral("touched"));
    const ScriptProcess::Outcome late =
        start(script(QStringLiteral("late.sh"), "touch \"$1\"\n"), QStringLiteral("touched")).get();
    EXPECT_TRUE(late.notStarted.has_value());
    EXPECT_FALSE(QFile::exists(touched));
}

TEST_F(ScriptProcessTest, WhatAScriptLeavesRunningInTheBackgroundDoesNotHoldItsRun)
{
    // In the script's group with its output open, and in a session of its own.
    const QByteArray bodies[] = {
        "sleep 100000 & echo $! > \"$1\"; echo started\n",
        "setsid sleep 100000 & echo $! > \"$1\"; echo started >&2\n",
    };
    for (const QByteArray &body : bodies) {
        std::future<ScriptProcess::Outcome> run =
            start(script(QStringLiteral("daemon.sh"), body), QStringLiteral("daemon.pid"));
        const pid_t daemon = idIn(QStringLiteral("daemon.pid"));
        const bool ended = run.wait_for(5s) == std::future_status::ready;
        if (daemon > 0)
            ::kill(daemon, SIGKILL);
        ASSERT_TRUE(ended) << body.constData();
        const ScriptProcess::Outcome outcome = run.get();
        EXPECT_FALSE(outcome.notStarted || outcome.signalled || outcome.exitCode != 0) << body.constData();
        QFile::remove(dir.filePath(QStringLiteral("daemon.pid")));
        QFile::remove(dir.filePath(QStringLiteral("daemon.sh")));
    }
}

} // namespace
