/*
 * Builds the X11 helpers on demand and hands out non-owning pointers to them. Each getter first
 * goes through connection(), which opens the shared connection or returns null, and then creates
 * its object once and returns the same one on later calls. The hot-key table is shared between the
 * grabber and the hot keys made by createHotKey().
 */
#include "platform/x11/X11Layers.h"

#include "platform/core/Logging.h"
#include "platform/x11/ClipboardChangeCounter.h"
#include "platform/x11/HotKeyGrabberX11.h"
#include "platform/x11/PointerMonitorX11.h"
#include "platform/x11/SelectionWatcherX11.h"
#include "platform/x11/WindowActivationX11.h"
#include "platform/x11/XConnection.h"

X11Layers::X11Layers() = default;

// Defined here because the header only forward-declares the types held by unique_ptr. Members go
// in reverse order of declaration, so the objects built on m_connection are destroyed before it.
X11Layers::~X11Layers() = default;

XConnection *X11Layers::connection()
{
    if (m_connection)
        return m_connection.get();
    QString why;
    m_connection = XConnection::open(&why);
    if (!m_connection && !m_reported) {
        qCInfo(lcPlatform, "%s: global hot keys, drag triggers and watching other applications' clipboard are off",
               qPrintable(why));
        m_reported = true;
    }
    return m_connection.get();
}

HotKeyGrabber *X11Layers::hotKeyGrabber()
{
    XConnection *open = connection();
    if (!open)
        return nullptr;
    if (!m_grabber)
        m_grabber = std::make_unique<HotKeyGrabberX11>(*open, m_hotKeys);
    return m_grabber->connected() ? m_grabber.get() : nullptr;
}

WindowActivation *X11Layers::windowActivation()
{
    // Only checks that X11 can be reached; the activation opens a connection of its own.
    if (!connection())
        return nullptr;
    if (!m_activation)
        m_activation = std::make_unique<WindowActivationX11>();
    return m_activation->connected() ? m_activation.get() : nullptr;
}

PointerMonitor *X11Layers::pointerMonitor()
{
    if (!m_pointerTried) {
        XConnection *open = connection();
        if (!open)
            return nullptr;
        // Set only once a connection exists, so an unreachable server doesn't use up the single
        // attempt. After that a null result from create() is final, and later calls return it
        // without asking the server again. The two selection getters below work the same way.
        m_pointerTried = true;
        m_pointer = PointerMonitorX11::create(*open);
    }
    return m_pointer.get();
}

SelectionWatcher *X11Layers::dragSelection()
{
    if (!m_dragSelectionTried) {
        XConnection *open = connection();
        if (!open)
            return nullptr;
        m_dragSelectionTried = true;
        m_dragSelection = SelectionWatcherX11::create(*open, "XdndSelection");
    }
    return m_dragSelection.get();
}

SelectionWatcher *X11Layers::clipboardChanges()
{
    if (!m_clipboardChangesTried) {
        XConnection *open = connection();
        if (!open)
            return nullptr;
        m_clipboardChangesTried = true;
        m_clipboardChanges = ClipboardChangeCounter::create(*open);
    }
    return m_clipboardChanges.get();
}

std::unique_ptr<GlobalHotKey> X11Layers::createHotKey(quint32 keyCode, quint32 modifiers, GlobalHotKey::Handler handler)
{
    // The grabber may be null here; GlobalHotKey::create gets it either way.
    return GlobalHotKey::create(keyCode, modifiers, std::move(handler), m_hotKeys, hotKeyGrabber());
}
