/*
 * Runs the built program as separate processes: one stays up as the instance, and further ones are
 * started with arguments and must end by themselves. The fixture gives them runtime, data and
 * config folders under a temporary home, so they meet at its run/kavvo/instance.sock. A test calls
 * startFirst, which waits until the instance answers, and only then runSecond or raw socket
 * clients. What arrived is judged by exit codes and by the log text gathered from the first
 * process.
 */
#include <gtest/gtest.h>

#include "platform/desktop/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstring>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Two real `kavvo` processes of one user: the second hands its arguments to the first and ends.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(10000);
        }
    }

    void startFirst(const QStringList &arguments = {})
    {
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(KAVVO_EXECUTABLE), arguments);
        ASSERT_TRUE(first.waitForStarted(10000));
        const QString socket = home.filePath(QStringLiteral("run/kavvo/instance.sock"));
        // Listening, not just a socket file (a stale one may lie there): the instance answers.
        const InstanceChannel::Request reopen{QStringLiteral("reopen"), {}};
        // Each try waits up to 1 s and the whole wait up to 60 s. A reply of any kind ends it,
        // since has_value does not look at what the reply says.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return InstanceChannel::sendToRunning(socket, reopen, std::chrono::seconds(1)).has_value(); }, 60000))
            << output().toStdString();
    }

    // Blocks until the second process ends. A crash gives -1, so it cannot pass for the exit codes
    // 0 and 1 that the tests compare with.
    int runSecond(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(KAVVO_EXECUTABLE), arguments);
        second.write(input);
        // QProcess closes the channel after the queued bytes are written, so the input arrives
        // whole and is followed by end-of-file; a program reading standard input to its end would
        // otherwise keep waiting.
        second.closeWriteChannel();
        EXPECT_TRUE(second.waitForFinished(60000));
        secondOutput += QString::fromUtf8(second.readAll());
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    QString output()
    {
        // readAll empties the process's buffer, so the text is collected here and callers can
        // search the whole log again and again.
        firstOutput += QString::fromUtf8(first.readAll());
        return firstOutput;
    }

    // Declared first and so destroyed last: the folder is removed only after the QProcess that
    // works in it is gone.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess first;
    QString firstOutput;
    QString secondOutput;
};

TEST_F(SingleInstanceTest, TheSecondProcessHandsOverItsFileAndUrlAndExits)
{
    startFirst();
    const QString file = home.filePath(QStringLiteral("notes.txt"));
    QFile(file).open(QIODevice::WriteOnly);

    // Each hand-over reaches the running instance's inbox as one batch, and only its size is
    // logged there, never its content.
    const struct
    {
        QStringList arguments;
        QString delivered;
    } cases[] = {
        {{file, QStringLiteral("kavvo://new")}, QStringLiteral("Delivered 1 item(s)")},
        {{QStringLiteral("kavvo://new")}, QStringLiteral("Delivered 0 item(s) for a new shelf")},
        {{QStringLiteral("kavvo://add?text=hi")}, QStringLiteral("Delivered 1 item(s)")},
        {{QStringLiteral("--share"), file, QStringLiteral("https://example.com/"), QStringLiteral("a note")},
         QStringLiteral("Delivered 3 item(s)")},
        {{QStringLiteral("--share-text"), QStringLiteral("some shared words")}, QStringLiteral("Delivered 1 item(s)")},
    };
    for (const auto &[arguments, delivered] : cases) {
        const qsizetype before = output().count(delivered);
        EXPECT_EQ(runSecond(arguments), 0) << secondOutput.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return output().count(delivered) > before; }, 10000))
            << arguments.join(u' ').toStdString() << "\n" << output().toStdString();
    }
    // The file landed on a shelf of the running instance, which keeps it in that shelf's file
    // (by its bookmark, the path's bytes).
    const QByteArray bookmark = file.toUtf8().toBase64();
    const auto onAShelf = [&] {
        // A fresh QDir for each poll, as QDir keeps a listing it has read and could miss a shelf
        // file written later.
        const QDir shelves(home.filePath(QStringLiteral("data/Kavvo/Shelves")));
        for (const QString &name : shelves.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile saved(shelves.filePath(name));
            if (name != QStringLiteral("index.json") && saved.open(QIODevice::ReadOnly) &&
                saved.readAll().contains(bookmark))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(onAShelf, 10000)) << output().toStdString();
    // A text too long for an argument comes on standard input.
    const qsizetype before = output().count(QStringLiteral("Delivered 1 item(s)"));
    // 200 * 1024 is 204,800 bytes, more than the 131,072 Linux takes in a single argument with 4
    // KiB pages.
    EXPECT_EQ(runSecond({QStringLiteral("--share-text"), QStringLiteral("-")}, QByteArray(200 * 1024, 'w')), 0)
        << secondOutput.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return output().count(QStringLiteral("Delivered 1 item(s)")) > before; }, 10000))
        << output().toStdString();
    EXPECT_EQ(runSecond({}), 0) << secondOutput.toStdString();
    EXPECT_FALSE(output().contains(QStringLiteral("some shared words")));
    EXPECT_FALSE(output().contains(QStringLiteral("text=hi")));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, NothingToAddFromTheSelectionIsAnErrorOfTheClient)
{
    startFirst();
    // The offscreen platform has no selection.
    EXPECT_EQ(runSecond({QStringLiteral("--add-selection")}), 1);
    EXPECT_TRUE(secondOutput.contains(QStringLiteral("Kavvo couldn’t find any files, links or text to add.")))
        << secondOutput.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, HostileClientsLeaveTheInstanceResponsive)
{
    startFirst();
    const QByteArray socketPath = QFile::encodeName(home.filePath(QStringLiteral("run/kavvo/instance.sock")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, 108 bytes on Linux; the zeroed struct supplies the
    // terminating null.
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    auto connected = [&address] {
        // Close-on-exec keeps these sockets out of the second process started below, so the test
        // alone holds the client ends.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        return fd;
    };
    std::vector<int> clients;
    // 200 at once that say nothing, one that sends garbage, one that sends a line longer than
    // any request may be.
    for (int i = 0; i < 200; ++i)
        clients.push_back(connected());
    const int garbage = connected();
    clients.push_back(garbage);
    const QByteArray nonsense("\x01\x02 not json\n");
    // With MSG_NOSIGNAL a peer that has already hung up makes send return an error; without it
    // SIGPIPE would end the test process.
    EXPECT_GT(::send(garbage, nonsense.constData(), size_t(nonsense.size()), MSG_NOSIGNAL), 0);
    const int overlong = connected();
    clients.push_back(overlong);
    const QByteArray line(2 * 1024 * 1024, 'x');
    // The socket blocks, and 2 MiB can exceed its buffer, so send may wait until the instance
    // reads on or hangs up. On its own thread it does not hold up the hand-over below.
    std::thread writer([overlong, &line] { ::send(overlong, line.constData(), size_t(line.size()), MSG_NOSIGNAL); });

    const qsizetype before = output().count(QStringLiteral("Delivered 1 item(s)"));
    EXPECT_EQ(runSecond({QStringLiteral("kavvo://add?text=hi")}), 0) << secondOutput.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return output().count(QStringLiteral("Delivered 1 item(s)")) > before; }, 10000))
        << output().toStdString();
    // Joined before the descriptors are closed and the line goes away, as the thread uses both.
    writer.join();
    for (const int fd : clients)
        ::close(fd);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, AStaleSocketFromACrashedRunDoesNotStopTheNextOne)
{
    startFirst();
    // On Unix this sends SIGKILL, which leaves the program no chance to remove its socket; the
    // check below makes sure the file is really there.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("run/kavvo/instance.sock"))));

    first.close();
    firstOutput.clear();
    startFirst();
    EXPECT_EQ(runSecond({QStringLiteral("kavvo://new")}), 0) << secondOutput.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return output().contains(QStringLiteral("for a new shelf")); }, 10000))
        << output().toStdString();
}

} // namespace
