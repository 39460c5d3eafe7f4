/*
 * Reconnects, removes and rescans the library's folders and clears what was derived from their
 * files, as coroutines. remove() marks the root, waits for store work to end, deletes its files in
 * portions through removeFromStore(), then their search index entries, and finally reloads the
 * lists; clearCaches() ends in refresh(), which rescans the roots one after another. This object
 * may be destroyed during a wait, so a QPointer to it is tested before its members are used again.
 */
#include "app/FolderMaintenance.h"

#include "app/PortionSize.h"
#include "app/ScanCoordinator.h"
#include "app/StoreJobs.h"
#include "library/catalog/FileRepository.h"
#include "library/scan/FileIndexer.h"
#include "library/scan/FolderAccessError.h"
#include "library/scan/FolderAccessService.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/AppError.h"
#include "preview/ThumbnailService.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

#include <chrono>
#include <utility>

FolderMaintenance::FolderMaintenance(LibraryState &state, Services services, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_services(services), m_hooks(std::move(hooks))
{
}

void FolderMaintenance::reconnect(std::shared_ptr<FolderRoot> root)
{
    // A root being removed is not reconnected.
    if (!root || m_services.scans.isRemoving(root->id()))
        return;
    // The lambda captures nothing and takes its state as parameters: those are kept in the
    // coroutine's frame, while captures would die with the lambda object once the coroutine is
    // suspended.
    [](QPointer<FolderMaintenance> self, std::shared_ptr<FolderRoot> root) -> QCoro::Task<> {
        try {
            const ResolvedFolder folder = co_await self->m_services.access.pickFolder(false);
            // A removal may have begun while the folder was being picked, so the test made before
            // it is repeated.
            if (!self || self->m_services.scans.isRemoving(root->id()))
                co_return;
            // The existing root is pointed at the picked folder and saved before the scan starts,
            // so it keeps its id.
            root->setBookmarkData(folder.bookmarkData);
            root->setDisplayName(folder.displayName);
            root->setLastKnownPath(folder.url.path());
            root->setAccessState(AccessState::scanning);
            root->setLastScanError(std::nullopt);
            if (self->m_repository)
                self->m_repository->save();
            co_await self->m_services.scans.startAccessAndScan(root, false);
            if (!self)
                co_return;
            co_await self->m_hooks.reload(true);
            if (self)
                self->m_services.scans.updateWatcher();
        } catch (const FolderAccessError &error) {
            // Cancelling the picker is a choice, not an error, and shows no message.
            if (self && error.kind() != FolderAccessError::Kind::cancelled)
                self->m_state.setErrorMessage(error.message());
        } catch (const std::exception &error) {
            if (self)
                self->m_state.setErrorMessage(AppError::textOf(error));
        }
    }(QPointer<FolderMaintenance>(this), std::move(root));
}

QCoro::Task<> FolderMaintenance::remove(std::shared_ptr<FolderRoot> root)
{
    if (!root)
        co_return;
    const QUuid rootID = root->id();
    // Marked before anything is awaited: a second remove() of this root stops here, and
    // reconnect() turns the root away until endRemoving().
    if (!m_services.scans.beginRemoving(rootID))
        co_return; // its removal already runs
    m_services.indexer.cancel(rootID);
    m_services.access.stopAccess(rootID);
    QPointer<FolderMaintenance> self(this);
    const auto finish = [self, rootID] {
        if (self)
            self->m_services.scans.endRemoving(rootID);
    };
    // Work already on the store ends first; removeFromStore() opens its own Job only after this
    // wait.
    co_await m_services.storeJobs.ended();
    if (!self)
        co_return;
    // A batch of the root stored beside the GUI thread is taken in before anything is removed:
    // what it wrote is removed with the rest.
    for (QFuture<void> storing = m_services.scans.storing(rootID); !storing.isFinished();
         storing = m_services.scans.storing(rootID)) {
        // The future is asked for anew after each wait, because another batch may have started
        // storing meanwhile; the loop ends once the latest one is finished.
        co_await storing;
        if (!self)
            co_return;
    }
    QList<QUuid> deleted;
    if (m_repository) {
        const std::optional<QString> failure = co_await removeFromStore(root, deleted);
        if (!self)
            co_return;
        if (failure) {
            // The portions saved before the failure stay done: the lists show the store as it is.
            finish();
            m_state.setErrorMessage(*failure);
            co_await m_hooks.reload(true);
            co_return;
        }
    }
    if (SearchIndexService *index = m_services.searchIndex; index && !deleted.isEmpty()) {
        m_hooks.noteIndexWrite();
        co_await index->remove(deleted);
        if (!self)
            co_return;
    }
    finish();
    {
        LibraryState::ChangeBatch batch(m_state);
        try {
            if (m_repository)
                m_services.scans.showStoredRoots();
            else
                m_state.setRoots({});
        } catch (const std::exception &error) {
            m_state.setErrorMessage(AppError::textOf(error));
            co_return;
        }
        // Needs the list of roots set just above: the welcome page shows when none is left.
        showRootsAfterRemoval(rootID);
    }
    co_await m_hooks.reload(true);
    if (self)
        m_services.scans.updateWatcher();
}

QCoro::Task<std::optional<QString>> FolderMaintenance::removeFromStore(std::shared_ptr<FolderRoot> root,
                                                                       QList<QUuid> &deleted)
{
    QPointer<FolderMaintenance> self(this);
    std::optional<QString> failure;
    // Held until this coroutine returns, so it spans the waits between the portions too.
    StoreJobs::Job job(m_services.storeJobs);
    // Kept for the end, where it is compared with the notice then on show: a newer message from
    // elsewhere is left standing.
    const QString removing = QStringLiteral("Removing \u201C%1\u201D from the library\u2026").arg(root->displayName());
    m_state.setLastingStatusMessage(removing);
    try {
        deleted = co_await removeRootInPortions(root);
    } catch (const std::exception &error) {
        // Returned as text instead of thrown, so remove() can still take the mark off and reload.
        failure = AppError::textOf(error);
    }
    if (!self)
        co_return failure;
    // Its notice goes with the work; an older notice is not brought back.
    if (m_state.statusMessage() == removing)
        m_state.setStatusMessage(std::nullopt);
    co_return failure;
}

void FolderMaintenance::showRootsAfterRemoval(const QUuid &rootID)
{
    if (m_state.selectedRootID() == rootID)
        m_state.setSelectedRootID(std::nullopt);
    m_state.setShowWelcome(m_state.roots().isEmpty());
    // The scanning state follows the roots that are left.
    m_services.scans.updateIndexingState();
}

QCoro::Task<QList<QUuid>> FolderMaintenance::removeRootInPortions(std::shared_ptr<FolderRoot> root)
{
    QList<QUuid> deleted;
    if (!m_repository)
        co_return deleted;
    QPointer<FolderMaintenance> self(this);
    StoreJobs::Job job(m_services.storeJobs);
    const QUuid rootID = root->id();
    const QList<QUuid> fileIDs = co_await m_repository->rootFileIDs(rootID);
    // Grown once: growing a list of a million ids portion by portion copies it again and again.
    deleted.reserve(fileIDs.size());
    PortionSize portion;
    for (qsizetype done = 0; done < fileIDs.size();) {
        // `self` is tested first, because m_repository is a member and can't be read once this
        // object is gone.
        if (!self || !m_repository)
            co_return deleted;
        QElapsedTimer timer;
        timer.start();
        const QList<QUuid> part = fileIDs.mid(done, portion.next());
        deleted.append(m_repository->removeRootFiles(rootID, part));
        // Advances by the ids tried, not by those removed. With 500 ids and portions of 200,
        // `done` goes 200, 400, 500, as mid() cuts the last part to 100.
        done += part.size();
        portion.took(part.size(), timer.nsecsElapsed());
        // A wait of zero lets the event loop run between portions, so the window can respond
        // during a long removal.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    if (!self || !m_repository)
        co_return deleted;
    // What is left of the root (nothing, unless the store changed under the portions) and the
    // root itself, in the last save.
    deleted.append(m_repository->removeRoot(root));
    m_repository->forgetScans(rootID);
    co_return deleted;
}

QCoro::Task<> FolderMaintenance::refresh()
{
    QPointer<FolderMaintenance> self(this);
    // A copy, since the state's list may change while a scan is awaited.
    const QList<std::shared_ptr<FolderRoot>> roots = m_state.roots();
    for (const auto &root : roots) {
        co_await m_services.scans.startAccessAndScan(root, true);
        if (!self)
            co_return;
    }
    co_await m_hooks.reload(true);
}

QCoro::Task<> FolderMaintenance::clearCaches()
{
    QPointer<FolderMaintenance> self(this);
    m_services.thumbnails.clear();
    if (SearchIndexService *index = m_services.searchIndex) {
        m_hooks.noteIndexWrite();
        co_await index->clear();
        if (!self)
            co_return;
    }
    if (m_repository) {
        try {
            m_repository->clearDerivedContent();
        } catch (const std::exception &error) {
            m_state.setErrorMessage(AppError::textOf(error));
            co_return;
        }
        // Clearing reads every record that holds text, which takes a while in a large library:
        // the scans and the reload start in a turn of their own.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
    }
    // The rescan comes once the thumbnails, the index and the derived content are cleared, so what
    // it produces isn't wiped again.
    co_await refresh();
    if (self)
        m_state.setStatusMessage(QStringLiteral("Derived content cleared. Rebuilding the index\u2026"));
}
