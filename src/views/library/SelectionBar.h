#pragma once

#include "views/common/FloatingCapsule.h"

class LibraryCommands;
class LibraryState;
class QPushButton;
class SelectionCountLabel;

// The floating bar of selection mode: how many files are picked, Select All (in the file
// browser), Show in Folder, Move to Trash and Done (also Escape). It shows itself while the
// model is in selection mode and sits centred near the bottom of its parent, unless its parent
// shows and hides it (with a motion of its own).
class SelectionBar : public FloatingCapsule
{
    Q_OBJECT

public:
    // Follows the selection, and the page through the navigation and the search, of `state`;
    // its buttons act through `commands`.
    SelectionBar(const LibraryState &state, LibraryCommands &commands, QWidget *parent = nullptr);

    // "1 selected", "3 selected", "1,204 selected".
    static QString countText(qsizetype count);

    // Whether the bar shows and hides itself with selection mode (true until told otherwise).
    void setShowsWithMode(bool shows) { m_showsWithMode = shows; }

private:
    void follow();

    const LibraryState &m_state;
    LibraryCommands &m_commands;
    SelectionCountLabel *m_count = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_trash = nullptr;
    QPushButton *m_done = nullptr;
    bool m_showsWithMode = true;
    bool m_wasInMode = false; // selection mode as the last count saw it
};
