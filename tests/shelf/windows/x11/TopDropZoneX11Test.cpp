// The drop zone's window on a real X server: it is left alone by the window manager, takes
// part in drag and drop, sits at the top centre and never takes the focus.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "shelf/windows/DropReceiverView.h"
#include "shelf/windows/TopDropZone.h"
#include "support/ManualClock.h"
#include "support/x11/TextDragSource.h"

using namespace std::chrono_literals;

namespace {

// The test's own connection, to look at the window as another client sees it.
class Observer
{
public:
    // A connection apart from the toolkit's, so the answers show what the server holds and not
    // what Qt believes about its window.
    Observer() : m_connection(xcb_connect(nullptr, nullptr)) { }
    ~Observer() { xcb_disconnect(m_connection); }

    // True when the window asked to bypass the window manager. A failed request gives no reply and
    // reads as false.
    bool isOverrideRedirect(xcb_window_t window) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        return reply && reply->override_redirect;
    }

    // The atom is looked up with only-if-exists set, so asking does not create the name on the
    // server; a name no client has used gives XCB_NONE and the answer is false.
    bool hasProperty(xcb_window_t window, const char *name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 1, std::strlen(name), name), nullptr),
            &std::free);
        if (!atom || atom->atom == XCB_NONE)
            return false;
        // The type alone tells whether the property is there: the server answers with type None
        // for one that is not set. One unit of the value is asked for and not looked at.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                nullptr),
            &std::free);
        return property && property->type != XCB_NONE;
    }

    // The window's rectangle on the root window.
    QRect rootGeometry(xcb_window_t window) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &std::free);
        // The geometry reply places a window relative to its parent, which need not be the root,
        // so the window's own corner (0, 0) is translated to root coordinates instead.
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, window, root, 0, 0),
                                            nullptr),
            &std::free);
        // A null rectangle when either request fails, which cannot equal the frame expected of a
        // shown window.
        if (!geometry || !origin)
            return {};
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }

    // Viewable means that the window and its ancestors are mapped. A window that has been
    // destroyed gives no reply and so counts as not viewable, which suits a wait for it to go.
    bool isViewable(xcb_window_t window) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

private:
    xcb_connection_t *m_connection;
};

} // namespace

TEST(TopDropZoneX11, AnUnmanagedDropTargetAtTheTopCentreThatNeverTakesTheFocus)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // Without a session bus, the toolkit's look-ups on it would have libdbus try to launch one
    // for the X display, which leaks when it fails; a bus address that leads nowhere fails at once.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavvo-test-bus");
    ManualClock clock;
    TopDropZone zone(clock, {});
    QScreen *screen = QGuiApplication::primaryScreen();
    zone.show(screen);
    // The observer asks the server directly, so the window must have been mapped there before the
    // checks below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(zone.window()));

    Observer observer;
    const xcb_window_t window = xcb_window_t(zone.window()->winId());
    EXPECT_TRUE(observer.isOverrideRedirect(window));
    EXPECT_TRUE(observer.hasProperty(window, "XdndAware"));
    // Compares the server's pixels with Qt's screen coordinates; the two agree only at a scale
    // factor of 1.
    EXPECT_EQ(observer.rootGeometry(window), TopDropZone::frame(screen->geometry()));
    EXPECT_NE(QGuiApplication::focusWindow(), zone.window()->windowHandle());

    zone.hide();
    // Hiding finishes after a delay on the zone's clock, so the test moves that clock by hand; the
    // wait after it gives the server real time to unmap the window.
    clock.advance(TopDropZone::orderOutDelay);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !observer.isViewable(window); }, 5000));
}

// Runs the same drag with a text and with an empty one. Both are accepted while they hover; the
// empty one is turned down only at the drop, so the source sees an accepted drag that finishes
// without success.
TEST(TopDropZoneX11, ADropFromAnotherClientGivesItsItemOrIsRefused)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavvo-test-bus");
    struct Case
    {
        QByteArray text;
        bool taken;
    };
    for (const Case &c : {Case{"a note from elsewhere", true}, Case{"", false}}) {
        SCOPED_TRACE(c.text.toStdString());
        // Clock, list and zone are made anew for each case, so the second starts with a closed
        // zone and no items.
        ManualClock clock;
        QList<ShelfItem> dropped;
        TopDropZone zone(clock, [&](const QList<ShelfItem> &items) { dropped.append(items); });
        QScreen *screen = QGuiApplication::primaryScreen();
        zone.show(screen);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(zone.window()));

        TextDragSource source(c.text);
        // The centre of the frame is in screen coordinates, as the source needs, and is well
        // inside the window wherever the screen puts it.
        source.dropOn(xcb_window_t(zone.window()->winId()), TopDropZone::frame(screen->geometry()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return source.done(); }, 10000));
        // Every drag is taken until its drop shows what it holds.
        EXPECT_TRUE(source.accepted());
        EXPECT_EQ(source.finishedWithSuccess(), c.taken);
        EXPECT_FALSE(zone.model().isTargeted());
        // A taken drop closes the zone, while a refused one leaves it open; the hover mark is gone
        // in both cases.
        EXPECT_EQ(zone.model().isOpen(), !c.taken);
        if (c.taken) {
            ASSERT_EQ(dropped.size(), 1);
            EXPECT_EQ(dropped[0].content, ShelfItem::Content::fromText(QString::fromUtf8(c.text)));
        } else {
            EXPECT_TRUE(dropped.isEmpty());
        }
    }
}
