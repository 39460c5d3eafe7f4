#pragma once

#include "platform/x11/HotKeyGrabber.h"
#include "platform/x11/HotKeyRegistry.h"
#include "platform/x11/XConnection.h"

#include <QPointer>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include <xcb/xcb.h>

struct _XCBKeySymbols;

// Hot keys as passive key grabs on the root window. Each key is grabbed with its modifiers
// alone and with Caps Lock and Num Lock added, so that either lock leaves it working. A key
// held down runs its closure once: auto-repeat presses are ignored until it is released.
class HotKeyGrabberX11 : public HotKeyGrabber
{
public:
    // A press of a taken key runs the closure `registry` holds under its registration number.
    HotKeyGrabberX11(XConnection &connection, HotKeyRegistry &registry);
    ~HotKeyGrabberX11() override;

    // False once the X connection has closed (with the application).
    bool connected() const { return !m_connection.isNull(); }

    bool grab(quint32 id, quint32 keyCode, quint32 carbonModifiers) override;
    void ungrab(quint32 id) override;

private:
    struct Grab
    {
        quint32 keyCode = 0;
        quint32 carbonModifiers = 0;
        xcb_keycode_t keycode = 0;
        uint16_t mask = 0;
    };

    bool handleEvent(const xcb_generic_event_t *event);
    void readModifierMasks();
    xcb_keycode_t keycodeFor(quint32 keyCode) const;
    // The X modifier mask of a Carbon mask; nothing when the server has no Super modifier.
    std::optional<uint16_t> maskFor(quint32 carbonModifiers) const;
    std::vector<uint16_t> variants(uint16_t mask) const;
    // Grabs every variant; on any failure undoes the ones it made. Waits for the replies.
    bool grabVariants(xcb_keycode_t keycode, uint16_t mask);
    void ungrabVariants(xcb_keycode_t keycode, uint16_t mask);
    void regrabAll();

    QPointer<XConnection> m_connection;
    HotKeyRegistry &m_registry;
    _XCBKeySymbols *m_symbols = nullptr;
    int m_filter = 0;
    uint16_t m_superMask = 0;
    uint16_t m_numLockMask = 0;
    std::map<quint32, Grab> m_grabs;
    // Keys whose press ran a closure and which have not been released since.
    std::set<xcb_keycode_t> m_down;
    // The last release, to recognise the release-and-press pairs of auto-repeat when the
    // server cannot leave them out.
    xcb_keycode_t m_lastReleaseKey = 0;
    xcb_timestamp_t m_lastReleaseTime = 0;
};
