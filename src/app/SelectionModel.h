#pragma once

#include "app/LibraryState.h"
#include "domain/AnchoredSelection.h"

#include <QSet>
#include <QUuid>
#include <Qt>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class FileRepository;

// The selection of the library window: which files are selected, the primary one, the anchor a
// Shift click extends from, selection mode, and the clicks that keep or clear it. It writes the
// selection into the state it is given; the shown files come from that state too, and the files
// it does not show from the repository.
class SelectionModel
{
public:
    using Records = LibraryState::Records;

    // `repository` gives the store of the moment (none before one is attached); `clock` stamps
    // the clicks.
    SelectionModel(LibraryState &state, Clock &clock, std::function<FileRepository *()> repository);

    // A click on a file. Ctrl toggles the file (so does a plain click in selection mode),
    // Shift extends the range from the anchor, anything else selects the file alone.
    void click(const QUuid &fileID, Qt::KeyboardModifiers modifiers);
    // Makes the file the only selection, or clears it; leaves selection mode.
    void select(const std::optional<QUuid> &fileID);
    void toggleSelection(const QUuid &fileID);
    void extendSelection(const QUuid &fileID);
    // A marquee's or the list's selection; records a click.
    void setSelection(const QSet<QUuid> &fileIDs);
    // A long press on a file.
    void beginSelectionMode(const QUuid &fileID);
    void endSelectionMode();
    // Selects every shown file.
    void selectAll();
    // A mouse release anywhere in the window at `uptime` (Clock::uptime() seconds): clears the
    // selection when no file was clicked since.
    void clickEnded(double uptime);
    // Records a click on a file that a view handled itself.
    void noteFileClick();
    // Before a context action on a file: selects it unless it is selected already.
    void prepareContextAction(const QUuid &fileID);
    // Drops from the selection the files that the shown list no longer holds; the primary file
    // becomes another selected one, or none.
    void pruneSelection();

    // The primary file, from the shown files or the store.
    std::shared_ptr<FileRecord> selectedFile() const;
    // The selected files: the shown ones in display order, then the others from the store;
    // the primary file alone when that gives none.
    Records selectedFiles() const;

    // The uptime of the last click on a file, and whether the pointer is over the details pane
    // (written by the inspector).
    double lastFileClickAt() const { return m_lastFileClickAt; }
    bool pointerInDetails() const { return m_pointerInDetails; }
    void setPointerInDetails(bool inside) { m_pointerInDetails = inside; }
    // Where a Shift click extends from: the file last selected alone, toggled or pressed.
    const std::optional<QUuid> &anchor() const { return m_clicks.anchor(); }

private:
    // The click rules over the state's selection: the set is taken from the state (which the
    // scans and the Trash prune too) before the rule and written back after it.
    void applyClick(const QUuid &fileID, Qt::KeyboardModifiers modifiers);

    LibraryState &m_state;
    Clock &m_clock;
    const std::function<FileRepository *()> m_repository;
    // The anchor, and the selection while a click is worked out.
    AnchoredSelection m_clicks;
    double m_lastFileClickAt = 0;
    bool m_pointerInDetails = false;
};
