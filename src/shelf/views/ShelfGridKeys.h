#pragma once

#include <Qt>

// What a key press does in a shelf's grid, decided from the key, its modifiers and the shelf's
// state alone. Ctrl+C, Ctrl+A and Ctrl+Z need Ctrl exactly (Shift, Alt, Meta or Caps Lock
// also held turn them off); Backspace and Delete act under any modifiers, on every repeat.
// A key that does nothing is ignored, so the rest of the window may handle it.
namespace ShelfGridKeys {

enum class Action { ignored, copySelection, selectAll, undoRemove, removeSelected };

struct State
{
    bool hasItems = false;
    bool hasSelection = false;
    bool canUndo = false;
};

Action decide(int key, Qt::KeyboardModifiers modifiers, bool capsLock, const State &state);

} // namespace ShelfGridKeys
