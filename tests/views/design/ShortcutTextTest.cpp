/*
 * Checks the text shown for keyboard shortcuts: single keys, combinations and a range of keys.
 * Global hot keys take one more step, as their key code and modifier bits first become a
 * QKeySequence and then go through shortcutText like the others.
 */
#include <gtest/gtest.h>

#include "platform/x11/GlobalHotKey.h"
#include "views/design/ShortcutText.h"

TEST(ShortcutTextTest, KeysAreNamedTheLinuxWay)
{
    const struct
    {
        QKeySequence keys;
        const char *text;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), "Ctrl+Alt+C"},
        {QKeySequence(Qt::CTRL | Qt::Key_Backspace), "Ctrl+Backspace"},
        {QKeySequence(Qt::CTRL | Qt::Key_Delete), "Ctrl+Del"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "Ctrl+Shift+S"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), "Ctrl+Shift+O"},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), "Ctrl+,"},
        {QKeySequence(Qt::CTRL | Qt::Key_Down), "Ctrl+Down"},
        {QKeySequence(Qt::Key_Return), "Return"},
        {QKeySequence(Qt::Key_Space), "Space"},
        {GlobalHotKey::keySequence(GlobalHotKey::shelfDefault.keyCode, GlobalHotKey::shelfDefault.modifiers),
         "Meta+Alt+S"},
        {GlobalHotKey::keySequence(9, 0x1800), "Meta+Alt+V"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortcutText(c.keys), QString::fromUtf8(c.text));
    // A bare key combination is accepted too, not just a QKeySequence.
    EXPECT_EQ(shortcutText(QKeyCombination(Qt::ControlModifier, Qt::Key_Z)), "Ctrl+Z");
}

TEST(ShortcutTextTest, ARangeFollowsItsModifiers)
{
    // The modifier is written once, before the first key; without one, no plus sign leads the
    // range.
    EXPECT_EQ(shortcutText(Qt::ControlModifier, Qt::Key_1, Qt::Key_9), QString::fromUtf8("Ctrl+1–9"));
    EXPECT_EQ(shortcutText(Qt::NoModifier, Qt::Key_1, Qt::Key_9), QString::fromUtf8("1–9"));
}
