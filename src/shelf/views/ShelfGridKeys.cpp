/*
 * Maps a key press to an action without touching the grid or the shelf, testing the removal keys
 * first so that the modifier and Caps Lock checks apply to the letters alone.
 */
#include "shelf/views/ShelfGridKeys.h"

namespace ShelfGridKeys {

Action decide(int key, Qt::KeyboardModifiers modifiers, bool capsLock, const State &state)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return state.hasSelection ? Action::removeSelected : Action::ignored;
    // The keypad flag tells where a key sits, not what is held, so it must not spoil the exact
    // Ctrl test.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (held != Qt::ControlModifier || capsLock)
        return Action::ignored;
    switch (key) {
    case Qt::Key_C:
        return state.hasItems ? Action::copySelection : Action::ignored;
    case Qt::Key_A:
        return state.hasItems ? Action::selectAll : Action::ignored;
    case Qt::Key_Z:
        return state.canUndo ? Action::undoRemove : Action::ignored;
    default:
        return Action::ignored;
    }
}

} // namespace ShelfGridKeys
