// The real program with a recipe whose script never ends, run from a shelf's Actions menu on
// an X server with openbox: quitting still ends the app within 5 s and leaves no process of
// the script behind, and an app that is killed takes the script along.
#include <gtest/gtest.h>

#include "platform/desktop/InstanceChannel.h"
#include "support/OpenboxSession.h"
#include "support/ProcessGroup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <optional>

namespace {

// Each test gets a throwaway home and a window manager from SetUp, then calls startScript, which
// drives the app through its socket and through simulated mouse and keys until the script has
// written its process id. That id, kept in script, is what the tests probe and what TearDown
// kills. An assertion failing inside startScript returns only from that helper, so a test must
// check HasFatalFailure before going on.
class RunningScriptAtQuitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"))
            << "these tests need an X server (run them under xvfb-run)";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        const OpenboxSession::Start started = windowManager.start();
        if (started == OpenboxSession::Start::notInstalled)
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_EQ(started, OpenboxSession::Start::running) << "openbox did not take the screen";

        for (const char *folder : {"run", "data/Kavvo/Scripts", "config/Kavvo", "cache"})
            ASSERT_TRUE(QDir().mkpath(home.filePath(QString::fromLatin1(folder))));
        // A runtime directory is expected to be accessible to its owner alone, so group and other
        // permissions are dropped.
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The script writes its process id below $HOME, so this entry also decides where
        // startScript finds script.pid.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No session bus: look-ups on it fail at once.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/kavvo-test-bus"));

        // The one recipe runs the script, which leaves a child in its group and then becomes a
        // sleep of its own.
        QFile settings(home.filePath(QStringLiteral("config/Kavvo/Kavvo.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // The value is JSON inside a quoted INI string, hence the double escaping: the file itself
        // holds \" around each JSON name and value.
        settings.write("[General]\nshelfRecipes=\"[{\\\"id\\\":\\\"4F1C2B3A-1111-4222-8333-944455556666\\\","
                       "\\\"name\\\":\\\"Forever\\\",\\\"symbol\\\":\\\"terminal\\\",\\\"steps\\\":"
                       "[{\\\"runScript\\\":{\\\"fileName\\\":\\\"forever.sh\\\"}}]}]\"\n");
        settings.close();
        const QString script = home.filePath(QStringLiteral("data/Kavvo/Scripts/forever.sh"));
        QFile body(script);
        ASSERT_TRUE(body.open(QIODevice::WriteOnly));
        // The exec keeps the shell's process id, so the number from $$ goes on naming the
        // foreground sleep. A non-interactive shell has no job control, so the background sleep
        // stays in the same process group.
        body.write("#!/bin/sh\nsleep 100000 &\necho $$ > \"$HOME/script.pid\"\nexec sleep 100000\n");
        body.close();
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile(home.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    }

    // Also runs after a skip or a failed SetUp, so every step copes with an app or script that
    // never started.
    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
        // A negative id signals the whole process group, which reaches the background sleep too.
        // The guard matters because kill with 0 would hit the test runner's own group.
        if (script > 0)
            ::kill(-script, SIGKILL);
        windowManager.stop();
    }

    // Starts the app, hands it a file, which lands on a shelf, and runs the recipe from that
    // shelf's Actions menu; the script's process id once it runs.
    void startScript()
    {
        app.setProcessEnvironment(environment);
        // Merging stderr into stdout lets output() see everything the app prints with one read.
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(KAVVO_EXECUTABLE), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        const QString socket = home.filePath(QStringLiteral("run/kavvo/instance.sock"));
        // Handed over once the app answers.
        const InstanceChannel::Request open =
            InstanceChannel::requestFor({home.filePath(QStringLiteral("notes.txt"))}, home.path());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Sent again on every poll until a reply says ok, as the socket may not be
                // answering yet; a single try is given one second.
                const std::optional<InstanceChannel::Reply> reply =
                    InstanceChannel::sendToRunning(socket, open, std::chrono::seconds(1));
                return reply && reply->ok;
            },
            60000))
            << output().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return output().contains("Delivered 1 item(s)"); }, 20000))
            << output().toStdString();
        // The shelf panel is the narrowest of the app's windows; its "…" button sits in its top
        // right corner, and the menu's second row opens the actions.
        QTest::qWait(1500);
        std::optional<QRect> shelf;
        for (const QByteArray &id : xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(app.processId())})
                                        .split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            const QRect frame = geometry(id.trimmed());
            // A failed geometry query leaves a width of 0 and must not win as the narrowest. Among
            // equal widths the first one found stays.
            if (frame.width() > 0 && (!shelf || frame.width() < shelf->width()))
                shelf = frame;
        }
        ASSERT_TRUE(shelf.has_value()) << "no shelf showed\n" << output().toStdString();
        // QRect::right() is left + width - 1: a panel at X=100, Y=50 with width 300 has right()
        // 399, so the click lands at 376, 71.
        xdotool({QStringLiteral("mousemove"), QString::number(shelf->right() - 23), QString::number(shelf->top() + 21),
                 QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(700);
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right")});
        QTest::qWait(500);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QFile file(home.filePath(QStringLiteral("script.pid")));
                // The shell creates the file before echo fills it, so a missing or still empty
                // file gives 0 and the poll goes on.
                script = file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toLong()) : 0;
                return script > 0;
            },
            10000))
            << "the script never ran\n"
            << output().toStdString();
    }

    // Reading drains the process's buffer, so the text is gathered in m_output; a search then
    // still finds a message that arrived in pieces or was read earlier.
    QByteArray output()
    {
        m_output += app.readAll();
        return m_output;
    }

    // Blocks until the command ends, for up to 10 s. Exit status is not looked at: a failed call
    // shows only as missing output.
    static QByteArray xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(10000);
        return process.readAllStandardOutput();
    }

    // Parses KEY=value lines and ignores other keys. The move calls keep the size and the set
    // calls keep the top left corner, so the order of the lines doesn't matter: X=100 and
    // WIDTH=300 give left 100 and right 399 either way. Without output the result is a null
    // rectangle.
    static QRect geometry(const QByteArray &window)
    {
        QRect frame;
        const QByteArray shell =
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(window)});
        for (const QByteArray &line : shell.split('\n')) {
            const QList<QByteArray> pair = line.split('=');
            if (pair.size() != 2)
                continue;
            if (pair[0] == "X")
                frame.moveLeft(pair[1].toInt());
            else if (pair[0] == "Y")
                frame.moveTop(pair[1].toInt());
            else if (pair[0] == "WIDTH")
                frame.setWidth(pair[1].toInt());
            else if (pair[0] == "HEIGHT")
                frame.setHeight(pair[1].toInt());
        }
        return frame;
    }

    // In "812 (sleep) S 1" the state letter stands two characters after the closing bracket. The
    // last bracket is sought because a process name may contain one itself. A zombie counts as
    // dead, since it has ended and merely waits to be reaped.
    static bool alive(pid_t process)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
    }

    OpenboxSession windowManager;
    QTemporaryDir home;
    // Starts as a copy of the test's own environment, so DISPLAY and PATH reach the app; SetUp
    // replaces single entries.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess app;
    QByteArray m_output;
    // 0 until startScript has read a process id.
    pid_t script = 0;
};

TEST_F(RunningScriptAtQuitTest, CtrlQEndsTheAppWithinFiveSecondsAndTheScriptWithIt)
{
    startScript();
    if (HasFatalFailure())
        return;
    // Without this, a script that had already ended by itself would let the final check pass.
    ASSERT_TRUE(alive(script));
    // Ctrl+Q in the library window.
    const QByteArray library =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(app.processId()), QStringLiteral("--name"), QStringLiteral("^Kavvo$")})
            .split('\n')
            .first()
            .trimmed();
    // The key press below names no window and goes to whichever has the focus, so this waits until
    // the library is active.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(library)});
    QElapsedTimer quitting;
    // Started before the key is sent, so xdotool's own run time counts: if that takes 200 ms and
    // the app needs another 4900, the wait succeeds but the 5000 ms limit is missed.
    quitting.start();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    EXPECT_TRUE(app.waitForFinished(5000)) << "still running after 5 s";
    EXPECT_LT(quitting.elapsed(), 5000);
    // Looks at the whole group, so the background sleep must be gone as well as the script.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessGroup::gone(script); }, 1000)) << "the script's group is left";
}

TEST_F(RunningScriptAtQuitTest, AKilledAppTakesTheScriptAlong)
{
    startScript();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(alive(script));
    // SIGKILL can't be caught, so none of the app's own quitting code runs here.
    app.kill();
    ASSERT_TRUE(app.waitForFinished(10000));
    // Follows the script's own process id only; TearDown still signals the rest of its group.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(script); }, 2000)) << "the script outlived the app";
}

} // namespace
