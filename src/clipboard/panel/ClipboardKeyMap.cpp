/*
 * Maps a key press to a panel command, or to nothing when the focused widget should have the key.
 * The overload taking an event works out Caps Lock and passes on to the other, which keeps no
 * state and decides from its arguments alone.
 */
#include "clipboard/panel/ClipboardKeyMap.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// The Lock bit of the X11 key state.
constexpr quint32 x11LockMask = 0x2;

// The keypad's Enter arrives with KeypadModifier, which this mask drops, so it still compares
// equal to NoModifier.
constexpr Qt::KeyboardModifiers counted =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

std::optional<ClipboardKey> ClipboardKeyMap::key(int qtKey, Qt::KeyboardModifiers modifiers, bool capsLock)
{
    const Qt::KeyboardModifiers held = modifiers & counted;
    const bool none = held == Qt::NoModifier && !capsLock;
    const bool ctrlOnly = held == Qt::ControlModifier && !capsLock;
    using Kind = ClipboardKey::Kind;

    switch (qtKey) {
    case Qt::Key_Up:
        if (none)
            return ClipboardKey::of(Kind::up);
        break;
    case Qt::Key_Down:
        if (none)
            return ClipboardKey::of(Kind::down);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (none)
            return ClipboardKey::of(Kind::copyAndClose);
        break;
    case Qt::Key_Backspace:
        // Backspace with anything but Ctrl alone edits the search text.
        return ctrlOnly ? std::optional(ClipboardKey::of(Kind::remove)) : std::nullopt;
    default:
        break;
    }
    // Ctrl+Up also gets this far: it passes this test, matches neither check below and yields
    // nothing.
    if (!ctrlOnly)
        return std::nullopt;
    if (qtKey == Qt::Key_P)
        return ClipboardKey::of(Kind::togglePin);
    // Qt's digit keys are consecutive: Ctrl+3 gives Key_3 - Key_0 = 3, while Ctrl+0 falls outside
    // the range.
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9)
        return ClipboardKey::quickCopy(qtKey - Qt::Key_0);
    return std::nullopt;
}

std::optional<ClipboardKey> ClipboardKeyMap::key(const QKeyEvent &event)
{
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const bool capsLock = x11 && (event.nativeModifiers() & x11LockMask) != 0;
    return key(event.key(), event.modifiers(), capsLock);
}
