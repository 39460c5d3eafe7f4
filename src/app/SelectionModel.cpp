/*
 * Turns clicks, marquees and long presses into the state's selected set and primary file. Clicks
 * run through applyClick(), which loads the state's set into m_clicks, lets it apply the rule and
 * writes the outcome back; select() is the shared path to one file or none. The state is the
 * authority on the set, while m_clicks holds the anchor between calls. File clicks stamp
 * m_lastFileClickAt, and clickEnded() compares a release with that stamp before it clears
 * anything.
 */
#include "app/SelectionModel.h"

#include "library/catalog/FileRepository.h"
#include "platform/core/CallStack.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"

#include <algorithm>
#include <utility>

using ChangeBatch = LibraryState::ChangeBatch;

// The repository is asked for at each lookup instead of being kept, so a store attached later is
// found. The state and the clock are held by reference and must outlive this object.
SelectionModel::SelectionModel(LibraryState &state, Clock &clock, std::function<FileRepository *()> repository)
    : m_state(state), m_clock(clock), m_repository(std::move(repository))
{
}

namespace {

// The id of a shown file, for the click rules.
const auto recordID = [](const std::shared_ptr<FileRecord> &record) { return record->id(); };

} // namespace

void SelectionModel::click(const QUuid &fileID, Qt::KeyboardModifiers modifiers)
{
    m_lastFileClickAt = m_clock.uptime();
    // In selection mode a plain click toggles, as a Ctrl click does; Shift still extends.
    if (m_state.isSelectionMode() && !modifiers.testFlag(Qt::ShiftModifier))
        modifiers |= Qt::ControlModifier;
    applyClick(fileID, modifiers);
}

void SelectionModel::select(const std::optional<QUuid> &fileID)
{
    // A debug trace: the stack is only walked when the category's debug output is on.
    if (fileID)
        qCDebug(lcShelf, "selection set by: %s", qUtf8Printable(CallStack::describe(1, 4)));
    // Groups the writes below, so the views need not repaint from a new primary file beside the
    // old set.
    ChangeBatch batch(m_state);
    m_state.setIsSelectionMode(false);
    m_state.setSelectedFileID(fileID);
    // The set goes through m_clicks so that the anchor follows and a later Shift click extends
    // from this file.
    m_clicks.selectOnly(fileID);
    m_state.setSelectedFileIDs(m_clicks.selected());
    m_state.setOcrPreviewText(std::nullopt);
}

void SelectionModel::toggleSelection(const QUuid &fileID)
{
    applyClick(fileID, Qt::ControlModifier);
}

void SelectionModel::extendSelection(const QUuid &fileID)
{
    applyClick(fileID, Qt::ShiftModifier);
}

void SelectionModel::applyClick(const QUuid &fileID, Qt::KeyboardModifiers modifiers)
{
    using Outcome = AnchoredSelection::Outcome;
    // setSelection() and pruneSelection() change the state's set without m_clicks; a rule run on
    // its stale copy would bring dropped files back.
    m_clicks.setSelected(m_state.selectedFileIDs());
    // Without an anchor, a Shift click extends from the primary file.
    const Outcome outcome = m_clicks.click(fileID, modifiers, m_state.files(), recordID, m_state.selectedFileID());
    switch (outcome) {
    case Outcome::added:
    case Outcome::removed: {
        ChangeBatch batch(m_state);
        std::optional<QUuid> primary = m_state.selectedFileID();
        if (outcome == Outcome::added) {
            primary = fileID;
        } else if (primary == fileID) {
            // The primary file went: the first selected file shown takes its place.
            primary.reset();
            // With A, B and C shown and selected and B primary, a Ctrl click on B makes A primary.
            // If none of the files left is shown, there is no primary file.
            for (const auto &file : m_state.files()) {
                if (m_clicks.contains(file->id())) {
                    primary = file->id();
                    break;
                }
            }
        }
        m_state.setSelectedFileID(primary);
        m_state.setSelectedFileIDs(m_clicks.selected());
        m_state.setOcrPreviewText(std::nullopt);
        // Toggling off the last file ends selection mode too.
        if (m_clicks.isEmpty())
            m_state.setIsSelectionMode(false);
        break;
    }
    case Outcome::extended: {
        // The primary file is the clicked one; the anchor and selection mode stay.
        ChangeBatch batch(m_state);
        m_state.setSelectedFileIDs(m_clicks.selected());
        m_state.setSelectedFileID(fileID);
        m_state.setOcrPreviewText(std::nullopt);
        break;
    }
    case Outcome::selectedAlone:
    case Outcome::cleared: // the library's plain clicks never clear (not among its options)
        select(fileID);
        break;
    }
}

void SelectionModel::setSelection(const QSet<QUuid> &fileIDs)
{
    m_lastFileClickAt = m_clock.uptime();
    if (!fileIDs.isEmpty()) {
        qCDebug(lcShelf, "selection set (%lld) by: %s", qlonglong(fileIDs.size()),
                qUtf8Printable(CallStack::describe(1, 4)));
    }
    // None or one file goes through select(), which also leaves selection mode and drops the
    // recognition preview; the path for larger sets writes neither.
    if (fileIDs.size() <= 1) {
        select(fileIDs.isEmpty() ? std::nullopt : std::optional<QUuid>(*fileIDs.cbegin()));
        return;
    }
    ChangeBatch batch(m_state);
    m_state.setSelectedFileIDs(fileIDs);
    const std::optional<QUuid> current = m_state.selectedFileID();
    // A primary file inside the new set stays; otherwise the first shown member takes over, or
    // none if no member is shown.
    if (!current || !fileIDs.contains(*current)) {
        std::optional<QUuid> primary;
        for (const auto &file : m_state.files()) {
            if (fileIDs.contains(file->id())) {
                primary = file->id();
                break;
            }
        }
        m_state.setSelectedFileID(primary);
    }
}

void SelectionModel::beginSelectionMode(const QUuid &fileID)
{
    m_lastFileClickAt = m_clock.uptime();
    ChangeBatch batch(m_state);
    // Entering the mode drops the earlier selection; the pressed file joins it.
    QSet<QUuid> ids = m_state.isSelectionMode() ? m_state.selectedFileIDs() : QSet<QUuid>{};
    // Outside the mode, with A and B selected, pressing C leaves C alone. In the mode it gives A,
    // B and C with C primary, while pressing B changes neither the set, the primary file nor the
    // anchor.
    const bool adds = !ids.contains(fileID);
    ids.insert(fileID);
    m_state.setIsSelectionMode(true);
    m_state.setSelectedFileIDs(ids);
    if (adds) {
        m_state.setSelectedFileID(fileID);
        m_clicks.setAnchor(fileID);
    }
    // A long press would also give haptic feedback; the desktop has none.
}

void SelectionModel::endSelectionMode()
{
    // Encloses the batch in select(), which shrinks the selection to the primary file, or empties
    // it when there is none.
    ChangeBatch batch(m_state);
    m_state.setIsSelectionMode(false);
    select(m_state.selectedFileID());
}

void SelectionModel::selectAll()
{
    const Records &files = m_state.files();
    if (files.isEmpty())
        return;
    ChangeBatch batch(m_state);
    m_clicks.selectAll(files, recordID);
    m_state.setSelectedFileIDs(m_clicks.selected());
    if (!m_state.selectedFileID())
        m_state.setSelectedFileID(files.first()->id());
}

void SelectionModel::clickEnded(double uptime)
{
    // A release at 12.00 with a file click stamped 12.01 keeps the selection, and so do equal
    // times; a release at 15.00 then clears it. Selection mode and a pointer over the details pane
    // keep it whatever the times.
    if (m_state.selectedFileIDs().isEmpty() || m_state.isSelectionMode() || m_pointerInDetails
        || !(uptime > m_lastFileClickAt))
        return;
    select(std::nullopt);
}

void SelectionModel::noteFileClick()
{
    m_lastFileClickAt = m_clock.uptime();
}

void SelectionModel::prepareContextAction(const QUuid &fileID)
{
    if (!m_state.selectedFileIDs().contains(fileID))
        select(fileID);
}

void SelectionModel::pruneSelection()
{
    const QSet<QUuid> &selected = m_state.selectedFileIDs();
    const std::optional<QUuid> primary = m_state.selectedFileID();
    if (selected.isEmpty() && !primary)
        return;
    const Records &files = m_state.files();
    // With five files selected and three shown, some must go, and the set of shown ids is the
    // smaller one to build.
    if (selected.size() > files.size()) {
        QSet<QUuid> visible;
        visible.reserve(files.size());
        for (const auto &record : files)
            visible.insert(record->id());
        if (!visible.contains(selected))
            m_state.setSelectedFileIDs(QSet<QUuid>(selected).intersect(visible));
        if (primary && !visible.contains(*primary)) {
            m_state.setSelectedFileID(selected.isEmpty() ? std::nullopt : std::optional<QUuid>(*selected.cbegin()));
        }
        return;
    }
    // A selection smaller than the list is looked up in it instead of the other way round: no
    // set of the list's ids is built. The ids left go as QSet::intersect leaves them.
    QSet<QUuid> shown;
    bool primaryShown = false;
    for (const auto &record : files) {
        const QUuid &id = record->id();
        if (selected.contains(id))
            shown.insert(id);
        if (primary == id)
            primaryShown = true;
    }
    // `shown` holds selected ids only, so equal sizes mean that nothing was dropped and the state
    // is not written.
    if (shown.size() != selected.size()) {
        QSet<QUuid> kept = selected;
        for (const QUuid &id : selected) {
            if (!shown.contains(id))
                kept.remove(id);
        }
        m_state.setSelectedFileIDs(kept);
    }
    if (primary && !primaryShown)
        m_state.setSelectedFileID(selected.isEmpty() ? std::nullopt : std::optional<QUuid>(*selected.cbegin()));
}

std::shared_ptr<FileRecord> SelectionModel::selectedFile() const
{
    const std::optional<QUuid> primary = m_state.selectedFileID();
    if (!primary)
        return nullptr;
    // The shown files come first, which spares a store lookup for a primary file on display.
    for (const auto &file : m_state.files()) {
        if (file->id() == *primary)
            return file;
    }
    FileRepository *repository = m_repository();
    if (!repository)
        return nullptr;
    try {
        return repository->file(*primary);
    } catch (const std::exception &) {
        // A failed read counts as no file, so callers must expect null.
        return nullptr;
    }
}

SelectionModel::Records SelectionModel::selectedFiles() const
{
    const QSet<QUuid> &selected = m_state.selectedFileIDs();
    Records result;
    QSet<QUuid> shown;
    for (const auto &file : m_state.files()) {
        if (selected.contains(file->id())) {
            result.append(file);
            shown.insert(file->id());
        }
    }
    if (FileRepository *repository = m_repository()) {
        // Files the store lacks or fails to read are skipped, so the result can be shorter than
        // the selection. These files follow in the set's own order, which is unspecified.
        for (const QUuid &id : selected) {
            if (shown.contains(id))
                continue;
            try {
                if (auto record = repository->file(id))
                    result.append(record);
            } catch (const std::exception &) { }
        }
    }
    if (result.isEmpty()) {
        if (auto primary = selectedFile())
            result.append(primary);
    }
    return result;
}
