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
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class OwnWindowsX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        c = x11.connection()->connection();
    }
    void TearDown() override
    {
        if (!c)
            return;
        for (const char *name : {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST"})
            xcb_delete_property(c, x11.connection()->root(), atom(name));
        for (const xcb_window_t window : windows)
            xcb_destroy_window(c, window);
        xcb_flush(c);
    }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }
    QByteArray property(xcb_window_t window, xcb_atom_t name)
    {
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        QByteArray value;
        if (reply && reply->type != XCB_NONE)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }
    // A window of another client with this WM_CLASS, of the ordinary type.
    xcb_window_t window(const QByteArray &wmClass)
    {
        const xcb_window_t id = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, x11.connection()->root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        const xcb_atom_t normal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &normal);
        windows.push_back(id);
        return id;
    }
    void setRoot(const char *name, const std::vector<xcb_window_t> &value)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x11.connection()->root(), atom(name), XCB_ATOM_WINDOW, 32,
                            uint32_t(value.size()), value.data());
        xcb_flush(c);
    }

    X11Layers x11;
    xcb_connection_t *c = nullptr;
    std::vector<xcb_window_t> windows;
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
    const xcb_window_t term = window(QByteArray("xterm\0XTerm\0", 12));

    // What Kavvo's window says of itself: its desktop id, and the window class the toolkit makes
    // of the application's name, which the shipped entry's StartupWMClass names.
    EXPECT_EQ(property(ownWindow, atom("_KDE_NET_WM_DESKTOP_FILE")), QByteArray("app.kavvo.Kavvo"));
    const QByteArray wmClass = property(ownWindow, XCB_ATOM_WM_CLASS);
    ASSERT_EQ(wmClass.split('\0').value(1), QByteArray("Kavvo"));
    // A Kavvo window that names no desktop id (of a Kavvo that did not name it), seen only by its class.
    const xcb_window_t classOnly = window(wmClass);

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
        setRoot("_NET_CLIENT_LIST", {term, each.active});
        setRoot("_NET_ACTIVE_WINDOW", {each.active});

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
