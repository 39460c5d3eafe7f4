#include "app/SelectionModel.h"

#include "library/catalog/FileRepository.h"
#include "platform/core/CallStack.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"

#include <algorithm>
#include <utility>

using ChangeBatch = LibraryState::ChangeBatch;

SelectionModel::SelectionModel(LibraryState &state, Clock &clock, std::function<FileRepository *()> repository)
    : m_state(state), m_clock(clock), m_repository(std::move(repository))
{
}

void SelectionModel::click(const QUuid &fileID, Qt::KeyboardModifiers modifiers)
{
    m_lastFileClickAt = m_clock.uptime();
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (command || (m_state.isSelectionMode() && !shift))
        toggleSelection(fileID);
    else if (shift)
        extendSelection(fileID);
    else
        select(fileID);
}

void SelectionModel::select(const std::optional<QUuid> &fileID)
{
    // A debug trace: the stack is only walked when the category's debug output is on.
    if (fileID)
        qCDebug(lcShelf, "selection set by: %s", qUtf8Printable(CallStack::describe(1, 4)));
    ChangeBatch batch(m_state);
    m_state.setIsSelectionMode(false);
    m_state.setSelectedFileID(fileID);
    m_state.setSelectedFileIDs(fileID ? QSet<QUuid>{*fileID} : QSet<QUuid>{});
    m_anchorID = fileID;
    m_state.setOcrPreviewText(std::nullopt);
}

void SelectionModel::toggleSelection(const QUuid &fileID)
{
    ChangeBatch batch(m_state);
    QSet<QUuid> ids = m_state.selectedFileIDs();
    std::optional<QUuid> primary = m_state.selectedFileID();
    if (ids.remove(fileID)) {
        if (primary == fileID) {
            primary.reset();
            for (const auto &file : m_state.files()) {
                if (ids.contains(file->id())) {
                    primary = file->id();
                    break;
                }
            }
        }
    } else {
        ids.insert(fileID);
        primary = fileID;
    }
    m_state.setSelectedFileID(primary);
    m_state.setSelectedFileIDs(ids);
    m_anchorID = fileID;
    m_state.setOcrPreviewText(std::nullopt);
    if (ids.isEmpty())
        m_state.setIsSelectionMode(false);
}

void SelectionModel::extendSelection(const QUuid &fileID)
{
    const std::optional<QUuid> anchor = m_anchorID ? m_anchorID : m_state.selectedFileID();
    if (!anchor) {
        select(fileID);
        return;
    }
    const Records &files = m_state.files();
    qsizetype anchorIndex = -1;
    qsizetype targetIndex = -1;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QUuid id = files[i]->id();
        if (id == *anchor)
            anchorIndex = i;
        if (id == fileID)
            targetIndex = i;
    }
    if (anchorIndex < 0 || targetIndex < 0) {
        select(fileID);
        return;
    }
    ChangeBatch batch(m_state);
    QSet<QUuid> range;
    for (qsizetype i = std::min(anchorIndex, targetIndex); i <= std::max(anchorIndex, targetIndex); ++i)
        range.insert(files[i]->id());
    m_state.setSelectedFileIDs(range);
    m_state.setSelectedFileID(fileID);
    m_state.setOcrPreviewText(std::nullopt);
}

void SelectionModel::setSelection(const QSet<QUuid> &fileIDs)
{
    m_lastFileClickAt = m_clock.uptime();
    if (!fileIDs.isEmpty()) {
        qCDebug(lcShelf, "selection set (%lld) by: %s", qlonglong(fileIDs.size()),
                qUtf8Printable(CallStack::describe(1, 4)));
    }
    if (fileIDs.size() <= 1) {
        select(fileIDs.isEmpty() ? std::nullopt : std::optional<QUuid>(*fileIDs.cbegin()));
        return;
    }
    ChangeBatch batch(m_state);
    m_state.setSelectedFileIDs(fileIDs);
    const std::optional<QUuid> current = m_state.selectedFileID();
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
    const bool adds = !ids.contains(fileID);
    ids.insert(fileID);
    m_state.setIsSelectionMode(true);
    m_state.setSelectedFileIDs(ids);
    if (adds) {
        m_state.setSelectedFileID(fileID);
        m_anchorID = fileID;
    }
    // A long press would also give haptic feedback; the desktop has none.
}

void SelectionModel::endSelectionMode()
{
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
    QSet<QUuid> ids;
    ids.reserve(files.size());
    for (const auto &file : files)
        ids.insert(file->id());
    m_state.setSelectedFileIDs(ids);
    if (!m_state.selectedFileID())
        m_state.setSelectedFileID(files.first()->id());
}

void SelectionModel::clickEnded(double uptime)
{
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
