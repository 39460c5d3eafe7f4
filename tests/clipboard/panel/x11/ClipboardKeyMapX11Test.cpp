/*
 * Checks that under X11 a key event's native Lock bit counts as Caps Lock and leaves Down without
 * a command.
 */
#include <gtest/gtest.h>

#include "clipboard/panel/ClipboardKeyMap.h"

#include <QKeyEvent>

TEST(ClipboardKeyMapX11Test, CapsLockIsReadFromTheX11KeyState)
{
    const QKeyEvent plain(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, 0, 0, 0);
    EXPECT_TRUE(ClipboardKeyMap::key(plain));
    const QKeyEvent locked(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, 0, 0, 0x2);
    EXPECT_FALSE(ClipboardKeyMap::key(locked));
}
