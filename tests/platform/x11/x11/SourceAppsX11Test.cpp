// The active and running applications read from root properties, which the test sets itself
// in place of a window manager.
#include <gtest/gtest.h>

#include "platform/x11/SourceAppsX11.h"
#include "platform/x11/X11Layers.h"
#include "platform/x11/XConnection.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class SourceAppsX11Test : public ::testing::Test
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
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }
    void setString(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const QByteArray &value)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 8, uint32_t(value.size()), value.constData());
    }
    // A window saying these things about its application; type NORMAL unless given.
    xcb_window_t window(const QByteArray &gtkId, const QByteArray &wmClass, const char *type = "_NET_WM_WINDOW_TYPE_NORMAL")
    {
        const xcb_window_t id = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, x11.connection()->root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!gtkId.isEmpty())
            setString(id, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), gtkId);
        if (!wmClass.isEmpty())
            setString(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
        if (type) {
            const xcb_atom_t value = atom(type);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &value);
        }
        windows.push_back(id);
        return id;
    }
    void setRoot(const char *property, const std::vector<xcb_window_t> &value)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x11.connection()->root(), atom(property), XCB_ATOM_WINDOW, 32,
                            uint32_t(value.size()), value.data());
        xcb_flush(c);
    }

    X11Layers x11;
    xcb_connection_t *c = nullptr;
    std::vector<xcb_window_t> windows;
    QList<WindowAppIdentity> resolved;
};

} // namespace

TEST_F(SourceAppsX11Test, ActiveAndRunningApplicationsFromTheWindowManagersLists)
{
    // The resolver names every window by its GTK id, else its class.
    SourceAppsX11 apps(
        *x11.connection(),
        [this](const WindowAppIdentity &identity) -> std::optional<SourceApp> {
            resolved.append(identity);
            const QString id = identity.gtkApplicationId.isEmpty() ? identity.wmClass : identity.gtkApplicationId;
            return SourceApp{id, id.toUpper(), {}};
        },
        [](const QString &id) -> std::optional<QString> { return id == "org.installed.App" ? std::optional<QString>("Installed") : std::nullopt; });

    EXPECT_EQ(apps.activeApp(), std::nullopt) << "no window manager, no active window";

    const xcb_window_t editor = window("org.gnome.TextEditor", QByteArray("gnome-text-editor\0Gnome-text-editor\0", 36));
    const xcb_window_t editor2 = window("org.gnome.TextEditor", {});
    const xcb_window_t term = window({}, QByteArray("xterm\0XTerm\0", 12), nullptr);
    const xcb_window_t dock = window({}, QByteArray("panel\0Panel\0", 12), "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_window_t own = window("app.kavvo.Kavvo", {});
    const xcb_window_t silent = window({}, {});
    setRoot("_NET_CLIENT_LIST", {editor, dock, term, own, editor2, silent});
    setRoot("_NET_ACTIVE_WINDOW", {term});

    const std::optional<SourceApp> active = apps.activeApp();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->id, "XTerm");
    EXPECT_EQ(resolved.value(0), (WindowAppIdentity{"", "", "xterm", "XTerm"}));

    QStringList running;
    for (const SourceApp &app : apps.runningApps())
        running.append(app.id);
    EXPECT_EQ(running, (QStringList{"org.gnome.TextEditor", "XTerm"})) << "distinct, ordinary windows, not Kavvo";

    EXPECT_EQ(apps.name("XTerm"), "XTERM") << "a running application's name";
    EXPECT_EQ(apps.name("org.installed.App"), "Installed");
    EXPECT_EQ(apps.name("org.nowhere"), std::nullopt);

    setRoot("_NET_ACTIVE_WINDOW", {silent});
    EXPECT_EQ(apps.activeApp(), std::nullopt) << "a window that says nothing";
}
