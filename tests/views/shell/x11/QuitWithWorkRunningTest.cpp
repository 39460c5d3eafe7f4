// The real program on an X server with openbox, with work under way when it quits: a recipe
// whose script never ends, run from a shelf's Actions menu, and, all at once, a conversion of
// large images, the text recognition of a copied picture and the first scan of a large folder.
// Quitting still ends the app within 5 s, leaves no process of the script behind and every
// store whole; an app that is killed takes the script along.
#include <gtest/gtest.h>

#include "platform/desktop/InstanceChannel.h"
#include "support/x11/OpenboxSession.h"
#include "support/ProcessGroup.h"

#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <optional>

namespace {

class QuitWithWorkRunningTest : public ::testing::Test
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
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No session bus: look-ups on it fail at once.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/kavvo-test-bus"));

        // The first recipe runs the script, which leaves a child in its group and then becomes
        // a sleep of its own; the second converts the items to PNG.
        settings = "[General]\nshelfRecipes=\"[{\\\"id\\\":\\\"4F1C2B3A-1111-4222-8333-944455556666\\\","
                   "\\\"name\\\":\\\"Forever\\\",\\\"symbol\\\":\\\"terminal\\\",\\\"steps\\\":"
                   "[{\\\"runScript\\\":{\\\"fileName\\\":\\\"forever.sh\\\"}}]},"
                   "{\\\"id\\\":\\\"4F1C2B3A-2222-4222-8333-944455556666\\\","
                   "\\\"name\\\":\\\"To PNG\\\",\\\"symbol\\\":\\\"photo\\\",\\\"steps\\\":"
                   "[{\\\"convert\\\":{\\\"format\\\":\\\"png\\\"}}]}]\"\n";
        const QString script = home.filePath(QStringLiteral("data/Kavvo/Scripts/forever.sh"));
        QFile body(script);
        ASSERT_TRUE(body.open(QIODevice::WriteOnly));
        body.write("#!/bin/sh\nsleep 100000 &\necho $$ > \"$HOME/script.pid\"\nexec sleep 100000\n");
        body.close();
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
        if (script > 0)
            ::kill(-script, SIGKILL);
        windowManager.stop();
    }

    // Starts the app with the settings and hands it `files`, which land on a shelf.
    void launch(const QStringList &files)
    {
        QFile file(home.filePath(QStringLiteral("config/Kavvo/Kavvo.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settings);
        file.close();
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(KAVVO_EXECUTABLE), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        const QString socket = home.filePath(QStringLiteral("run/kavvo/instance.sock"));
        // Handed over once the app answers.
        const InstanceChannel::Request open = InstanceChannel::requestFor(files, home.path());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<InstanceChannel::Reply> reply =
                    InstanceChannel::sendToRunning(socket, open, std::chrono::seconds(1));
                return reply && reply->ok;
            },
            60000))
            << output().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return output().contains("Delivered"); }, 20000)) << output().toStdString();
        QTest::qWait(1500);
    }

    // Runs the recipe of this row of the shelf's Actions menu: the shelf panel is the narrowest
    // of the app's windows; its "…" button sits in its top right corner, and the menu's second
    // row opens the actions.
    void runRecipe(int row)
    {
        std::optional<QRect> shelf;
        for (const QByteArray &id : xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(app.processId())})
                                        .split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            const QRect frame = geometry(id.trimmed());
            if (frame.width() > 0 && (!shelf || frame.width() < shelf->width()))
                shelf = frame;
        }
        ASSERT_TRUE(shelf.has_value()) << "no shelf showed\n" << output().toStdString();
        xdotool({QStringLiteral("mousemove"), QString::number(shelf->right() - 23), QString::number(shelf->top() + 21),
                 QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(700);
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right")});
        QTest::qWait(500);
        for (int n = 0; n < row; ++n)
            xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }

    // Runs the script's recipe on a shelf holding a file; the script's process id once it runs.
    void startScript()
    {
        QFile(home.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
        launch({home.filePath(QStringLiteral("notes.txt"))});
        if (HasFatalFailure())
            return;
        runRecipe(0);
        waitForScript();
    }

    void waitForScript()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QFile file(home.filePath(QStringLiteral("script.pid")));
                script = file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toLong()) : 0;
                return script > 0;
            },
            10000))
            << "the script never ran\n"
            << output().toStdString();
    }

    // The library window (the widest window whose title ends in the app's name), activated.
    void activateLibraryWindow()
    {
        QByteArray library;
        int widest = 0;
        for (const QByteArray &id :
             xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(app.processId()), QStringLiteral("--name"), QStringLiteral("Kavvo$")})
                 .split('\n')) {
            const QRect frame = id.trimmed().isEmpty() ? QRect() : geometry(id.trimmed());
            if (frame.width() > widest) {
                widest = frame.width();
                library = id.trimmed();
            }
        }
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(library)});
    }

    // Ctrl+Q in the library window: the app ends within 5 s, and the script's group with it.
    void quitWithCtrlQ()
    {
        activateLibraryWindow();
        QElapsedTimer quitting;
        quitting.start();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
        EXPECT_TRUE(app.waitForFinished(5000)) << "still running after 5 s";
        EXPECT_LT(quitting.elapsed(), 5000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessGroup::gone(script); }, 1000)) << "the script's group is left";
    }

    QByteArray output()
    {
        m_output += app.readAll();
        return m_output;
    }

    static QByteArray xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(10000);
        return process.readAllStandardOutput();
    }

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

    // Whether the database at `path` passes SQLite's integrity check.
    static bool sound(const QString &path)
    {
        sqlite3 *db = nullptr;
        sqlite3_stmt *check = nullptr;
        bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK
            && sqlite3_step(check) == SQLITE_ROW;
        ok = ok && QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(check, 0))) == "ok";
        sqlite3_finalize(check);
        sqlite3_close(db);
        return ok;
    }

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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess app;
    QByteArray settings;
    QByteArray m_output;
    pid_t script = 0;
};

TEST_F(QuitWithWorkRunningTest, CtrlQEndsTheAppWithinFiveSecondsAndTheScriptWithIt)
{
    startScript();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(alive(script));
    quitWithCtrlQ();
}

TEST_F(QuitWithWorkRunningTest, SigtermQuitsInOrderAsCtrlQDoes)
{
    // What logging out or shutting down sends: the app quits as from its menu, in time, with a
    // normal exit instead of dying of the signal.
    startScript();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(alive(script));
    QElapsedTimer quitting;
    quitting.start();
    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(5000)) << "still running after 5 s";
    EXPECT_LT(quitting.elapsed(), 5000);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output().toStdString();
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessGroup::gone(script); }, 1000)) << "the script's group is left";
}

TEST_F(QuitWithWorkRunningTest, AKilledAppTakesTheScriptAlong)
{
    startScript();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(alive(script));
    app.kill();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(script); }, 2000)) << "the script outlived the app";
}

TEST_F(QuitWithWorkRunningTest, CtrlQWhileAScanAConversionAScriptAndATextRecognitionRunEndsInTimeWithEveryStoreWhole)
{
    // 30,000 files for the library's first scan, and large pictures of noise, slow to convert
    // and to read text in.
    const QString downloads = home.filePath(QStringLiteral("Downloads"));
    for (int folder = 0; folder < 300; ++folder) {
        const QString path = downloads + QStringLiteral("/f%1").arg(folder);
        ASSERT_TRUE(QDir().mkpath(path));
        for (int file = 0; file < 100; ++file)
            ASSERT_TRUE(QFile(path + QStringLiteral("/file%1.txt").arg(file)).open(QIODevice::WriteOnly));
    }
    QImage noise(2400, 1800, QImage::Format_RGB32);
    QRandomGenerator random(57);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate();
    }
    QStringList pictures;
    for (int n = 0; n < 16; ++n) {
        pictures.append(home.filePath(QStringLiteral("picture%1.jpg").arg(n)));
        ASSERT_TRUE(n == 0 ? noise.save(pictures.back(), "JPEG", 90) : QFile::copy(pictures.front(), pictures.back()));
    }
    const QString copied = home.filePath(QStringLiteral("copied.png"));
    ASSERT_TRUE(noise.copy(0, 0, 1600, 1200).save(copied, "PNG"));
    settings += "shelfCollectClipboard=true\n";

    launch(pictures);
    if (HasFatalFailure())
        return;
    runRecipe(0);
    waitForScript();
    if (HasFatalFailure())
        return;
    // A picture copied in another program: the history keeps it and reads the text in it.
    QProcess owner;
    owner.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), copied});
    ASSERT_TRUE(owner.waitForStarted(5000)) << "xclip is not installed";
    const QString history = home.filePath(QStringLiteral("data/Kavvo/Clipboard"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(history + QStringLiteral("/Images")).isEmpty(QDir::Files); }, 30000))
        << "the copied picture was never kept\n"
        << output().toStdString();
    // The pictures converted to PNG, one after the other into the run's folder.
    runRecipe(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QDirIterator folders(home.filePath(QStringLiteral("cache")), {QStringLiteral("step-1")}, QDir::Dirs,
                                 QDirIterator::Subdirectories);
            return folders.hasNext();
        },
        20000))
        << "the conversion never began\n"
        << output().toStdString();
    // The library's first scan of the folder, added through File > Add Folder….
    activateLibraryWindow();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+o")});
    QTest::qWait(2000);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), downloads});
    QTest::qWait(300);
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    // The window leaves the welcome screen for the library, whose scan has begun.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !xdotool({QStringLiteral("search"), QStringLiteral("--pid"), QString::number(app.processId()),
                             QStringLiteral("--name"), QStringLiteral("^Library")})
                        .trimmed()
                        .isEmpty();
        },
        10000))
        << "the folder was never added\n"
        << output().toStdString();
    QTest::qWait(2000);
    ASSERT_TRUE(alive(script));

    quitWithCtrlQ();
    owner.kill();
    owner.waitForFinished(5000);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    const QByteArray log = output();
    EXPECT_FALSE(log.contains("AddressSanitizer") || log.contains("runtime error:") || log.contains("LeakSanitizer"))
        << log.toStdString();

    // Every store is whole: the history and the shelves' files read as JSON, and the databases
    // pass their integrity check.
    const QString data = home.filePath(QStringLiteral("data/Kavvo"));
    QStringList documents{history + QStringLiteral("/history.json")};
    for (QDirIterator shelves(data + QStringLiteral("/Shelves"), {QStringLiteral("*.json")}, QDir::Files);
         shelves.hasNext();)
        documents.append(shelves.next());
    for (const QString &path : std::as_const(documents)) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QJsonParseError error{};
        QJsonDocument::fromJson(file.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString();
    }
    const QStringList databases = QDir(data).entryList({QStringLiteral("*.sqlite")}, QDir::Files);
    EXPECT_FALSE(databases.isEmpty());
    for (const QString &name : databases)
        EXPECT_TRUE(sound(data + QLatin1Char('/') + name)) << name.toStdString();
}

} // namespace
