/*
 * Drives DesktopServicesLinux against substitutes for the desktop: a fake file manager on a
 * private bus, a callback that records the URLs it is given, and a small script put on PATH.
 * Revealing files is expected to go over the bus first and to fall back to opening a folder
 * through the callback when nobody there answers. Mail is checked through the argument list and
 * through the exit status of the script. Bus answers and process exits arrive through the event
 * loop, so those tests spin it before they look at what was recorded. The tests that need a bus
 * skip themselves when none could be started.
 */
#include <gtest/gtest.h>

#include "platform/desktop/DesktopServicesLinux.h"
#include "support/QtPrinters.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Stands in for the file manager on a private bus and records what it is asked to show.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;
    QStringList startupIds;

public Q_SLOTS:
    // The slot is exported as it is declared, so its name and argument types are the D-Bus method
    // and its signature: renaming or retyping it would make the call miss.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown.append(uris);
        startupIds.append(startupId);
    }
};

// A bus of our own, so that no real file manager is asked.
class PrivateBus
{
public:
    // Each failure (no program, no start, no output within 5 seconds) leaves m_address empty,
    // which is what isRunning() looks at.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_process.setProgram(daemon);
        // With --nofork the daemon stays the child process that the destructor can kill;
        // --print-address makes it write its address as a line on standard output.
        m_process.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        m_process.start();
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Qt keeps named connections in a process-wide list until they are disconnected by name,
        // so they are dropped here, before their daemon is killed.
        for (const QString &name : m_names)
            QDBusConnection::disconnectFromBus(name);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool isRunning() const { return !m_address.isEmpty(); }

    // Give each party a new name: for a name already in use Qt hands back the existing connection
    // instead of opening another.
    QDBusConnection connect(const QString &name)
    {
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_process;
    QString m_address;
    QStringList m_names;
};

struct OpenedUrls
{
    QList<QUrl> urls;
    DesktopServicesLinux::UrlOpener opener()
    {
        // Answers true, as if the URL had been opened. It writes through this, so a test that
        // reads urls declares the object before the services that hold the callable.
        return [this](const QUrl &url) {
            urls.append(url);
            return true;
        };
    }
};

TEST(DesktopServicesLinuxTest, RevealAsksTheFileManagerOnceForEveryPath)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection fileManagerBus = bus.connect(QStringLiteral("kavvo-test-file-manager"));
    FakeFileManager fileManager;
    // The object goes on the bus before the service name does, so whoever finds the name also
    // finds the object.
    ASSERT_TRUE(fileManagerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                              QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fileManagerBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    OpenedUrls opened;
    DesktopServicesLinux services(bus.connect(QStringLiteral("kavvo-test-client")), opened.opener());

    services.reveal({QStringLiteral("/home/me/Report 2024.pdf"), QStringLiteral("/home/me/Photos/é.jpg")});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.shown.isEmpty(); }));
    // One call per path would deliver a second call shortly after the first; this pause lets it
    // arrive, so that the count of 1 means something.
    QTest::qWait(20);
    ASSERT_EQ(fileManager.shown.size(), 1);
    EXPECT_EQ(fileManager.shown.first(),
              (QStringList{QStringLiteral("file:///home/me/Report%202024.pdf"),
                           QStringLiteral("file:///home/me/Photos/%C3%A9.jpg")}));
    EXPECT_EQ(fileManager.startupIds.first(), QString());
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(DesktopServicesLinuxTest, WithoutAFileManagerRevealOpensTheFirstFolder)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    OpenedUrls opened;
    DesktopServicesLinux services(bus.connect(QStringLiteral("kavvo-test-lonely-client")), opened.opener());

    // The bus works but no test object has taken the file manager's name, so the fallback comes
    // only after a failed call. The parents differ, /home/me/Docs and /home/me, and just the first
    // is opened.
    services.reveal({QStringLiteral("/home/me/Docs/a.txt"), QStringLiteral("/home/me/b.txt")});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/me/Docs"))});
}

TEST(DesktopServicesLinuxTest, WithoutABusRevealOpensTheFirstFolderAtOnce)
{
    OpenedUrls opened;
    // A name that was never connected gives a disconnected QDBusConnection. With no reply to wait
    // for, the URL must be there as soon as reveal() returns.
    DesktopServicesLinux services(QDBusConnection(QStringLiteral("kavvo-test-no-bus")), opened.opener());

    services.reveal({QStringLiteral("/srv/share/x.iso")});
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/srv/share"))});

    EXPECT_TRUE(services.open(QStringLiteral("/srv/share/x.iso")));
    EXPECT_EQ(opened.urls.last(), QUrl::fromLocalFile(QStringLiteral("/srv/share/x.iso")));
}

TEST(DesktopServicesLinuxTest, MailGetsOneAttachPerFileAndNoShell)
{
    // Spaces, quotes and a leading dash stay inside their own argument.
    const QStringList paths{QStringLiteral("/home/me/a b.pdf"), QStringLiteral("/home/me/it's \"x\".png"),
                            QStringLiteral("/home/me/-n.txt")};
    EXPECT_EQ(DesktopServicesLinux::emailArguments(paths),
              (QStringList{QStringLiteral("--attach"), paths.at(0), QStringLiteral("--attach"), paths.at(1),
                           QStringLiteral("--attach"), paths.at(2)}));
    DesktopServicesLinux services(QDBusConnection(QStringLiteral("kavvo-test-no-bus")), OpenedUrls().opener());
    // Nothing to attach answers false. result() blocks this thread, so the answer can't depend on
    // its event loop.
    EXPECT_FALSE(services.composeEmail({}).result());
}

// The answer is xdg-email's: whether it could be started, then its exit status (it fails when
// no mail program is set up).
TEST(DesktopServicesLinuxTest, MailAnswersWhetherAMailProgramTookTheFiles)
{
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("arguments"));
    const QByteArray savedPath = qgetenv("PATH");
    // Runs composeEmail() with an xdg-email that exits with the given code, or with none at all
    // for nullopt. For example 3 writes a script ending in "exit 3", and the answer is false.
    const auto withOpener = [&](std::optional<int> exitCode) {
        QFile::remove(bin.filePath(QStringLiteral("xdg-email")));
        if (exitCode) {
            QFile opener(bin.filePath(QStringLiteral("xdg-email")));
            EXPECT_TRUE(opener.open(QIODevice::WriteOnly));
            opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(record) + "'\nexit "
                         + QByteArray::number(*exitCode) + "\n");
            // Closed before it is run, as Linux refuses to execute a file that is still open for
            // writing.
            opener.close();
            opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // PATH holds the temporary folder alone, so an xdg-email installed on the machine can't be
        // found in its place.
        qputenv("PATH", QFile::encodeName(bin.path()));
        DesktopServicesLinux services(QDBusConnection(QStringLiteral("kavvo-test-no-bus")), OpenedUrls().opener());
        QFuture<bool> answer = services.composeEmail({QStringLiteral("/home/me/a b.pdf")});
        const bool settled = QTest::qWaitFor([&] { return answer.isFinished(); }, 10000);
        qputenv("PATH", savedPath);
        EXPECT_TRUE(settled);
        // An unsettled answer counts as false without asking for result(), which would block.
        return settled && answer.result();
    };

    EXPECT_FALSE(withOpener(std::nullopt)) << "no xdg-email at all";
    EXPECT_FALSE(withOpener(3)) << "xdg-email found no mail program";
    EXPECT_TRUE(withOpener(0));
    // The script truncates the record on each run, so this is what the last run got: one argument
    // per line, the space kept inside the path.
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(recorded.readAll(), QByteArray("--attach\n/home/me/a b.pdf\n"));
}

} // namespace

#include "DesktopServicesLinuxTest.moc"
