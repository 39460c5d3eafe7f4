#pragma once

#include "platform/x11/GlobalHotKey.h"
#include "platform/x11/HotKeyRegistry.h"
#include "platform/x11/OwnWindowLayer.h"

#include <memory>

class HotKeyGrabber;
class HotKeyGrabberX11;
class PointerMonitor;
class PointerMonitorX11;
class SelectionWatcher;
class SelectionWatcherX11;
class WindowActivation;
class WindowActivationX11;
class XConnection;

// Kavvo's X11 layers, made once by the application and handed to whoever uses them: its own
// X connection, the hot-key table and the key grabber over that connection, and the window
// activation; and, from the start, the layer that keeps Kavvo's own windows above its panels.
// The connection is opened on first use; a server that can't be reached is tried again at the
// next use, and going without X11 is logged once. GUI thread only; made and
// dropped while the application exists.
class X11Layers
{
public:
    X11Layers();
    ~X11Layers();
    X11Layers(const X11Layers &) = delete;
    X11Layers &operator=(const X11Layers &) = delete;

    // True when the application runs on X11 (XWayland included) and the connection is open:
    // global hot keys, drag triggers and other applications' clipboard need it.
    bool hasX11() { return connection() != nullptr; }
    // The connection; null without X11.
    XConnection *connection();

    HotKeyRegistry &hotKeys() { return m_hotKeys; }
    // The display server's key grabber; null without X11.
    HotKeyGrabber *hotKeyGrabber();
    // The window manager's activation; null without X11.
    WindowActivation *windowActivation();

    // Left-button presses anywhere and the pointer; null without X11 or XInput 2.2.
    PointerMonitor *pointerMonitor();
    // Counts the owners of "XdndSelection", which every drag that starts takes; null without
    // X11 or XFixes.
    SelectionWatcher *dragSelection();
    // Counts the owners of CLIPBOARD, which every copy in any application takes; null without
    // X11 or XFixes.
    SelectionWatcher *clipboardChanges();

    // A hot key registered with the display server's grabber; null when it can't be had (see
    // GlobalHotKey::create). It must go before the layers.
    std::unique_ptr<GlobalHotKey> createHotKey(quint32 keyCode, quint32 modifiers, GlobalHotKey::Handler handler);

private:
    OwnWindowLayer m_ownWindows;
    HotKeyRegistry m_hotKeys;
    std::unique_ptr<XConnection> m_connection;
    std::unique_ptr<HotKeyGrabberX11> m_grabber;
    std::unique_ptr<WindowActivationX11> m_activation;
    std::unique_ptr<PointerMonitorX11> m_pointer;
    std::unique_ptr<SelectionWatcherX11> m_dragSelection;
    std::unique_ptr<SelectionWatcher> m_clipboardChanges;
    bool m_pointerTried = false;
    bool m_dragSelectionTried = false;
    bool m_clipboardChangesTried = false;
    bool m_reported = false;
};
