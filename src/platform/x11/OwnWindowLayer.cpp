#include "platform/x11/OwnWindowLayer.h"

#include "platform/x11/ToolkitX11.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr char kNormalLayer[] = "kavvoNormalLayer";
constexpr char kLifted[] = "kavvoLiftedAbovePanels";

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};

// Adds or takes away the "above" state in the _NET_WM_STATE of a window that is not mapped
// yet. The toolkit merges its own states into what it finds there as it maps the window, and
// the window manager reads the property as it manages it. (Changing the toolkit's own "stays
// on top" flag instead would make it replace the native window by a new one.)
void setAboveBeforeMapping(xcb_connection_t *connection, xcb_window_t window, bool above)
{
    const xcb_atom_t state = ToolkitX11::atom(connection, "_NET_WM_STATE");
    const xcb_atom_t aboveState = ToolkitX11::atom(connection, "_NET_WM_STATE_ABOVE");
    if (state == XCB_NONE || aboveState == XCB_NONE)
        return;
    const std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    std::vector<xcb_atom_t> states;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        states.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    const bool has = std::find(states.begin(), states.end(), aboveState) != states.end();
    if (has == above)
        return;
    if (above)
        states.push_back(aboveState);
    else
        states.erase(std::remove(states.begin(), states.end(), aboveState), states.end());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}

bool bypassesWindowManager(const QWindow &window)
{
    const Qt::WindowType type = window.type();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || type == Qt::SplashScreen
        || window.flags().testFlag(Qt::BypassWindowManagerHint);
}

// A window of the application in the "above" layer: a panel, or a window put there while a
// panel shows.
bool standsAbove(const QWindow &window)
{
    return window.isVisible() && window.isTopLevel() && !bypassesWindowManager(window)
        && (window.flags().testFlag(Qt::WindowStaysOnTopHint) || OwnWindowLayer::isLifted(window));
}

bool mayBeLifted(const QWindow &window)
{
    return window.isTopLevel() && !bypassesWindowManager(window) && !window.property(kNormalLayer).toBool()
        && !window.flags().testFlag(Qt::WindowStaysOnTopHint) && !window.flags().testFlag(Qt::WindowStaysOnBottomHint);
}

} // namespace

OwnWindowLayer::OwnWindowLayer(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

OwnWindowLayer::~OwnWindowLayer() = default;

void OwnWindowLayer::keepInNormalLayer(QWindow &window)
{
    window.setProperty(kNormalLayer, true);
}

bool OwnWindowLayer::isLifted(const QWindow &window)
{
    return window.property(kLifted).toBool();
}

bool OwnWindowLayer::eventFilter(QObject *watched, QEvent *event)
{
    // A window hears of its showing after its native window exists and before it maps.
    if (event->type() != QEvent::Show || !watched->isWindowType())
        return false;
    auto *window = static_cast<QWindow *>(watched);
    xcb_connection_t *connection = ToolkitX11::connection();
    if (!connection || !window->handle())
        return false;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const bool panelShows = std::any_of(windows.begin(), windows.end(), [window](const QWindow *other) {
        return other != window && standsAbove(*other);
    });
    const bool lift = panelShows && mayBeLifted(*window);
    // Taken back only where it was given: a window's own "above" state is its own.
    if (lift || isLifted(*window))
        setAboveBeforeMapping(connection, static_cast<xcb_window_t>(window->winId()), lift);
    window->setProperty(kLifted, lift);
    return false;
}
