// The active and running applications read from root properties, which the test sets itself
// in place of a window manager.
#include <gtest/gtest.h>

#include "platform/x11/SourceAppsX11.h"
#include "platform/x11/X11Layers.h"
#include "platform/x11/XConnection.h"
#include "support/x11/OtherClientWindows.h"

#include <optional>

namespace {

class SourceAppsX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        // Held in an optional because it needs the connection, which may be used only after the
        // check above. TearDown empties it while x11 is still alive, and does nothing if SetUp
        // stopped early.
        others.emplace(*x11.connection());
    }
    void TearDown() override { others.reset(); }

    X11Layers x11;
    std::optional<OtherClientWindows> others;
    QList<WindowAppIdentity> resolved;
};

} // namespace

TEST_F(SourceAppsX11Test, ActiveAndRunningApplicationsFromTheWindowManagersLists)
{
    // The resolver names every window by its GTK id, else its class.
    SourceAppsX11 apps(
        *x11.connection(),
        [this](const WindowAppIdentity &identity) -> std::optional<SourceApp> {
            // Keeps each identity in the order asked, so the test can see what was read from a
            // window and not just the name made from it.
            resolved.append(identity);
            const QString id = identity.gtkApplicationId.isEmpty() ? identity.wmClass : identity.gtkApplicationId;
            return SourceApp{id, id.toUpper(), {}};
        },
        [](const QString &id) -> std::optional<QString> { return id == "org.installed.App" ? std::optional<QString>("Installed") : std::nullopt; });

    EXPECT_EQ(apps.activeApp(), std::nullopt) << "no window manager, no active window";

    // The class property holds two strings, each ended by a NUL, so the length is given
    // explicitly: 18 + 18 = 36 here. Without it the text would stop at the first NUL.
    const xcb_window_t editor = others->window("org.gnome.TextEditor", QByteArray("gnome-text-editor\0Gnome-text-editor\0", 36));
    const xcb_window_t editor2 = others->window("org.gnome.TextEditor", {});
    const xcb_window_t term = others->window({}, QByteArray("xterm\0XTerm\0", 12), nullptr);
    const xcb_window_t dock = others->window({}, QByteArray("panel\0Panel\0", 12), "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_window_t own = others->window("app.kavvo.Kavvo", {});
    const xcb_window_t silent = others->window({}, {});
    // Of these six windows two applications remain: the editors share one id, the dock is left out
    // for its type, own for its id, and silent for having no identity.
    others->setRoot("_NET_CLIENT_LIST", {editor, dock, term, own, editor2, silent});
    others->setRoot("_NET_ACTIVE_WINDOW", {term});

    const std::optional<SourceApp> active = apps.activeApp();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->id, "XTerm");
    // The first identity ever resolved is the terminal's, so the earlier call without an active
    // window never reached the resolver.
    EXPECT_EQ(resolved.value(0), (WindowAppIdentity{"", "", "xterm", "XTerm"}));

    QStringList running;
    for (const SourceApp &app : apps.runningApps())
        running.append(app.id);
    EXPECT_EQ(running, (QStringList{"org.gnome.TextEditor", "XTerm"})) << "distinct, ordinary windows, not Kavvo";

    EXPECT_EQ(apps.name("XTerm"), "XTERM") << "a running application's name";
    EXPECT_EQ(apps.name("org.installed.App"), "Installed");
    EXPECT_EQ(apps.name("org.nowhere"), std::nullopt);

    // The resolver answers any identity, even an empty one, so the nullopt has to come from
    // SourceAppsX11 itself.
    others->setRoot("_NET_ACTIVE_WINDOW", {silent});
    EXPECT_EQ(apps.activeApp(), std::nullopt) << "a window that says nothing";
}
