// The tray items on a real X server when Kavvo starts before the desktop's tray: they dock
// once a tray starts, and again after it restarts.
#include <gtest/gtest.h>

#include "shelf/model/ShelfStore.h"
#include "shelf/windows/PinnedShelfStatusItem.h"
#include "shelf/windows/ShelfStatusItem.h"

#include <QGuiApplication>
#include <QList>
#include <QSystemTrayIcon>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Stands in for the desktop's tray, as the XEmbed system tray protocol has it: on a connection
// of its own it owns the selection _NET_SYSTEM_TRAY_S0 with a window, announces itself with a
// MANAGER message on the root window, and records the windows that ask it to dock them. It
// goes, its window with it, when destroyed.
class TrayManager
{
public:
    TrayManager() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_selection = atom("_NET_SYSTEM_TRAY_S0");
        m_opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 200, 32, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);

        xcb_client_message_event_t announcement{};
        announcement.response_type = XCB_CLIENT_MESSAGE;
        announcement.format = 32;
        announcement.window = screen->root;
        announcement.type = atom("MANAGER");
        announcement.data.data32[0] = XCB_CURRENT_TIME;
        announcement.data.data32[1] = m_selection;
        announcement.data.data32[2] = m_window;
        xcb_send_event(m_connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&announcement));
        xcb_flush(m_connection);
    }
    ~TrayManager()
    {
        if (m_window != XCB_NONE)
            xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }
    TrayManager(const TrayManager &) = delete;
    TrayManager &operator=(const TrayManager &) = delete;

    bool ownsTheTray() const
    {
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr),
            &std::free);
        return m_window != XCB_NONE && owner && owner->owner == m_window;
    }

    // The windows that asked to dock so far, reading what has arrived.
    const QList<xcb_window_t> &docked()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                // SYSTEM_TRAY_REQUEST_DOCK is opcode 0; the icon's window follows.
                if (message->type == m_opcode && message->format == 32 && message->data.data32[1] == 0)
                    m_docked.append(message->data.data32[2]);
            }
            std::free(event);
        }
        return m_docked;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_opcode = XCB_NONE;
    QList<xcb_window_t> m_docked;
};

} // namespace

TEST(ShelfTrayX11Test, IconsPutUpBeforeTheTrayDockWhenItStartsAndAgainWhenItRestarts)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the session starts without a tray";

    // The app's item and a pinned shelf's item, made while no tray runs.
    ShelfStatusItem item([] { return ShelfTrayMenu::State{}; }, {});
    item.install();
    ShelfStore shelf(QUuid::createUuid(), QStringLiteral("Inbox"), ShelfColor::blue, ShelfKind::regular(), true,
                     std::nullopt);
    PinnedShelfStatusItem pinned(&shelf, {});
    QTest::qWait(100);

    {
        TrayManager tray;
        ASSERT_TRUE(tray.ownsTheTray());
        EXPECT_TRUE(QTest::qWaitFor([&] { return tray.docked().size() >= 2; }, 5000))
            << tray.docked().size() << " of the two icons docked";
        EXPECT_EQ(tray.docked().size(), 2);
        EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    }
    // The tray goes away, then comes back (a desktop panel restarting).
    EXPECT_TRUE(QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
    TrayManager restarted;
    ASSERT_TRUE(restarted.ownsTheTray());
    EXPECT_TRUE(QTest::qWaitFor([&] { return restarted.docked().size() >= 2; }, 5000))
        << restarted.docked().size() << " of the two icons docked again";
    EXPECT_EQ(restarted.docked().size(), 2);
}
