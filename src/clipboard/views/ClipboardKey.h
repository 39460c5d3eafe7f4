#pragma once

// A command of the clipboard panel's keyboard, carried out by the history view.
struct ClipboardKey
{
    enum class Kind {
        quickCopy,    // copy the clip in row `row` (from 1 to 9) and close the panel
        up,           // move the selection up
        down,         // move the selection down
        copyAndClose, // copy the focused clip and close the panel
        togglePin,    // pin or unpin the selection
        remove,       // delete the selection
    };

    Kind kind = Kind::up;
    int row = 0; // quickCopy only

    static ClipboardKey quickCopy(int row) { return {Kind::quickCopy, row}; }
    static ClipboardKey of(Kind kind) { return {kind, 0}; }

    bool operator==(const ClipboardKey &) const = default;
};
