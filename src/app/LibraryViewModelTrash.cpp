// Move to the Trash with undo: the state changes and the waits of the drop animation, the
// removal from the lists, the index and the store, the notice, and the undo.

#include "app/LibraryViewModel.h"

#include "app/FileActions.h"
#include "library/actions/FileActionError.h"
#include "library/actions/TrashFeedback.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/AppError.h"
#include "platform/desktop/DesktopSettings.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

void LibraryViewModel::requestTrashSelected()
{
    QList<QUuid> ids;
    for (const auto &file : selectedFiles())
        ids.append(file->id());
    if (ids.isEmpty())
        return;
    [](QPointer<LibraryViewModel> self, QList<QUuid> fileIDs) -> QCoro::Task<> {
        if (self)
            co_await self->moveToTrash(std::move(fileIDs));
    }(QPointer<LibraryViewModel>(this), ids);
}

QCoro::Task<> LibraryViewModel::moveToTrash(QList<QUuid> fileIDs)
{
    if (!m_repository || fileIDs.isEmpty())
        co_return;
    Records removed;
    QStringList failures;
    QList<TrashedFile> trashed;
    for (const QUuid &id : fileIDs) {
        std::shared_ptr<FileRecord> record;
        try {
            record = m_repository->file(id);
        } catch (const std::exception &) {
            continue;
        }
        if (!record)
            continue;
        try {
            const std::optional<QString> trashedPath =
                m_fileActions.moveToTrash(record->normalizedPath(), record->byteSize(), record->modifiedAtSeconds());
            if (trashedPath)
                trashed.append({record->normalizedPath(), QUrl::fromLocalFile(*trashedPath)});
            removed.append(record);
        } catch (const FileActionError &error) {
            if (error.kind() == FileActionError::Kind::missing)
                removed.append(record);
            else
                failures.append(u'\u201C' + record->displayName() + QStringLiteral("\u201D: ") + error.message());
        } catch (const std::exception &error) {
            failures.append(u'\u201C' + record->displayName() + QStringLiteral("\u201D: ") + AppError::textOf(error));
        }
    }

    QPointer<LibraryViewModel> self(this);
    if (!removed.isEmpty()) {
        setLastTrashed(trashed);
        co_await animateOut(removed);
        if (!self)
            co_return;
        QList<QUuid> removedIDs;
        for (const auto &record : removed)
            removedIDs.append(record->id());
        if (SearchIndexService *index = m_environment.searchIndex) {
            noteIndexWrite();
            co_await index->remove(removedIDs);
            if (!self)
                co_return;
        }
        if (m_repository) {
            // One record that can't be deleted keeps none of the others in the library: each is
            // tried, and one that stays is marked missing so the results leave it out.
            std::optional<QString> firstError;
            for (const auto &record : removed) {
                try {
                    m_repository->deleteFile(record);
                } catch (const std::exception &error) {
                    if (!firstError)
                        firstError = AppError::textOf(error);
                    record->setAvailability(AvailabilityState::missing);
                }
            }
            if (firstError)
                setErrorMessage(firstError);
        }
        setTrashToast(
            TrashToast(int(removed.size()),
                       removed.size() == 1 ? std::optional<QString>(removed.first()->displayName()) : std::nullopt,
                       !trashed.isEmpty()));
        co_await reloadResults(true);
        if (!self)
            co_return;
    }
    if (failures.size() == 1)
        setErrorMessage(QStringLiteral("Couldn\u2019t move ") + failures.first());
    else if (failures.size() > 1)
        setErrorMessage(QStringLiteral("Couldn\u2019t move %1 items to Trash. First: ").arg(failures.size())
                        + failures.first());
}

std::chrono::milliseconds LibraryViewModel::trashDropDuration() const
{
    const bool reduce = m_environment.reduceMotion ? m_environment.reduceMotion() : DesktopSettings::reduceMotion();
    return reduce ? reducedTrashDropDuration : TrashFeedback::dropDuration;
}

QCoro::Task<> LibraryViewModel::animateOut(Records records)
{
    QSet<QUuid> moved;
    for (const auto &record : records)
        moved.insert(record->id());
    TrashFeedback::playSound(m_sound);
    setTrashingFileIDs(QSet<QUuid>(m_trashingFileIDs).unite(moved));

    QPointer<LibraryViewModel> self(this);
    co_await QCoro::sleepFor(trashDropDuration());
    if (!self)
        co_return;

    {
        ChangeBatch batch(*this);
        const auto without = [&moved](Records list) {
            list.removeIf([&moved](const auto &record) { return moved.contains(record->id()); });
            return list;
        };
        setFiles(without(m_files));
        setRecentPreviews(without(m_recentPreviews));
        setRecentDownloads(without(m_recentDownloads));
        QMap<FileCategory, Records> previews = m_shelfPreviews;
        for (auto &list : previews)
            list = without(list);
        setShelfPreviews(previews);
        setSelectedFileIDs(QSet<QUuid>(m_selectedFileIDs).subtract(moved));
        if (m_selectedFileIDs.isEmpty())
            setIsSelectionMode(false);
        if (m_selectedFileID && moved.contains(*m_selectedFileID)) {
            std::optional<QUuid> next;
            for (const auto &record : m_files) {
                if (m_selectedFileIDs.contains(record->id())) {
                    next = record->id();
                    break;
                }
            }
            setSelectedFileID(next);
        }
    }
    setTrashingFileIDs(QSet<QUuid>(m_trashingFileIDs).subtract(moved));
}

QCoro::Task<> LibraryViewModel::undoTrash()
{
    const QList<TrashedFile> entries = m_lastTrashed;
    {
        ChangeBatch batch(*this);
        setLastTrashed({});
        setTrashToast(std::nullopt);
    }
    if (entries.isEmpty())
        co_return;
    QStringList failures;
    for (const TrashedFile &entry : entries) {
        try {
            m_fileActions.putBack(entry.trashedURL.toLocalFile(), entry.originalPath);
        } catch (const std::exception &error) {
            failures.append(AppError::textOf(error));
        }
    }
    if (failures.size() == 1)
        setErrorMessage(failures.first());
    else if (failures.size() > 1)
        setErrorMessage(QStringLiteral("%1 files couldn\u2019t be put back. ").arg(failures.size()) + failures.first());
    co_await refresh();
}
