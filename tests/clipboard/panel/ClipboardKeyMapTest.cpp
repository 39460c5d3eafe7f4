/*
 * Checks how a key press becomes a clipboard panel command. One test sends a table of keys,
 * modifiers and Caps Lock states through the three-argument ClipboardKeyMap::key(); the other
 * gives whole QKeyEvents to the overload that finds the lock state itself. Expected and actual
 * commands are both turned into text by describe() before they are compared, so a failure prints
 * the kind and row.
 */
#include <gtest/gtest.h>

#include "clipboard/panel/ClipboardKeyMap.h"

#include <QKeyEvent>

namespace {

using Kind = ClipboardKey::Kind;

// Kind and row both go into the text, so two quick copies of different rows do not compare equal.
std::string describe(const std::optional<ClipboardKey> &key)
{
    if (!key)
        return "none";
    return std::to_string(int(key->kind)) + "/" + std::to_string(key->row);
}

} // namespace

TEST(ClipboardKeyMapTest, KeysAndModifiersToCommands)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    struct Case
    {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        // Passed on its own because Qt::KeyboardModifiers has no flag for Caps Lock.
        bool capsLock;
        std::optional<ClipboardKey> expected;
    };
    const std::optional<ClipboardKey> none;
    // Accepted combinations stand beside near misses, since the modifiers must match exactly:
    // Ctrl+Backspace removes, while the same with Shift or Caps Lock gives nothing. The keypad
    // flag is the exception, so Ctrl with keypad 5 is still quickCopy(5). The digits are tried at
    // their edges: 1 and 9 copy, 0 does not.
    const QList<Case> cases{
        {"up", Qt::Key_Up, {}, false, ClipboardKey::of(Kind::up)},
        {"down", Qt::Key_Down, {}, false, ClipboardKey::of(Kind::down)},
        {"keypad arrow", Qt::Key_Down, keypad, false, ClipboardKey::of(Kind::down)},
        {"shift up", Qt::Key_Up, Qt::ShiftModifier, false, none},
        {"up with Caps Lock", Qt::Key_Up, {}, true, none},
        {"ctrl down", Qt::Key_Down, ctrl, false, none},
        {"return", Qt::Key_Return, {}, false, ClipboardKey::of(Kind::copyAndClose)},
        {"keypad enter", Qt::Key_Enter, keypad, false, ClipboardKey::of(Kind::copyAndClose)},
        {"ctrl return", Qt::Key_Return, ctrl, false, none},
        {"alt enter", Qt::Key_Enter, Qt::AltModifier, false, none},
        {"ctrl backspace", Qt::Key_Backspace, ctrl, false, ClipboardKey::of(Kind::remove)},
        {"backspace", Qt::Key_Backspace, {}, false, none},
        {"shift ctrl backspace", Qt::Key_Backspace, ctrl | Qt::ShiftModifier, false, none},
        {"ctrl backspace with Caps Lock", Qt::Key_Backspace, ctrl, true, none},
        {"ctrl delete", Qt::Key_Delete, ctrl, false, none},
        {"ctrl 1", Qt::Key_1, ctrl, false, ClipboardKey::quickCopy(1)},
        {"ctrl 9", Qt::Key_9, ctrl, false, ClipboardKey::quickCopy(9)},
        {"ctrl keypad 5", Qt::Key_5, ctrl | keypad, false, ClipboardKey::quickCopy(5)},
        {"ctrl 0", Qt::Key_0, ctrl, false, none},
        {"shift ctrl 1", Qt::Key_1, ctrl | Qt::ShiftModifier, false, none},
        {"shift ctrl !", Qt::Key_Exclam, ctrl | Qt::ShiftModifier, false, none},
        {"meta 1", Qt::Key_1, Qt::MetaModifier, false, none},
        {"1", Qt::Key_1, {}, false, none},
        {"ctrl p", Qt::Key_P, ctrl, false, ClipboardKey::of(Kind::togglePin)},
        {"ctrl p with Caps Lock", Qt::Key_P, ctrl, true, none},
        {"ctrl alt p", Qt::Key_P, ctrl | Qt::AltModifier, false, none},
        {"p", Qt::Key_P, {}, false, none},
        {"ctrl a", Qt::Key_A, ctrl, false, none},
        {"escape", Qt::Key_Escape, {}, false, none},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const Case &c : cases)
        EXPECT_EQ(describe(ClipboardKeyMap::key(c.key, c.modifiers, c.capsLock)), describe(c.expected)) << c.what;
}

TEST(ClipboardKeyMapTest, KeyPressEventsReadCapsLockOnlyFromX11)
{
    // Offscreen events carry no X11 state: a Lock bit there is never taken for Caps Lock.
    const QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, 0, 0, 0x2);
    EXPECT_EQ(describe(ClipboardKeyMap::key(up)), describe(ClipboardKey::of(Kind::up)));
    // The event's text is a control character and not a letter, so the command has to come from
    // the key and the modifiers.
    const QKeyEvent pin(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier, 0, 0, 0x4, "\x10");
    EXPECT_EQ(describe(ClipboardKeyMap::key(pin)), describe(ClipboardKey::of(Kind::togglePin)));
}
