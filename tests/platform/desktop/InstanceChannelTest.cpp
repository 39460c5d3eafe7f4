/*
 * Exercises InstanceChannel over real Unix sockets in a temporary runtime folder: turning
 * arguments into requests, claiming the socket path, answering, and coping with clients that are
 * silent, overlong, malformed or very many. The channel lives on the test's thread and works only
 * while that thread's event loop runs, whereas sending a request blocks. Senders therefore get a
 * thread of their own, and the test spins the loop until they report that they are done, then
 * joins them. Clients that must misbehave are bare sockets driven step by step from the test.
 */
#include <gtest/gtest.h>

#include "platform/desktop/InstanceChannel.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <thread>

#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A bare client socket, connected or not, that sends only what it is told to.
class RawClient
{
public:
    // A failed socket() leaves -1, which connectTo() and the destructor both check for.
    RawClient() : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) { }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice, so the tests keep clients in vectors through
    // unique_ptr.
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    int descriptor() const { return m_fd; }

    bool connectTo(const QString &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        // The path must be shorter than sun_path, 108 bytes on Linux; the zeroed struct supplies
        // the terminating null.
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        // The kernel completes this as soon as the client is queued at the listening socket,
        // before the channel accepts it. With the queue full it blocks until there is room.
        return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }

    // Sends as much of the bytes as fits now; false once the other end is gone.
    bool sendSome(const QByteArray &bytes)
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test program. A full buffer counts as success, so true doesn't mean that
        // any byte went out.
        const ssize_t sent = ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        return sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    }

    // The server closed its end.
    bool dropped() const
    {
        char byte;
        // Peeking leaves a waiting reply in place for a later recv(). Zero bytes means an orderly
        // close; "nothing yet" means the connection is still open; other errors count as dropped.
        const ssize_t got = ::recv(m_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int m_fd;
};

// While this lives the process can open no new descriptor, as when it has run out of them.
class NoNewDescriptors
{
public:
    NoNewDescriptors()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        // dup() returns the lowest free number, and the limit is one above the highest number that
        // may be handed out. With 0 to 11 in use it returns 12, and a limit of 12 then refuses 12
        // and up. Descriptors already open keep working.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit limited = m_saved;
        // Only the soft limit moves, so the destructor can raise it again without special rights.
        limited.rlim_cur = rlim_t(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &limited);
    }
    ~NoNewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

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
        // Joining first would stall: the sender waits for an answer that only this thread's event
        // loop can give. The 10 seconds outlast the sender's own 5, so the thread has normally
        // ended by itself before the join.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        client.join();
        return reply;
    }

    // Sends one more request to show that the channel came through whatever the test did to it. It
    // empties received first, so check earlier requests before calling this.
    void expectStillServing(const InstanceChannel &channel)
    {
        EXPECT_TRUE(channel.isListening());
        EXPECT_TRUE(QFileInfo::exists(socketPath)) << "the socket file stays";
        received.clear();
        const auto reply = sendWhileServing({QStringLiteral("reopen"), {}});
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->ok);
        EXPECT_EQ(received.size(), 1);
    }

    // Declared before socketPath, whose initialiser reads its path.
    QTemporaryDir runtime;
    // The kavvo folder doesn't exist yet; making it is up to the channel, unless a test puts
    // something there first.
    QString socketPath = runtime.path() + QStringLiteral("/kavvo/instance.sock");
    QList<InstanceChannel::Request> received;
    // Notes the request and returns a default Reply, which the sender sees as ok.
    InstanceChannel::Handler recorder = [this](const InstanceChannel::Request &request) {
        received.append(request);
        return InstanceChannel::Reply{};
    };
};

TEST_F(InstanceChannelTest, RequestsFollowTheArguments)
{
    QTemporaryDir work;
    // These two must exist, since a relative name becomes a file URL only when there is such a
    // file. The argument "words" has none and passes through unchanged.
    QFile(work.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    QFile(work.filePath(QStringLiteral("voice memo #2.mp3"))).open(QIODevice::WriteOnly);
    const QString notes = QUrl::fromLocalFile(work.filePath(QStringLiteral("notes.txt"))).toString();
    // Files go fully encoded, whatever their names hold.
    const QString memo =
        QString::fromLatin1(QUrl::fromLocalFile(work.path()).toEncoded()) + QStringLiteral("/voice%20memo%20%232.mp3");
    // No arguments means reopen. A lone kavvo: link, in either case of letters, is a url request,
    // but next to a file it is just one more thing to open. --share-text joins its words with
    // spaces into a single argument. In "voice memo #2.mp3" the # must become %23, or the rest of
    // the name would be read as a URL fragment.
    const struct
    {
        QStringList arguments;
        InstanceChannel::Request expected;
    } cases[] = {
        {{}, {QStringLiteral("reopen"), {}}},
        {{QStringLiteral("kavvo://share")}, {QStringLiteral("url"), {QStringLiteral("kavvo://share")}}},
        {{QStringLiteral("KAVVO:add")}, {QStringLiteral("url"), {QStringLiteral("KAVVO:add")}}},
        {{QStringLiteral("notes.txt")}, {QStringLiteral("open"), {notes}}},
        {{QStringLiteral("file:///a/b"), QStringLiteral("kavvo://x")},
         {QStringLiteral("open"), {QStringLiteral("file:///a/b"), QStringLiteral("kavvo://x")}}},
        {{QStringLiteral("voice memo #2.mp3")}, {QStringLiteral("open"), {memo}}},
        {{QStringLiteral("--share"), QStringLiteral("voice memo #2.mp3"),
          QString::fromUtf8("file:///a/\u00E9t\u00E9 b.txt")},
         {QStringLiteral("share"), {memo, QStringLiteral("file:///a/%C3%A9t%C3%A9%20b.txt")}}},
        {{QStringLiteral("https://example.com/")}, {QStringLiteral("open"), {QStringLiteral("https://example.com/")}}},
        {{QStringLiteral("--add-selection")}, {QStringLiteral("service"), {}}},
        {{QStringLiteral("--share"), QStringLiteral("notes.txt"), QStringLiteral("words")},
         {QStringLiteral("share"), {notes, QStringLiteral("words")}}},
        {{QStringLiteral("--share-text"), QStringLiteral("-")}, {QStringLiteral("share-text"), {QStringLiteral("-")}}},
        {{QStringLiteral("--share-text"), QStringLiteral("two"), QStringLiteral("words")},
         {QStringLiteral("share-text"), {QStringLiteral("two words")}}},
    };
    for (const auto &[arguments, expected] : cases) {
        // The second argument is the folder that relative names are resolved against.
        const InstanceChannel::Request request = InstanceChannel::requestFor(arguments, work.path());
        EXPECT_EQ(request.cmd, expected.cmd) << arguments.join(u' ').toStdString();
        EXPECT_EQ(request.args, expected.args) << arguments.join(u' ').toStdString();
    }
}

TEST_F(InstanceChannelTest, NothingAnswersWhenNoInstanceListens)
{
    // No folder and no socket file exist, so this fails at once and needs no second thread.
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

TEST_F(InstanceChannelTest, TheAnswerGoesBeforeWorkTheHandlerSetGoing)
{
    // A hand-over shows a window, whose layout and painting come in later turns of the event
    // loop: the sender hears back without waiting for them. Here that work holds the event loop
    // until the sender has heard back, so an answer sent after it would come only when the work
    // gives up, seconds later.
    QSemaphore heard;
    // The timer's receiver: destroying it cancels a call still pending.
    QObject context; // the work is left undone when the test ends first
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen([this, &heard, &context](const InstanceChannel::Request &request) {
        // Queued from inside the handler, so it runs in a later turn of the loop. It then blocks
        // this thread until the sender releases the semaphore, or for 3 seconds.
        QTimer::singleShot(0, &context, [&heard] { heard.tryAcquire(1, 3000); });
        return recorder(request);
    }));
    // Stays at -1 until the sender has its answer, so 0 ms is still told apart from "not yet".
    std::atomic<qint64> took = -1;
    std::thread client([&] {
        QElapsedTimer elapsed;
        elapsed.start();
        InstanceChannel::sendToRunning(socketPath, {QStringLiteral("reopen"), {}}, std::chrono::seconds(5));
        took = elapsed.elapsed();
        heard.release();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return took >= 0; }, 10000));
    client.join();
    // An answer sent first takes a few milliseconds, one held back by the work about 3000, so 1000
    // separates the two clearly.
    EXPECT_LT(took, 1000);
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
    // Connecting to a Unix socket on Linux needs write permission on its file, so the write bits
    // are the ones that matter here.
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
    // Binding fails when anything already has the path, and no one answers at a plain file, so
    // listen() has to clear it away first.
    ASSERT_TRUE(channel.listen(recorder));
    EXPECT_TRUE(sendWhileServing({QStringLiteral("reopen"), {}}).has_value());
}

TEST_F(InstanceChannelTest, ALiveInstanceKeepsItsSocketFromALaterOne)
{
    InstanceChannel first(socketPath);
    ASSERT_TRUE(first.listen(recorder));
    {
        // Scoped so that the refused channel is destroyed before the checks: its clean-up must not
        // take the first one's socket file along.
        InstanceChannel later(socketPath);
        EXPECT_FALSE(later.listen(recorder));
    }
    EXPECT_TRUE(QFileInfo::exists(socketPath));
    expectStillServing(first);
}

TEST_F(InstanceChannelTest, AnUnwritableRuntimeFolderLeavesTheAppWithoutTheChannel)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes to any folder";
    // Without write permission the kavvo folder can't be made inside it.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    InstanceChannel channel(socketPath);
    EXPECT_FALSE(channel.listen(recorder));
    EXPECT_FALSE(channel.isListening());
    // Gives the write permission back before QTemporaryDir removes the folder.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(InstanceChannelTest, AFileInPlaceOfTheSocketFolderLeavesTheAppWithoutTheChannel)
{
    // A plain file now has the folder's name. Unlike a stale socket file or a link, it isn't
    // replaced: listen() gives up.
    QFile(QFileInfo(socketPath).absolutePath()).open(QIODevice::WriteOnly);
    InstanceChannel channel(socketPath);
    EXPECT_FALSE(channel.listen(recorder));
    EXPECT_FALSE(channel.isListening());
}

TEST_F(InstanceChannelTest, ALinkInPlaceOfTheSocketFolderIsReplacedNeverFollowed)
{
    QTemporaryDir elsewhere;
    // QTemporaryDir makes its folder private to the user. Opening it to others first means that a
    // channel which followed the link and tightened the mode would leave a visible difference.
    ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QFileDevice::Permissions before = QFileInfo(elsewhere.path()).permissions();
    const QString folder = QFileInfo(socketPath).absolutePath();
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));

    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen(recorder));
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(elsewhere.path()).permissions(), before) << "the other folder's mode stays";
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing is made in the other folder";
    expectStillServing(channel);
}

TEST_F(InstanceChannelTest, GarbageGetsAnErrorAndTheChannelKeepsServing)
{
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen(recorder));
    // Each entry ends in a newline, so it is a complete request that fails on its contents: not
    // JSON, a command that is a number, an argument that is a number. The last gives its length
    // because it begins with a null byte, where a plain literal would seem to end.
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
                // Reads on until a whole line is there, or gives up after 5 seconds without data.
                while (!socket.canReadLine() && socket.waitForReadyRead(5000)) { }
                answer = socket.readLine();
            }
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        client.join();
        EXPECT_TRUE(answer.contains("\"ok\":false")) << bytes.toStdString();
    }
    // None of the malformed lines may reach the handler.
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(sendWhileServing({QStringLiteral("reopen"), {}}).has_value());
}

TEST_F(InstanceChannelTest, AClientWhoseRequestIsHandledIsNeitherTimedOutNorPushedOut)
{
    // A handler may run an event loop (reading another program's selection, say) for longer
    // than a client may stay silent, while more clients come than there are places.
    InstanceChannel channel(socketPath);
    channel.setClientTimeout(std::chrono::milliseconds(300));
    std::vector<std::unique_ptr<RawClient>> crowd;
    // The request being handled holds one place while twice as many clients as there are places
    // arrive. Its sender has nothing more to send, so by the clock it looks as silent as the
    // crowd; dropping it would leave the reply below empty.
    ASSERT_TRUE(channel.listen([&](const InstanceChannel::Request &request) {
        for (qsizetype i = 0; i < 2 * InstanceChannel::maxClients; ++i) {
            crowd.push_back(std::make_unique<RawClient>());
            crowd.back()->connectTo(socketPath);
        }
        // The loop runs until the whole crowd has been timed out or pushed out, a wave of places
        // at a time: longer than a client may stay silent, crowded or not.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(crowd.begin(), crowd.end(), [](const auto &client) { return client->dropped(); });
            },
            10000));
        return recorder(request);
    }));
    const auto reply = sendWhileServing({QStringLiteral("reopen"), {}});
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->ok) << qPrintable(reply->error);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(InstanceChannelTest, SilentClientsOverTheCapGiveWayToARealRequest)
{
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen(recorder));
    std::vector<std::unique_ptr<RawClient>> silent;
    // They connect without being accepted, as this thread isn't running the event loop yet. The
    // real request then queues behind three full rounds of them.
    for (qsizetype i = 0; i < 3 * InstanceChannel::maxClients; ++i) {
        silent.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(silent.back()->connectTo(socketPath));
    }
    qsizetype most = 0;
    QTimer watch;
    // Samples the number of clients every millisecond while the loop runs, to catch a moment above
    // the cap.
    QObject::connect(&watch, &QTimer::timeout, [&] { most = std::max(most, channel.clientCount()); });
    watch.start(1);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto reply = sendWhileServing({QStringLiteral("reopen"), {}});
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(received.size(), 1);
    // Each round of silent clients gave way after a short silence, long before their time-out.
    EXPECT_LT(elapsed.elapsed(), 3 * InstanceChannel::crowdedSilence.count() + 1500);
    EXPECT_LE(most, InstanceChannel::maxClients);
    // With N places, taking 3N silent clients and then the request means that at least 2N of the
    // silent ones had to leave.
    EXPECT_GE(std::count_if(silent.begin(), silent.end(), [](const auto &client) { return client->dropped(); }),
              2 * InstanceChannel::maxClients);
}

TEST_F(InstanceChannelTest, ABurstOfRequestsIsAnsweredInFull)
{
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen([&](const InstanceChannel::Request &request) {
        // Checked at each request, so the cap has to hold in the middle of the burst too.
        EXPECT_LE(channel.clientCount(), InstanceChannel::maxClients);
        return recorder(request);
    }));
    // A thousand clients connect and send their whole request before the channel takes any.
    constexpr int burst = 1000;
    std::vector<std::unique_ptr<RawClient>> clients;
    std::atomic<bool> sent = false;
    std::thread sender([&] {
        for (int i = 0; i < burst; ++i) {
            clients.push_back(std::make_unique<RawClient>());
            // Connecting blocks once the listening queue is full, so this needs its own thread
            // while the test's thread keeps accepting.
            if (clients.back()->connectTo(socketPath))
                clients.back()->sendSome("{\"cmd\":\"open\",\"args\":[\"file:///tmp/" + QByteArray::number(i)
                                         + "\"]}\n");
        }
        sent = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.load(); }, 30000));
    // The sender alone touches the vector until this join; after it the test may read the clients.
    sender.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == burst; }, 30000)) << received.size();
    int answered = 0;
    for (const auto &client : clients) {
        char answer[64] = {};
        // Reads one byte less than the zeroed buffer holds, so the text is always terminated. The
        // client must not have been closed earlier, or its reply would be lost with it.
        if (::recv(client->descriptor(), answer, sizeof answer - 1, MSG_DONTWAIT) > 0
            && QByteArray(answer).startsWith("{\"error\":\"\",\"ok\":true}"))
            ++answered;
    }
    EXPECT_EQ(answered, burst);
}

TEST_F(InstanceChannelTest, ABurstOfSlowHandOversMisleadsNoSender)
{
    // Each hand-over keeps the GUI thread busy a while (a window to show), longer in all than a
    // client once waited.
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen([this](const InstanceChannel::Request &request) {
        QElapsedTimer busy;
        busy.start();
        // A busy loop and not a wait, so that no events are handled meanwhile. At 60 ms each, 100
        // requests take 6 seconds, and the last sender has to hold out that long.
        while (busy.elapsed() < 60) {
        }
        return recorder(request);
    }));
    constexpr int burst = 100;
    std::atomic<int> answered = 0;
    std::atomic<int> finished = 0;
    std::vector<std::thread> senders;
    for (int i = 0; i < burst; ++i) {
        senders.emplace_back([&] {
            // No time-out is passed, because the default is what has to be long enough here.
            const auto reply = InstanceChannel::sendToRunning(socketPath, {QStringLiteral("reopen"), {}});
            // Counted from a hundred threads at once, hence the atomics.
            answered += reply && reply->ok ? 1 : 0;
            ++finished;
        });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished == burst; }, 60000));
    for (std::thread &sender : senders)
        sender.join();
    EXPECT_EQ(answered, burst);
    EXPECT_EQ(received.size(), burst);
}

TEST_F(InstanceChannelTest, SilentAndOverlongClientsAreDropped)
{
    InstanceChannel channel(socketPath);
    // Short, so that the silent client goes quickly, yet far above the 5 ms between the chunks
    // sent below.
    channel.setClientTimeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(channel.listen(recorder));

    RawClient silent;
    ASSERT_TRUE(silent.connectTo(socketPath));
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.dropped(); }, 5000)) << "a silent client is dropped";

    // Sends without a newline, a little at a time so that no pause reaches the time-out.
    RawClient overlong;
    ASSERT_TRUE(overlong.connectTo(socketPath));
    const QByteArray chunk(64 * 1024, 'x');
    qsizetype sent = 0;
    QElapsedTimer clock;
    clock.start();
    while (!overlong.dropped() && clock.elapsed() < 5000) {
        // Stops sending beyond twice the permitted size and then only waits for the drop. A chunk
        // is counted whole even when the socket took just part of it, so sent is an upper bound.
        if (sent <= 2 * InstanceChannel::maxRequestBytes && overlong.sendSome(chunk))
            sent += chunk.size();
        QTest::qWait(5);
    }
    EXPECT_TRUE(overlong.dropped()) << "an endless line is dropped";
    // The last chunk may start exactly at the limit, which is why one more chunk is allowed for.
    EXPECT_LE(sent, 2 * InstanceChannel::maxRequestBytes + chunk.size());
    EXPECT_EQ(channel.clientCount(), 0);
    expectStillServing(channel);
}

TEST_F(InstanceChannelTest, AFailedAcceptKeepsTheSocket)
{
    InstanceChannel channel(socketPath);
    ASSERT_TRUE(channel.listen(recorder));
    // Made before the limit falls, as each client needs a descriptor of its own. Connecting them
    // later needs no new one; only the channel's accept does.
    RawClient waiting[3];
    // The undefined-behaviour sanitizer checks the object of a member call through a pipe the
    // first time it meets its type; with no descriptor left that check would fail, so it meets
    // the type the channel pauses its accepting with here first.
    {
        RawClient any;
        QSocketNotifier notifier(any.descriptor(), QSocketNotifier::Read);
        notifier.setEnabled(false);
    }
    {
        // Declared before the limit, so the limit is lifted first at the closing brace and the log
        // capture ends after it.
        LogCapture log("app.kavvo.Platform");
        NoNewDescriptors exhausted;
        for (RawClient &client : waiting)
            ASSERT_TRUE(client.connectTo(socketPath));
        // The channel tries to accept and can't, and says so once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !log.messages().isEmpty(); }, 5000));
        EXPECT_TRUE(QFileInfo::exists(socketPath));
        EXPECT_TRUE(channel.isListening());
    }
    // The three were never refused, just left in the listening queue, so the channel must start
    // accepting again by itself, without a new connection to wake it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return channel.clientCount() == 3; }, 5000))
        << "the waiting clients are taken once descriptors are free again";
    expectStillServing(channel);
}

} // namespace
