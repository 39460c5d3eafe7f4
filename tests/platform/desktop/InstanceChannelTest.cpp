#include <gtest/gtest.h>

#include "platform/desktop/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <thread>

#include <unistd.h>

namespace {

class InstanceChannelTest : public ::testing::Test
{
protected:
    // Sends from another thread while this one runs the listening channel's event loop.
    std::optional<InstanceChannel::Reply> sendWhileServing(const InstanceChannel::Request &request)
    {
        std::optional<InstanceChannel::Reply> reply;
        bool done = false;
        std::thread client([&] {
            reply = InstanceChannel::sendToRunning(socketPath, request, std::chrono::seconds(5));
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        client.join();
        return reply;
    }

    QTemporaryDir runtime;
    QString socketPath = runtime.path() + QStringLiteral("/kavvo/instance.sock");
    QList<InstanceChannel::Request> received;
    InstanceChannel::Handler recorder = [this](const InstanceChannel::Request &request) {
        received.append(request);
        return InstanceChannel::Reply{};
    };
};

TEST_F(InstanceChannelTest, RequestsFollowTheArguments)
{
    QTemporaryDir work;
    QFile(work.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    const struct
    {
        QStringList arguments;
        InstanceChannel::Request expected;
    } cases[] = {
        {{}, {QStringLiteral("reopen"), {}}},
        {{QStringLiteral("kavvo://share")}, {QStringLiteral("url"), {QStringLiteral("kavvo://share")}}},
        {{QStringLiteral("KAVVO:add")}, {QStringLiteral("url"), {QStringLiteral("KAVVO:add")}}},
        {{QStringLiteral("notes.txt")},
         {QStringLiteral("open"), {QUrl::fromLocalFile(work.filePath(QStringLiteral("notes.txt"))).toString()}}},
        {{QStringLiteral("file:///a/b"), QStringLiteral("kavvo://x")},
         {QStringLiteral("open"), {QStringLiteral("file:///a/b"), QStringLiteral("kavvo://x")}}},
        {{QStringLiteral("https://example.com/")}, {QStringLiteral("open"), {QStringLiteral("https://example.com/")}}},
    };
    for (const auto &[arguments, expected] : cases) {
        const InstanceChannel::Request request = InstanceChannel::requestFor(arguments, work.path());
        EXPECT_EQ(request.cmd, expected.cmd) << arguments.join(u' ').toStdString();
        EXPECT_EQ(request.args, expected.args) << arguments.join(u' ').toStdString();
    }
}

TEST_F(InstanceChannelTest, NothingAnswersWhenNoInstanceListens)
{
    EXPECT_EQ(InstanceChannel::sendToRunning(socketPath, {QStringLiteral("reopen"), {}}, std::chrono::seconds(1)),
              std::nullopt);
}

TEST_F(InstanceChannelTest, ARequestReachesTheListeningInstance)
{
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen(recorder));
    const InstanceChannel::Request request{QStringLiteral("open"), {QStringLiteral("file:///tmp/a b.txt")}};
    const auto reply = sendWhileServing(request);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->ok);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.front(), request);
}

TEST_F(InstanceChannelTest, TheSocketAndItsFolderArePrivateToTheUser)
{
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen(recorder));
    const QFileInfo folder(QFileInfo(socketPath).absolutePath());
    EXPECT_EQ(folder.permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                     | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    const QFileInfo socket(socketPath);
    EXPECT_EQ(socket.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther), QFileDevice::Permissions());
}

TEST_F(InstanceChannelTest, AStaleSocketFileIsReplaced)
{
    QDir().mkpath(QFileInfo(socketPath).absolutePath());
    {
        InstanceChannel crashed(socketPath);
        ASSERT_TRUE(crashed.listen(recorder));
    }
    // A crash leaves the file behind; a plain file in its place is just as stale.
    QFile::remove(socketPath);
    QFile(socketPath).open(QIODevice::WriteOnly);
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen(recorder));
    EXPECT_TRUE(sendWhileServing({QStringLiteral("reopen"), {}}).has_value());
}

TEST_F(InstanceChannelTest, AnUnwritableRuntimeFolderLeavesTheAppWithoutTheChannel)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes to any folder";
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    InstanceChannel channel(socketPath);
    EXPECT_FALSE(channel.listen(recorder));
    EXPECT_FALSE(channel.isListening());
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(InstanceChannelTest, AFileInPlaceOfTheSocketFolderLeavesTheAppWithoutTheChannel)
{
    QFile(QFileInfo(socketPath).absolutePath()).open(QIODevice::WriteOnly);
    InstanceChannel channel(socketPath);
    EXPECT_FALSE(channel.listen(recorder));
    EXPECT_FALSE(channel.isListening());
}

TEST_F(InstanceChannelTest, GarbageGetsAnErrorAndTheChannelKeepsServing)
{
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen(recorder));
    const QByteArray garbage[] = {"not json\n", "{\"cmd\":1,\"args\":[]}\n", "{\"cmd\":\"open\",\"args\":[1]}\n",
                                  QByteArray("\x00\xff\xfe\n", 4)};
    for (const QByteArray &bytes : garbage) {
        QByteArray answer;
        bool done = false;
        std::thread client([&] {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(5000)) {
                socket.write(bytes);
                socket.waitForBytesWritten(5000);
                while (!socket.canReadLine() && socket.waitForReadyRead(5000)) { }
                answer = socket.readLine();
            }
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        client.join();
        EXPECT_TRUE(answer.contains("\"ok\":false")) << bytes.toStdString();
    }
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(sendWhileServing({QStringLiteral("reopen"), {}}).has_value());
}

} // namespace
