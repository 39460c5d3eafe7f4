#pragma once

#include <Qt>
#include <QtGlobal>

// What a key press in a library window does: a pure rule over the key, its modifiers, where
// the keyboard focus is and the library's state, so that every case can be checked without a
// window. FileKeyboardShortcuts feeds it real events and performs its answer.
namespace LibraryKeys {

enum class Action {
    none,             // not handled: the key goes on to the focused widget and the menus
    selectAll,        // Ctrl+A
    undoTrash,        // Ctrl+Z
    openSelected,     // Ctrl+O, Ctrl+Down, Return, keypad Enter
    trashSelected,    // Ctrl+Backspace, Ctrl+Delete
    endSelectionMode, // Escape in selection mode
    keepPrimaryOnly,  // Escape with several files selected
    clearSelection    // Escape with one file selected
};

// Where the key was pressed.
struct Focus
{
    bool inLibraryWindow = true; // the active window is this library window
    bool editingText = false;    // a text field or text editor has the keyboard focus
    bool modalOpen = false;      // a modal dialog (or a sheet of the window) is open
};

// What the library holds at the moment of the key.
struct State
{
    bool showsFileBrowser = false;
    bool canUndoTrash = false;     // the last move to the Trash can be put back
    bool hasSelectedFiles = false; // the selection resolves to at least one file
    bool isSelectionMode = false;
    qsizetype selectedCount = 0; // ids in the selection
    bool hasPrimary = false;     // a primary selected file
};

// Whether `key` is one of the keys the rule can act on (with some modifiers and state).
bool concerns(int key);

// The action for a key press. Modifiers must match exactly over Ctrl, Shift, Alt and Meta
// (the keypad flag is ignored, so keypad Enter counts as a plain key); Caps Lock counts as a
// modifier, so with it on no key is handled.
Action decide(int key, Qt::KeyboardModifiers modifiers, bool capsLock, const Focus &focus, const State &state);

} // namespace LibraryKeys
