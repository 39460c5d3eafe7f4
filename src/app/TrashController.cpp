/*
 * Moves files to the Trash, plays their drop and erases their records, and puts the files back on
 * an undo. moveToTrash() moves the files without suspending and publishes the undo list, then
 * awaits the drop, the index removal and the reload. undoTrash() can therefore run in the middle
 * of a move: the two meet in a shared Move, whose flag suppresses the notice and whose promise
 * holds back the rescan. Both coroutines can outlive the controller, so they check a QPointer
 * after an await before they touch a member again.
 */
#include "app/TrashController.h"

#include "app/FileActions.h"
#include "app/SearchController.h"
#include "library/actions/FileActionError.h"
#include "library/actions/TrashFeedback.h"
#include "library/catalog/FileRepository.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/AppError.h"
#include "platform/core/Clock.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>

#include <utility>

using ChangeBatch = LibraryState::ChangeBatch;

// Owned jointly by the moveToTrash() that made it and by m_moves. m_lastMove merely observes it,
// so an undo after the move has ended finds nothing to mark.
struct TrashController::Move
{
    // Started at once, so that a future taken from it belongs to a running operation until
    // finish() is called.
    Move() { forgotten.start(); }

    // Finishes once the move has deleted its records from the store, or ended without.
    QPromise<void> forgotten;
    // Its files went back while it ran.
    bool undone = false;
};

TrashController::TrashController(LibraryState &state, Clock &clock, Services services, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_clock(clock), m_services(std::move(services)), m_hooks(std::move(hooks))
{
}

TrashController::~TrashController()
{
    // A suspended move still shares its Move, so the promise would otherwise stay open and keep an
    // undo waiting for it.
    for (const auto &move : std::as_const(m_moves))
        move->forgotten.finish();
}

void TrashController::requestTrashSelected()
{
    QList<QUuid> ids;
    for (const auto &file : m_hooks.selectedFiles())
        ids.append(file->id());
    if (ids.isEmpty())
        return;
    // The lambda captures nothing: its arguments are copied into the coroutine frame, while
    // captures would die with the lambda at the end of this statement. The task starts at once, so
    // the files are already moved when this returns, and dropping the returned task leaves the
    // rest running.
    [](QPointer<TrashController> self, QList<QUuid> fileIDs) -> QCoro::Task<> {
        if (self)
            co_await self->moveToTrash(std::move(fileIDs));
    }(QPointer<TrashController>(this), ids);
}

QCoro::Task<> TrashController::moveToTrash(QList<QUuid> fileIDs)
{
    FileRepository *repository = m_services.repository();
    if (!repository || fileIDs.isEmpty())
        co_return;
    Records removed;
    QStringList failures;
    QList<LibraryState::TrashedFile> trashed;
    for (const QUuid &id : fileIDs) {
        std::shared_ptr<FileRecord> record;
        try {
            // An id whose lookup throws or finds no record is skipped without a message and counts
            // neither as moved nor as failed.
            record = repository->file(id);
        } catch (const std::exception &) {
            continue;
        }
        if (!record)
            continue;
        try {
            // The indexed size and modification time go along with the path, so that a file that
            // has changed since it was indexed can be told from the one the record describes.
            const std::optional<QString> trashedPath = m_services.fileActions.moveToTrash(
                record->normalizedPath(), record->byteSize(), record->modifiedAtSeconds());
            // Without a path in the Trash the file can't be put back, but its record is still
            // removed.
            if (trashedPath)
                trashed.append({record->normalizedPath(), QUrl::fromLocalFile(*trashedPath)});
            removed.append(record);
        } catch (const FileActionError &error) {
            // A file that is already gone leaves the library like a moved one, but has no undo
            // entry. With three files, one moved, one missing and one refused, removed holds 2,
            // trashed 1 and failures 1.
            if (error.kind() == FileActionError::Kind::missing)
                removed.append(record);
            else
                failures.append(u'\u201C' + record->displayName() + QStringLiteral("\u201D: ") + error.message());
        } catch (const std::exception &error) {
            failures.append(u'\u201C' + record->displayName() + QStringLiteral("\u201D: ") + AppError::textOf(error));
        }
    }

    QPointer<TrashController> self(this);
    // Skipped when nothing was removed, which leaves the undo list of the previous move as it was.
    if (!removed.isEmpty()) {
        // Until its records are forgotten, an undo holds its rescan back (see undoTrash()).
        const auto move = std::make_shared<Move>();
        m_moves.append(move);
        // Set together with the undo list below, with no suspension in between, so that an undo
        // marks the move its entries come from.
        m_lastMove = move;
        // Covers the early returns and exceptions: an undo waiting for this move must be released
        // however it ends. On the normal path both steps have been done by then, and repeating
        // them changes nothing.
        const auto settled = qScopeGuard([self, move] {
            move->forgotten.finish();
            if (self)
                self->m_moves.removeOne(move);
        });
        // Published before the drop, so the files can be put back while it still plays.
        m_state.setLastTrashed(trashed);
        co_await animateOut(removed);
        if (!self)
            co_return;
        QList<QUuid> removedIDs;
        for (const auto &record : removed)
            removedIDs.append(record->id());
        if (SearchIndexService *index = m_services.searchIndex) {
            SearchController::noteIndexWrite();
            co_await index->remove(removedIDs);
            if (!self)
                co_return;
        }
        forget(removed);
        // Finished here and not left to the guard, because an undo needs the records gone but has
        // no reason to wait for the reload below.
        move->forgotten.finish();
        m_moves.removeOne(move);
        // An undo took the files back meanwhile: there is nothing left to tell or undo.
        if (!move->undone)
            m_state.setTrashToast(TrashToast(
                int(removed.size()),
                removed.size() == 1 ? std::optional<QString>(removed.first()->displayName()) : std::nullopt,
                !trashed.isEmpty()));
        co_await m_hooks.reload();
        if (!self)
            co_return;
    }
    // Reached also when no file was removed. Each entry starts with the quoted name, so one
    // failure reads as a single sentence, while three give the count 3 and the first entry.
    if (failures.size() == 1)
        m_state.setErrorMessage(QStringLiteral("Couldn\u2019t move ") + failures.first());
    else if (failures.size() > 1)
        m_state.setErrorMessage(QStringLiteral("Couldn\u2019t move %1 items to Trash. First: ").arg(failures.size())
                                + failures.first());
}

void TrashController::forget(const Records &removed)
{
    // Asked for again, as the store may have been replaced or detached while the move was
    // suspended.
    FileRepository *repository = m_services.repository();
    if (!repository)
        return;
    // One record that can't be deleted keeps none of the others in the library: each is tried,
    // and one that stays is marked missing so the results leave it out.
    std::optional<QString> firstError;
    for (const auto &record : removed) {
        try {
            repository->deleteFile(record);
        } catch (const std::exception &error) {
            // Later errors are dropped: the state gets one message, the first.
            if (!firstError)
                firstError = AppError::textOf(error);
            record->setAvailability(AvailabilityState::missing);
        }
    }
    if (firstError)
        m_state.setErrorMessage(firstError);
}

std::chrono::milliseconds TrashController::trashDropDuration() const
{
    // Asked at every drop, so a change of the desktop's setting applies from the next one.
    return m_services.reduceMotion() ? reducedTrashDropDuration : TrashFeedback::dropDuration;
}

QCoro::Task<> TrashController::animateOut(Records records)
{
    QSet<QUuid> moved;
    for (const auto &record : records)
        moved.insert(record->id());
    TrashFeedback::playSound(m_services.sound);
    // Merged with the files of other moves still playing. If b joins while a plays, the set is {a,
    // b}, and the end of a's drop leaves {b}.
    m_state.setTrashingFileIDs(QSet<QUuid>(m_state.trashingFileIDs()).unite(moved));

    QPointer<TrashController> self(this);
    co_await m_clock.sleep(trashDropDuration());
    if (!self)
        co_return;

    // The files leave the lists while they are still marked as trashing; in the opposite order
    // they would be ordinary files again for a moment.
    takeOut(moved);
    m_state.setTrashingFileIDs(QSet<QUuid>(m_state.trashingFileIDs()).subtract(moved));
}

void TrashController::takeOut(const QSet<QUuid> &moved)
{
    ChangeBatch batch(m_state);
    // Works on its own copy of the list, so the state changes through its setters alone.
    const auto without = [&moved](Records list) {
        list.removeIf([&moved](const auto &record) { return moved.contains(record->id()); });
        return list;
    };
    m_state.setFiles(without(m_state.files()));
    m_state.setRecentPreviews(without(m_state.recentPreviews()));
    m_state.setRecentDownloads(without(m_state.recentDownloads()));
    QMap<FileCategory, Records> previews = m_state.shelfPreviews();
    for (auto &list : previews)
        list = without(list);
    m_state.setShelfPreviews(previews);
    m_state.setSelectedFileIDs(QSet<QUuid>(m_state.selectedFileIDs()).subtract(moved));
    if (m_state.selectedFileIDs().isEmpty())
        m_state.setIsSelectionMode(false);
    // Looked at after the selection has shrunk, so the replacement can't be a file that was just
    // taken out. With a, b and c selected and a and b moved, the choice is made from {c}.
    const std::optional<QUuid> primary = m_state.selectedFileID();
    if (primary && moved.contains(*primary))
        m_state.setSelectedFileID(m_state.firstSelectedShown());
}

QCoro::Task<> TrashController::undoTrash()
{
    // A copy, since the state's list is emptied next. Emptying it before the files go back makes a
    // second undo find no entries and stop.
    const QList<LibraryState::TrashedFile> entries = m_state.lastTrashed();
    {
        ChangeBatch batch(m_state);
        m_state.setLastTrashed({});
        m_state.setTrashToast(std::nullopt);
    }
    if (entries.isEmpty())
        co_return;
    // The notice was cleared above, but a move still running would set it again at its end; the
    // flag prevents that.
    if (const std::shared_ptr<Move> move = m_lastMove.lock())
        move->undone = true;
    // The files go back at once, but a move still under way deletes their records once its drop
    // and its index removal are over: a rescan before that would find the files as those records
    // and leave them out of the library once deleted. The rescan waits for the moves that run
    // now, and then finds the files anew.
    QList<QFuture<void>> forgetting;
    // The futures are collected before the first await because m_moves shrinks as moves end, which
    // would upset a loop over it that suspends.
    for (const auto &move : std::as_const(m_moves))
        forgetting.append(move->forgotten.future());
    QStringList failures;
    for (const LibraryState::TrashedFile &entry : entries) {
        try {
            m_services.fileActions.putBack(entry.trashedURL.toLocalFile(), entry.originalPath);
        } catch (const std::exception &error) {
            // One file that can't be put back doesn't stop the others.
            failures.append(AppError::textOf(error));
        }
    }
    if (failures.size() == 1)
        m_state.setErrorMessage(failures.first());
    else if (failures.size() > 1)
        m_state.setErrorMessage(QStringLiteral("%1 files couldn\u2019t be put back. ").arg(failures.size())
                                + failures.first());
    QPointer<TrashController> self(this);
    for (const QFuture<void> &forgotten : std::as_const(forgetting)) {
        co_await forgotten;
        if (!self)
            co_return;
    }
    // Runs even when some files couldn't be put back, so the lists show what is really on disk.
    co_await m_hooks.refresh();
}
