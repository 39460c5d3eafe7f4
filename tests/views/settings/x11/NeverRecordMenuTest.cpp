// "Never Record an App" over the real window manager lists: only applications with ordinary
// windows are offered, never Kavvo itself, and never docks or other special windows. The test
// sets the root's client list itself in place of a window manager.

#include <gtest/gtest.h>

#include "clipboard/engine/ClipboardHistory.h"
#include "platform/core/Executors.h"
#include "platform/x11/SourceAppsX11.h"
#include "platform/x11/X11Layers.h"
#include "platform/x11/XConnection.h"
#include "support/FakeSystemClipboard.h"
#include "support/x11/OtherClientWindows.h"
#include "views/settings/ClipboardSettingsSection.h"

#include <QMenu>

#include <optional>
#include <vector>

namespace {

// Each test gets a fresh X connection and a fresh set of foreign windows. The assertion in SetUp
// is fatal, so without an X server the test body does not run and the connection is not
// dereferenced.
class NeverRecordMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        others.emplace(*x11.connection());
    }
    void TearDown() override { others.reset(); }

    X11Layers x11;
    // Optional because it needs the connection, which is dereferenced only once SetUp has found an
    // X server. TearDown empties it while x11 is still alive.
    std::optional<OtherClientWindows> others;
};

} // namespace

TEST_F(NeverRecordMenuTest, OffersOrdinaryWindowsOfOtherApplicationsOnly)
{
    // The first callback keeps the whole id and takes the part after the last dot as the name, so
    // "org.gnome.TextEditor" becomes "TextEditor". The second callback finds nothing for any
    // argument.
    SourceAppsX11 apps(
        *x11.connection(),
        [](const WindowAppIdentity &identity) -> std::optional<SourceApp> {
            return SourceApp{identity.gtkApplicationId, identity.gtkApplicationId.section(QLatin1Char('.'), -1), {}};
        },
        [](const QString &) { return std::nullopt; });
    // TextEditor stands before Calculator here, while the menu is expected to offer Calculator
    // first, so the list's own order must not show through.
    const std::vector<xcb_window_t> list{
        others->window("org.gnome.TextEditor", {}, "_NET_WM_WINDOW_TYPE_NORMAL"),
        others->window("org.example.Panel", {}, "_NET_WM_WINDOW_TYPE_DOCK"),
        others->window("app.kavvo.Kavvo", {}, "_NET_WM_WINDOW_TYPE_NORMAL"),
        others->window("org.example.Splash", {}, "_NET_WM_WINDOW_TYPE_SPLASH"),
        others->window("org.gnome.Calculator", {}, "_NET_WM_WINDOW_TYPE_NORMAL"),
    };
    others->setRoot("_NET_CLIENT_LIST", list);

    FakeSystemClipboard board;
    Executors executors;
    ClipboardHistory history(std::nullopt, board, executors);
    SettingsServices services;
    services.clipboardHistory = [&history] { return &history; };
    services.sourceApps = &apps;
    ClipboardSettingsSection section(services);
    // Filled by a direct call, so the menu need not be opened on screen.
    section.fillNeverRecordMenu();
    QStringList offered;
    for (const QAction *action : section.neverRecordMenu()->actions())
        offered.append(action->text());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Calculator"), QStringLiteral("TextEditor")}));

    // The first entry is Calculator. Its full id must be stored, not the short name that the menu
    // shows.
    section.neverRecordMenu()->actions().front()->trigger();
    EXPECT_EQ(history.ignoredBundleIDs(), QSet<QString>{QStringLiteral("org.gnome.Calculator")});
}
