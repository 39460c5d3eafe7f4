/*
 * Checks when the portal's platform theme is chosen and how the version of its file chooser is
 * read from the session bus. The choice is a plain function of the requested theme and the
 * version, so a table covers it. The bus tests change DBUS_SESSION_BUS_ADDRESS for the whole
 * process and put it back at their end. The last one runs a private bus daemon with a fake portal
 * on it.
 */
#include <gtest/gtest.h>

#include "platform/desktop/DesktopPortal.h"
#include "support/TempHome.h"

#include <QDBusConnection>
#include <QProcess>
#include <QThread>

TEST(DesktopPortal, ThePortalsThemeOnlyWhenNoThemeIsAskedForAndItsChooserTakesFolders)
{
    struct Case
    {
        QByteArray requested;
        // nullopt means no portal answered, which is not the same as an old version.
        std::optional<uint> version;
        QByteArray expected;
    };
    // Version 3 is the lowest that gets the portal's theme, and only while nothing is requested.
    const Case cases[] = {
        {"", 3, "xdgdesktopportal"},
        {"", 4, "xdgdesktopportal"},
        {"", 2, ""},            // can't choose folders
        {"", std::nullopt, ""}, // no portal runs
        {"gtk3", 4, ""},        // the user's choice stands
        {"kde", std::nullopt, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopPortal::platformThemeFor(c.requested, c.version), c.expected)
            << c.requested.toStdString() << " " << c.version.value_or(0);
}

TEST(DesktopPortal, WithoutASessionBusNothingIsAskedAndNoneIsLaunched)
{
    TempHome home; // its runtime folder has no bus socket
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(DesktopPortal::fileChooserVersion(), std::nullopt);
    // An unset variable and an empty one both read as empty here, and both are left unset.
    if (!address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

namespace {

// The file chooser of a portal, as far as its version goes.
class FakeFileChooser : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)

public:
    // Any version would do, as long as the test below expects the same one.
    uint version() const { return 3; }
};

} // namespace

TEST(DesktopPortal, ReadsTheRunningPortalsFileChooserVersion)
{
    TempHome home;
    QProcess daemon;
    // The daemon prints its address to standard output, where the first line is read below;
    // --nofork keeps it the child process that kill() ends.
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000))
        GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QByteArray address = daemon.readLine().trimmed();
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    // Without a portal on the bus, none is started.
    EXPECT_EQ(DesktopPortal::fileChooserVersion(), std::nullopt);

    // The portal answers from a thread of its own while the question waits on this one.
    QThread portalThread;
    portalThread.start();
    // Has no parent, since an object with one can't be moved to another thread.
    auto *chooser = new FakeFileChooser;
    chooser->moveToThread(&portalThread);
    bool registered = false;
    // Runs in the chooser's thread and blocks until done, so the captured references stay valid
    // and `registered` is set when it is checked.
    QMetaObject::invokeMethod(
        chooser,
        [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("portal"));
            // The object comes before the service name, so whoever sees the name on the bus finds
            // the chooser already there.
            registered = bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), chooser,
                                            QDBusConnection::ExportAllProperties)
                         && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(registered);
    EXPECT_EQ(DesktopPortal::fileChooserVersion(), 3u);

    // The connection is closed and the chooser deleted in the chooser's own thread, while its
    // event loop still runs; after quit() this blocking call would never return.
    QMetaObject::invokeMethod(
        chooser,
        [chooser] {
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
            delete chooser;
        },
        Qt::BlockingQueuedConnection);
    portalThread.quit();
    portalThread.wait();
    daemon.kill();
    daemon.waitForFinished();
    if (saved.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

#include "DesktopPortalTest.moc"
