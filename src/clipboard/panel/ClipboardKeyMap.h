#pragma once

#include "clipboard/views/ClipboardKey.h"

#include <Qt>

#include <optional>

class QKeyEvent;

// Turns the clipboard panel's key presses into commands before the focused widget sees them:
// the arrows move, Return and Enter copy and close, Ctrl+1 to Ctrl+9 copy a row, Ctrl+P pins,
// Ctrl+Backspace deletes. Modifiers must match exactly over Ctrl, Shift, Alt, Meta and Caps
// Lock; the keypad's flag is ignored, so keypad digits and Enter count like the others.
namespace ClipboardKeyMap {

// The command of a key with those modifiers; none for keys the focused widget should get.
std::optional<ClipboardKey> key(int qtKey, Qt::KeyboardModifiers modifiers, bool capsLock);

// The command of a key press, with Caps Lock read from the event's X11 modifier state (never
// on under other platforms).
std::optional<ClipboardKey> key(const QKeyEvent &event);

} // namespace ClipboardKeyMap
