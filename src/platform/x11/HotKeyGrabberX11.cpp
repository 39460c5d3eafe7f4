/*
 * Translates Mac key codes and Carbon masks into X keycodes and modifier masks, grabs them on the
 * root window and turns matching presses into registry calls. grab() records each success in
 * m_grabs, and handleEvent() looks presses up there once the lock modifiers are stripped. A
 * keyboard mapping change releases every grab, reads the modifier masks again and repeats the
 * translation. Waiting for a reply can leave events in xcb's own queue, so such waits are followed
 * by scheduleDrain().
 */
#include "platform/x11/HotKeyGrabberX11.h"

#include "platform/x11/XConnection.h"

#include <xcb/xcb_keysyms.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// Keysyms (X11/keysymdef.h).
constexpr xcb_keysym_t kKeysymS = 0x0073;
constexpr xcb_keysym_t kKeysymV = 0x0076;
constexpr xcb_keysym_t kKeysymSuperL = 0xffeb;
constexpr xcb_keysym_t kKeysymSuperR = 0xffec;
constexpr xcb_keysym_t kKeysymNumLock = 0xff7f;

// Carbon modifier masks.
constexpr quint32 kCmdKey = 0x0100;
constexpr quint32 kShiftKey = 0x0200;
constexpr quint32 kOptionKey = 0x0800;
constexpr quint32 kControlKey = 0x1000;
constexpr quint32 kKnownCarbonMask = kCmdKey | kShiftKey | kOptionKey | kControlKey;

// xcb allocates replies with malloc and leaves them to the caller to free.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

HotKeyGrabberX11::HotKeyGrabberX11(XConnection &connection, HotKeyRegistry &registry)
    : m_connection(&connection), m_registry(registry)
{
    xcb_connection_t *c = connection.connection();
    m_symbols = xcb_key_symbols_alloc(c);
    // Must follow the allocation of m_symbols, where the Super and Num Lock keycodes are looked
    // up.
    readModifierMasks();

    // With detectable auto-repeat the server sends a held key's repeats as presses alone,
    // without a release before each one.
    Reply<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr),
        &std::free);
    // Without this, repeats come as release-and-press pairs, which handleEvent() recognises by
    // their equal key and time.
    if (xkb && xkb->supported) {
        std::free(xcb_xkb_per_client_flags_reply(
            c,
            xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
            nullptr));
    }
    m_filter = connection.addEventFilter([this](const xcb_generic_event_t *event) { return handleEvent(event); });
    connection.scheduleDrain();
}

HotKeyGrabberX11::~HotKeyGrabberX11()
{
    // The filter's lambda captured `this`, so it must not outlive the grabber.
    if (m_connection)
        m_connection->removeEventFilter(m_filter);
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

// Finds which of Mod1 to Mod5 carry Super and Num Lock, since keymaps differ. If the query fails
// both masks stay 0: maskFor() then refuses Carbon control and variants() leaves Num Lock out.
void HotKeyGrabberX11::readModifierMasks()
{
    xcb_connection_t *c = m_connection->connection();
    m_superMask = 0;
    m_numLockMask = 0;
    Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!mapping || !m_symbols)
        return;
    const auto keycodesOf = [this](xcb_keysym_t keysym) {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(m_symbols, keysym),
                                                                   &std::free);
        std::vector<xcb_keycode_t> result;
        // The list ends with XCB_NO_SYMBOL and is null when no key bears the keysym, which gives
        // an empty result.
        for (const xcb_keycode_t *code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code)
            result.push_back(*code);
        return result;
    };
    const std::vector<xcb_keycode_t> super = [&] {
        auto left = keycodesOf(kKeysymSuperL);
        const auto right = keycodesOf(kKeysymSuperR);
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }();
    const std::vector<xcb_keycode_t> numLock = keycodesOf(kKeysymNumLock);
    const xcb_keycode_t *table = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // Modifiers Mod1 to Mod5 (indexes 3 to 7); Shift, Lock and Control are fixed.
    for (int modifier = 3; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            // The table has one row of perModifier keycodes per modifier, with 0 in unused slots.
            // With 4 per row, Mod4 (index 6) starts at entry 24 and gives the mask 1 << 6 = 0x40.
            const xcb_keycode_t code = table[modifier * perModifier + i];
            if (code == 0)
                continue;
            const auto holds = [code](const std::vector<xcb_keycode_t> &codes) {
                return std::find(codes.begin(), codes.end(), code) != codes.end();
            };
            if (!m_superMask && holds(super))
                m_superMask = uint16_t(1u << modifier);
            if (!m_numLockMask && holds(numLock))
                m_numLockMask = uint16_t(1u << modifier);
        }
    }
    m_connection->scheduleDrain();
}

// Looks the key up by its letter's keysym, so it follows the current X layout, not a physical
// position. Returns 0 when the code is not listed or the layout lacks the letter; real X keycodes
// start at 8.
xcb_keycode_t HotKeyGrabberX11::keycodeFor(quint32 keyCode) const
{
    xcb_keysym_t keysym = 0;
    switch (keyCode) {
    case 1: // S on the ANSI layout
        keysym = kKeysymS;
        break;
    case 9: // V
        keysym = kKeysymV;
        break;
    default:
        return 0;
    }
    if (!m_symbols)
        return 0;
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(m_symbols, keysym),
                                                               &std::free);
    return codes && codes.get()[0] != XCB_NO_SYMBOL ? codes.get()[0] : 0;
}

std::optional<uint16_t> HotKeyGrabberX11::maskFor(quint32 carbonModifiers) const
{
    // Carbon's command, option, shift and control are Control, Mod1, Shift and Super.
    uint16_t mask = 0;
    if (carbonModifiers & kCmdKey)
        mask |= XCB_MOD_MASK_CONTROL;
    if (carbonModifiers & kOptionKey)
        mask |= XCB_MOD_MASK_1;
    if (carbonModifiers & kShiftKey)
        mask |= XCB_MOD_MASK_SHIFT;
    if (carbonModifiers & kControlKey) {
        // Dropping the modifier instead would grab too much: control+V would take plain V.
        if (!m_superMask)
            return std::nullopt;
        mask |= m_superMask;
    }
    return mask;
}

// X matches a passive grab's modifiers exactly, so each lock combination needs its own grab. Mask
// 0x05 with Num Lock on 0x10 gives 0x05, 0x07, 0x15 and 0x17.
std::vector<uint16_t> HotKeyGrabberX11::variants(uint16_t mask) const
{
    std::vector<uint16_t> result{mask, uint16_t(mask | XCB_MOD_MASK_LOCK)};
    if (m_numLockMask) {
        result.push_back(uint16_t(mask | m_numLockMask));
        result.push_back(uint16_t(mask | XCB_MOD_MASK_LOCK | m_numLockMask));
    }
    return result;
}

bool HotKeyGrabberX11::grabVariants(xcb_keycode_t keycode, uint16_t mask)
{
    xcb_connection_t *c = m_connection->connection();
    const std::vector<uint16_t> masks = variants(mask);
    std::vector<xcb_void_cookie_t> cookies;
    for (const uint16_t variant : masks) {
        // All requests go out before the first check waits, and being checked, a refusal comes
        // back to the loop below instead of arriving as an event.
        cookies.push_back(xcb_grab_key_checked(c, 0, m_connection->root(), variant, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    }
    bool allTaken = true;
    std::vector<uint16_t> taken;
    for (size_t i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookies[i])) {
            allTaken = false;
            std::free(error);
        } else {
            taken.push_back(masks[i]);
        }
    }
    // A partial set would make the key work or fail with the state of the locks.
    if (!allTaken) {
        for (const uint16_t variant : taken)
            xcb_ungrab_key(c, keycode, m_connection->root(), variant);
        xcb_flush(c);
    }
    m_connection->scheduleDrain();
    return allTaken;
}

// Works out the variants from the present m_numLockMask, so it must run before that mask is read
// anew.
void HotKeyGrabberX11::ungrabVariants(xcb_keycode_t keycode, uint16_t mask)
{
    xcb_connection_t *c = m_connection->connection();
    for (const uint16_t variant : variants(mask))
        xcb_ungrab_key(c, keycode, m_connection->root(), variant);
    xcb_flush(c);
}

bool HotKeyGrabberX11::grab(quint32 id, quint32 keyCode, quint32 carbonModifiers)
{
    // Unknown modifier bits are refused, not ignored, as the key taken would differ from the one
    // asked for.
    if (!m_connection || m_grabs.count(id) || (carbonModifiers & ~kKnownCarbonMask))
        return false;
    const xcb_keycode_t keycode = keycodeFor(keyCode);
    if (keycode == 0)
        return false;
    const std::optional<uint16_t> found = maskFor(carbonModifiers);
    if (!found)
        return false;
    const uint16_t mask = *found;
    // Grabbing again what this client holds would not fail in X; a second registration of
    // one key is refused here instead, as the first one would lose its grab with it.
    for (const auto &[otherID, other] : m_grabs) {
        if (other.keycode == keycode && other.mask == mask)
            return false;
    }
    if (!grabVariants(keycode, mask))
        return false;
    // The Mac form is kept beside the X form so that regrabAll() can translate it again.
    m_grabs.emplace(id, Grab{keyCode, carbonModifiers, keycode, mask});
    return true;
}

void HotKeyGrabberX11::ungrab(quint32 id)
{
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    const Grab grab = found->second;
    m_grabs.erase(found);
    if (!m_connection)
        return; // the connection, and with it every grab, went with the application
    ungrabVariants(grab.keycode, grab.mask);
    // The release may no longer reach this client; a keycode left here would make the first press
    // after a new grab look like a repeat.
    m_down.erase(grab.keycode);
}

void HotKeyGrabberX11::regrabAll()
{
    // Released first, while m_numLockMask still describes the variants that were grabbed.
    for (const auto &[id, grab] : m_grabs) {
        // Keycode 0 marks an inert key; X would read it as any key.
        if (grab.keycode != 0)
            ungrabVariants(grab.keycode, grab.mask);
    }
    readModifierMasks();
    m_down.clear();
    for (auto &[id, grab] : m_grabs) {
        // A key that is gone from the new layout, or now taken, stays registered but inert.
        const std::optional<uint16_t> mask = maskFor(grab.carbonModifiers);
        grab.keycode = keycodeFor(grab.keyCode);
        grab.mask = mask.value_or(0);
        if (grab.keycode != 0 && (!mask || !grabVariants(grab.keycode, grab.mask)))
            grab.keycode = 0;
    }
}

bool HotKeyGrabberX11::handleEvent(const xcb_generic_event_t *event)
{
    // The top bit only marks events sent by another client.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        auto *notify = reinterpret_cast<xcb_mapping_notify_event_t *>(const_cast<xcb_generic_event_t *>(event));
        // Refreshed before regrabAll(), whose lookups read this table.
        if (m_symbols)
            xcb_refresh_keyboard_mapping(m_symbols, notify);
        if (notify->request != XCB_MAPPING_POINTER)
            regrabAll();
        return false; // other layers may want to know too
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (type == XCB_KEY_RELEASE) {
        m_down.erase(key->detail);
        m_lastReleaseKey = key->detail;
        m_lastReleaseTime = key->time;
        return false;
    }
    // With Num Lock on 0x10, a state of 0x15 becomes 0x05 and equals the stored mask.
    const uint16_t state = key->state & ~uint16_t(XCB_MOD_MASK_LOCK | m_numLockMask);
    quint32 matched = 0;
    for (const auto &[id, grab] : m_grabs) {
        if (grab.keycode != 0 && grab.keycode == key->detail && grab.mask == state) {
            matched = id;
            break;
        }
    }
    // 0 can mean no match because the registry never hands it out.
    if (matched == 0)
        return false;
    // Either no release came since the last press, or the release carried this press's own
    // timestamp, as in an auto-repeat pair.
    const bool repeat =
        m_down.count(key->detail) || (key->detail == m_lastReleaseKey && key->time == m_lastReleaseTime);
    // Marked before dispatch: the closure may ungrab this key, which erases the mark, and
    // inserting afterwards would leave it stale.
    m_down.insert(key->detail);
    if (!repeat)
        m_registry.dispatch(matched); // may release or register hot keys
    return true;
}
