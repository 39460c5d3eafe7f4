// "Never Record an App" over the real window manager lists: only applications with ordinary
// windows are offered, never Kavvo itself, and never docks or other special windows. The test
// sets the root's client list itself in place of a window manager.

#include <gtest/gtest.h>

#include "clipboard/engine/ClipboardHistory.h"
#include "platform/x11/SourceAppsX11.h"
#include "platform/x11/X11Layers.h"
#include "platform/x11/XConnection.h"
#include "support/FakeSystemClipboard.h"
#include "views/settings/ClipboardSettingsSection.h"

#include <QMenu>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class NeverRecordMenuTest : public ::testing::Test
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
        xcb_delete_property(c, x11.connection()->root(), atom("_NET_CLIENT_LIST"));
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
    // A window of the application `gtkId`, of the given window type.
    xcb_window_t window(const QByteArray &gtkId, const char *type)
    {
        const xcb_window_t id = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, x11.connection()->root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), 8,
                            uint32_t(gtkId.size()), gtkId.constData());
        const xcb_atom_t value = atom(type);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &value);
        windows.push_back(id);
        return id;
    }

    X11Layers x11;
    xcb_connection_t *c = nullptr;
    std::vector<xcb_window_t> windows;
};

} // namespace

TEST_F(NeverRecordMenuTest, OffersOrdinaryWindowsOfOtherApplicationsOnly)
{
    SourceAppsX11 apps(
        *x11.connection(),
        [](const WindowAppIdentity &identity) -> std::optional<SourceApp> {
            return SourceApp{identity.gtkApplicationId, identity.gtkApplicationId.section(QLatin1Char('.'), -1), {}};
        },
        [](const QString &) { return std::nullopt; });
    const std::vector<xcb_window_t> list{
        window("org.gnome.TextEditor", "_NET_WM_WINDOW_TYPE_NORMAL"),
        window("org.example.Panel", "_NET_WM_WINDOW_TYPE_DOCK"),
        window("app.kavvo.Kavvo", "_NET_WM_WINDOW_TYPE_NORMAL"),
        window("org.example.Splash", "_NET_WM_WINDOW_TYPE_SPLASH"),
        window("org.gnome.Calculator", "_NET_WM_WINDOW_TYPE_NORMAL"),
    };
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x11.connection()->root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW,
                        32, uint32_t(list.size()), list.data());
    xcb_flush(c);

    FakeSystemClipboard board;
    ClipboardHistory history(std::nullopt, board);
    SettingsServices services;
    services.clipboardHistory = [&history] { return &history; };
    services.sourceApps = &apps;
    ClipboardSettingsSection section(services);
    section.fillNeverRecordMenu();
    QStringList offered;
    for (const QAction *action : section.neverRecordMenu()->actions())
        offered.append(action->text());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Calculator"), QStringLiteral("TextEditor")}));

    section.neverRecordMenu()->actions().front()->trigger();
    EXPECT_EQ(history.ignoredBundleIDs(), QSet<QString>{QStringLiteral("org.gnome.Calculator")});
}
