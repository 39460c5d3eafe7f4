// Kavvo's own windows over a real X server, as the clipboard history meets them: a copy made
// while one is active comes from Kavvo, and "Never Record an App" never offers Kavvo. The test
// sets the root's window lists itself in place of a window manager.
#include <gtest/gtest.h>

#include "clipboard/recorder/SourceAppResolver.h"
#include "platform/desktop/DesktopEntriesLinux.h"
#include "platform/x11/SourceAppsX11.h"
#include "platform/x11/WindowDesktopFile.h"
#include "platform/x11/X11Layers.h"
#include "platform/x11/XConnection.h"
#include "support/x11/OtherClientWindows.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include <optional>

namespace {

class OwnWindowsX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        others.emplace(*x11.connection());
    }
    void TearDown() override { others.reset(); }

    X11Layers x11;
    std::optional<OtherClientWindows> others;
};

} // namespace

TEST_F(OwnWindowsX11Test, KavvosWindowsAreKavvoWithOrWithoutItsInstalledEntry)
{
    const QString previousId = QGuiApplication::desktopFileName();
    const auto restore = qScopeGuard([&previousId] { QGuiApplication::setDesktopFileName(previousId); });
    QGuiApplication::setDesktopFileName(SourceAppsX11::ownId());
    WindowDesktopFile naming(*qGuiApp);
    QWidget own;
    own.setWindowTitle(QStringLiteral("Kavvo"));
    own.show();
    const auto ownWindow = xcb_window_t(own.winId());
    const xcb_window_t term = others->window({}, QByteArray("xterm\0XTerm\0", 12));

    // What Kavvo's window says of itself: its desktop id, and the window class the toolkit makes
    // of the application's name, which the shipped entry's StartupWMClass names.
    EXPECT_EQ(others->property(ownWindow, others->atom("_KDE_NET_WM_DESKTOP_FILE")), QByteArray("app.kavvo.Kavvo"));
    const QByteArray wmClass = others->property(ownWindow, XCB_ATOM_WM_CLASS);
    ASSERT_EQ(wmClass.split('\0').value(1), QByteArray("Kavvo"));
    // A Kavvo window that names no desktop id (of a Kavvo that did not name it), seen only by its class.
    const xcb_window_t classOnly = others->window({}, wmClass);

    QTemporaryDir dir;
    const QString applications = dir.path() + QStringLiteral("/applications");
    QDir().mkpath(applications);
    const struct
    {
        const char *what;
        bool installed;
        xcb_window_t active;
    } cases[] = {
        {"not installed", false, ownWindow},
        {"installed", true, ownWindow},
        {"installed, a window with its class only", true, classOnly},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        if (each.installed) {
            QFile entry(applications + QStringLiteral("/app.kavvo.Kavvo.desktop"));
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Kavvo\nExec=kavvo %U\nStartupWMClass=Kavvo\n");
        }
        DesktopEntriesLinux entries({applications});
        SourceAppResolver resolver(entries, {applications});
        SourceAppsX11 apps(
            *x11.connection(), [&resolver](const WindowAppIdentity &identity) { return resolver.resolve(identity); },
            [&resolver](const QString &id) { return resolver.name(id); });
        others->setRoot("_NET_CLIENT_LIST", {term, each.active});
        others->setRoot("_NET_ACTIVE_WINDOW", {each.active});

        // A copy made while Kavvo is in front comes from Kavvo, under its own id.
        const std::optional<SourceApp> active = apps.activeApp();
        ASSERT_TRUE(active);
        EXPECT_EQ(active->id, SourceAppsX11::ownId());
        EXPECT_EQ(active->name, QStringLiteral("Kavvo"));
        // Never among the applications one may choose not to record.
        QStringList running;
        for (const SourceApp &app : apps.runningApps())
            running.append(app.id);
        EXPECT_EQ(running, QStringList{QStringLiteral("XTerm")});
    }
}
