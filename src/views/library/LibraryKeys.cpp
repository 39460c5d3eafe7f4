/*
 * Maps a key press to at most one action without touching any widget or state. decide() first
 * rules out unsuitable focus, then compares the modifiers and checks the state for that key,
 * leaving the order of Escape's steps to escape().
 */
#include "views/library/LibraryKeys.h"

namespace LibraryKeys {

namespace {

constexpr Qt::KeyboardModifiers kCompared =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

// The order matters: selection mode ends first, whatever is selected. Outside it, three selected
// files give keepPrimaryOnly, and a later press with only the primary left gives clearSelection.
Action escape(const State &state)
{
    if (state.isSelectionMode)
        return Action::endSelectionMode;
    if (state.selectedCount >= 2)
        return Action::keepPrimaryOnly;
    if (state.hasPrimary)
        return Action::clearSelection;
    return Action::none;
}

} // namespace

// Must list the same keys as the switch in decide().
bool concerns(int key)
{
    switch (key) {
    case Qt::Key_A:
    case Qt::Key_Z:
    case Qt::Key_O:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

Action decide(int key, Qt::KeyboardModifiers modifiers, bool capsLock, const Focus &focus, const State &state)
{
    if (!focus.inLibraryWindow || focus.editingText || focus.modalOpen || capsLock)
        return Action::none;
    // Ctrl+Shift+A keeps two flags here, so it equals neither ctrl nor plain and yields none.
    const Qt::KeyboardModifiers compared = modifiers & kCompared;
    const bool ctrl = compared == Qt::ControlModifier;
    const bool plain = compared == Qt::NoModifier;
    const auto when = [](bool condition, Action action) { return condition ? action : Action::none; };

    switch (key) {
    case Qt::Key_A:
        return when(ctrl && state.showsFileBrowser, Action::selectAll);
    case Qt::Key_Z:
        return when(ctrl && state.canUndoTrash, Action::undoTrash);
    case Qt::Key_O:
    case Qt::Key_Down:
        return when(ctrl && state.hasSelectedFiles, Action::openSelected);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return when(plain && state.hasSelectedFiles, Action::openSelected);
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return when(ctrl && state.hasSelectedFiles, Action::trashSelected);
    case Qt::Key_Escape:
        return plain ? escape(state) : Action::none;
    default:
        return Action::none;
    }
}

} // namespace LibraryKeys
