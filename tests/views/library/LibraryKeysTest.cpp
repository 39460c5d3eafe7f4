// The library window's key rule, case by case: every key with its modifiers and condition,
// Caps Lock, text editing, a modal dialog, another active window, and the Escape ladder.

#include "views/library/LibraryKeys.h"

#include <gtest/gtest.h>

using LibraryKeys::Action;
using LibraryKeys::Focus;
using LibraryKeys::State;

namespace {

// The full state the other builders start from: file browser showing, one file selected and
// primary, a trash move to undo. It meets every state condition of the actions tested here, so a
// row that pairs it with none puts the refusal down to the key, modifiers, Caps Lock or focus.
State browsing()
{
    State state;
    state.showsFileBrowser = true;
    state.canUndoTrash = true;
    state.hasSelectedFiles = true;
    // The count and the two flags around it are set by hand and nothing derives one from another,
    // so a builder that changes the selection has to keep all three in step.
    state.selectedCount = 1;
    state.hasPrimary = true;
    return state;
}

// Undo and the file browser stay available, so only the empty selection can account for Ctrl+O,
// Return or Ctrl+Backspace giving none.
State nothingSelected()
{
    State state = browsing();
    state.hasSelectedFiles = false;
    state.selectedCount = 0;
    state.hasPrimary = false;
    return state;
}

// Keeps the selected file, so the two Ctrl+A rows differ in showsFileBrowser alone.
State onDashboard()
{
    State state = browsing();
    state.showsFileBrowser = false;
    return state;
}

// Differs from browsing() in one flag, which isolates the condition on Ctrl+Z.
State noUndo()
{
    State state = browsing();
    state.canUndoTrash = false;
    return state;
}

// The primary carries over from browsing(), so Escape has a file to narrow to: a count of 3
// expects keepPrimaryOnly, while a count of 1 expects clearSelection.
State threeSelected()
{
    State state = browsing();
    state.selectedCount = 3;
    return state;
}

// Built on three selected files so that two rungs of the Escape ladder apply at once; the expected
// endSelectionMode shows that leaving the mode comes before narrowing the selection.
State selectionMode()
{
    State state = threeSelected();
    state.isSelectionMode = true;
    return state;
}

// Selection mode with nothing picked yet still leaves the mode on Escape.
State emptySelectionMode()
{
    // Without the mode flag this state expects none on Escape, so the flag alone brings about
    // endSelectionMode.
    State state = nothingSelected();
    state.isSelectionMode = true;
    return state;
}

// Each of the three focus builders changes one field and leaves the rest at their defaults, so a
// row shows that this one condition is enough to block the key.
Focus editing()
{
    Focus focus;
    focus.editingText = true;
    return focus;
}

Focus modal()
{
    Focus focus;
    focus.modalOpen = true;
    return focus;
}

// Unlike the other two conditions, this one blocks when its flag is false.
Focus otherWindow()
{
    Focus focus;
    focus.inLibraryWindow = false;
    return focus;
}

// One case of the table. The rows fill it by position, so the order of the fields must match the
// initializers; an empty pair of braces in the focus place gives a default Focus.
struct Row
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Kept apart from modifiers because Qt::KeyboardModifiers has no flag for Caps Lock.
    bool capsLock;
    Focus focus;
    State state;
    Action expected;
};

// An empty set of modifiers, not to be confused with Action::none, which ends many of the same
// rows.
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

} // namespace

// Runs each row through decide() on its own, with no window or key event. Rows that expect an
// action stand beside near copies with one thing changed, such as an extra Shift or an empty
// selection, so a failure points at the condition that broke.
TEST(LibraryKeysTest, DecisionTable)
{
    const Row rows[] = {
        // Ctrl+A selects all, only in the file browser.
        {"ctrl A", Qt::Key_A, ctrl, false, {}, browsing(), Action::selectAll},
        {"ctrl A on the dashboard", Qt::Key_A, ctrl, false, {}, onDashboard(), Action::none},
        {"plain A", Qt::Key_A, none, false, {}, browsing(), Action::none},
        // Ctrl+Z puts back the last move to the Trash, when there is one.
        {"ctrl Z", Qt::Key_Z, ctrl, false, {}, browsing(), Action::undoTrash},
        {"ctrl Z with nothing to undo", Qt::Key_Z, ctrl, false, {}, noUndo(), Action::none},
        {"ctrl shift Z", Qt::Key_Z, ctrl | Qt::ShiftModifier, false, {}, browsing(), Action::none},
        // Open: Ctrl+O, Ctrl+Down, Return, keypad Enter.
        {"ctrl O", Qt::Key_O, ctrl, false, {}, browsing(), Action::openSelected},
        {"ctrl O with nothing selected", Qt::Key_O, ctrl, false, {}, nothingSelected(), Action::none},
        {"ctrl alt O", Qt::Key_O, ctrl | Qt::AltModifier, false, {}, browsing(), Action::none},
        {"ctrl Down", Qt::Key_Down, ctrl, false, {}, browsing(), Action::openSelected},
        {"plain Down", Qt::Key_Down, none, false, {}, browsing(), Action::none},
        {"keypad ctrl Down", Qt::Key_Down, ctrl | Qt::KeypadModifier, false, {}, browsing(), Action::openSelected},
        {"Return", Qt::Key_Return, none, false, {}, browsing(), Action::openSelected},
        {"Return with nothing selected", Qt::Key_Return, none, false, {}, nothingSelected(), Action::none},
        {"ctrl Return", Qt::Key_Return, ctrl, false, {}, browsing(), Action::none},
        {"Return with Caps Lock", Qt::Key_Return, none, true, {}, browsing(), Action::none},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, {}, browsing(), Action::openSelected},
        {"keypad Enter with nothing selected",
         Qt::Key_Enter,
         Qt::KeypadModifier,
         false,
         {},
         nothingSelected(),
         Action::none},
        // Move to the Trash: Ctrl+Backspace and Ctrl+Delete.
        {"ctrl Backspace", Qt::Key_Backspace, ctrl, false, {}, browsing(), Action::trashSelected},
        {"ctrl Delete", Qt::Key_Delete, ctrl, false, {}, browsing(), Action::trashSelected},
        {"ctrl Backspace with nothing selected", Qt::Key_Backspace, ctrl, false, {}, nothingSelected(), Action::none},
        {"ctrl shift Backspace", Qt::Key_Backspace, ctrl | Qt::ShiftModifier, false, {}, browsing(), Action::none},
        {"plain Delete", Qt::Key_Delete, none, false, {}, browsing(), Action::none},
        {"meta Backspace", Qt::Key_Backspace, Qt::MetaModifier, false, {}, browsing(), Action::none},
        {"ctrl Delete with Caps Lock", Qt::Key_Delete, ctrl, true, {}, browsing(), Action::none},
        // The Escape ladder.
        {"Escape in selection mode", Qt::Key_Escape, none, false, {}, selectionMode(), Action::endSelectionMode},
        {"Escape in empty selection mode",
         Qt::Key_Escape,
         none,
         false,
         {},
         emptySelectionMode(),
         Action::endSelectionMode},
        {"Escape with three selected", Qt::Key_Escape, none, false, {}, threeSelected(), Action::keepPrimaryOnly},
        {"Escape with one selected", Qt::Key_Escape, none, false, {}, browsing(), Action::clearSelection},
        {"Escape with nothing selected", Qt::Key_Escape, none, false, {}, nothingSelected(), Action::none},
        {"shift Escape", Qt::Key_Escape, Qt::ShiftModifier, false, {}, threeSelected(), Action::none},
        {"Escape with Caps Lock", Qt::Key_Escape, none, true, {}, selectionMode(), Action::none},
        // Other keys are never handled.
        {"Space", Qt::Key_Space, none, false, {}, browsing(), Action::none},
        {"ctrl C", Qt::Key_C, ctrl, false, {}, browsing(), Action::none},
        // Text editing, a modal dialog or another active window leave every key alone.
        {"Return while editing", Qt::Key_Return, none, false, editing(), browsing(), Action::none},
        {"ctrl A while editing", Qt::Key_A, ctrl, false, editing(), browsing(), Action::none},
        {"Escape while editing", Qt::Key_Escape, none, false, editing(), selectionMode(), Action::none},
        {"ctrl Backspace under a modal dialog", Qt::Key_Backspace, ctrl, false, modal(), browsing(), Action::none},
        {"Escape under a modal dialog", Qt::Key_Escape, none, false, modal(), browsing(), Action::none},
        {"ctrl Backspace in another window", Qt::Key_Backspace, ctrl, false, otherWindow(), browsing(), Action::none},
        {"Return in another window", Qt::Key_Return, none, false, otherWindow(), browsing(), Action::none},
        {"ctrl Z in another window", Qt::Key_Z, ctrl, false, otherWindow(), browsing(), Action::none},
    };
    for (const Row &row : rows) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
        // name tells which row failed, since all share this line.
        EXPECT_EQ(LibraryKeys::decide(row.key, row.modifiers, row.capsLock, row.focus, row.state), row.expected)
            << row.name;
        // Every key that can be acted on is one the rule says it concerns.
        if (row.expected != Action::none) {
            // Checked in one direction only: a row expecting none proves nothing about concerns().
            // Plain A does nothing, for example, yet the key must still be of concern because
            // Ctrl+A selects all.
            EXPECT_TRUE(LibraryKeys::concerns(row.key)) << row.name;
        }
    }
}
