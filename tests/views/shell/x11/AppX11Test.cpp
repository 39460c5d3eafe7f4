// Reopening against a real X server. No window manager runs there: the test's own connection
// listens on the root window, where the manager would read the activation request.
#include <gtest/gtest.h>

#include "app/LibraryViewModel.h"
#include "platform/desktop/ShelfInboxControl.h"
#include "platform/x11/WindowActivation.h"
#include "platform/x11/X11Layers.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeTextClipboard.h"
#include "views/shell/App.h"
#include "views/shell/LibraryWindow.h"
#include "views/shell/ShelfEntryPoints.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

TEST(AppX11, ASecondKavvoRestoresTheMinimizedWindowAndAsksTheWindowManagerToActivateIt)
{
    X11Layers x11;
    ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
    // Without a session bus, the toolkit's look-ups on it would have libdbus try to launch one
    // for the X display, which leaks when it fails; a bus address that leads nowhere fails at once.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavvo-test-bus");
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                  &xcb_disconnect);
    xcb_connection_t *manager = connection.get();
    ASSERT_EQ(xcb_connection_has_error(manager), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(manager, root, XCB_CW_EVENT_MASK, &events);
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(manager, xcb_intern_atom(manager, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t activeWindow = atom->atom;
    std::free(atom);

    FakeFolderChooser chooser;
    FakeTextClipboard clipboard;
    LibraryEnvironment environment;
    environment.folderChooser = &chooser;
    environment.clipboard = &clipboard;
    // No shelves take part here.
    struct NoShelves final : ShelfEntryPoints
    {
        void installSystemEntryPoints() override { }
    } shelves;
    struct NoInbox final : ShelfInboxControl
    {
        void receive(const QList<QUrl> &) override { }
        void handleGetURL(const QString &) override { }
        bool addSelection() override { return false; }
    } inbox;
    App app(LibraryContainer{LibraryContainer::inMemory(), std::nullopt}, environment, shelves, inbox);
    app.setWindowActivation(x11.windowActivation());
    QSignalSpy started(&app, &App::startedUp);
    app.reopen();
    ASSERT_TRUE(!started.isEmpty() || started.wait(5000));
    LibraryWindow *window = app.libraryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->showMinimized();
    // Only requests from now on count.
    std::free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr));
    while (xcb_generic_event_t *event = xcb_poll_for_event(manager))
        std::free(event);

    app.handle({QStringLiteral("reopen"), {}});
    EXPECT_FALSE(window->isMinimized());
    std::optional<xcb_client_message_event_t> request;
    (void)QTest::qWaitFor(
        [&] {
            while (xcb_generic_event_t *event = xcb_poll_for_event(manager)) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                // The toolkit's own request (source 1) is sent only where a manager says it takes them.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == activeWindow
                    && message->data.data32[0] == 2 && !request)
                    request = *message;
                std::free(event);
            }
            return request.has_value();
        },
        5000);
    ASSERT_TRUE(request.has_value()) << "no activation request reached the root window";
    EXPECT_EQ(request->window, window->winId());
    EXPECT_NE(request->data.data32[1], 0u) << "the request carries the server's time";
}
