// Folder maintenance: reconnecting and removing a root, rescanning every root, and resetting
// the content the library derives from the files (thumbnails, full-text index, recognised text).

#include "app/LibraryViewModel.h"

#include "library/scan/FileIndexer.h"
#include "library/scan/FolderAccessError.h"
#include "library/scan/FolderAccessService.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/AppError.h"
#include "preview/ThumbnailService.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

void LibraryViewModel::reconnect(std::shared_ptr<FolderRoot> root)
{
    if (!root)
        return;
    [](QPointer<LibraryViewModel> self, std::shared_ptr<FolderRoot> root) -> QCoro::Task<> {
        try {
            const ResolvedFolder folder = co_await self->m_access->pickFolder(false);
            if (!self)
                co_return;
            root->setBookmarkData(folder.bookmarkData);
            root->setDisplayName(folder.displayName);
            root->setLastKnownPath(folder.url.path());
            root->setAccessState(AccessState::scanning);
            root->setLastScanError(std::nullopt);
            if (self->m_repository)
                self->m_repository->save();
            co_await self->startAccessAndScan(root, false);
            if (!self)
                co_return;
            co_await self->reloadResults(true);
            if (self)
                self->updateWatcher();
        } catch (const FolderAccessError &error) {
            if (self && error.kind() != FolderAccessError::Kind::cancelled)
                self->setErrorMessage(error.message());
        } catch (const std::exception &error) {
            if (self)
                self->setErrorMessage(AppError::textOf(error));
        }
    }(QPointer<LibraryViewModel>(this), std::move(root));
}

QCoro::Task<> LibraryViewModel::remove(std::shared_ptr<FolderRoot> root)
{
    if (!root)
        co_return;
    const QUuid rootID = root->id();
    m_indexer->cancel(rootID);
    m_access->stopAccess(rootID);
    QList<QUuid> deleted;
    if (m_repository) {
        try {
            deleted = m_repository->removeRoot(root);
        } catch (const std::exception &error) {
            setErrorMessage(AppError::textOf(error));
            co_return;
        }
    }
    QPointer<LibraryViewModel> self(this);
    if (SearchIndexService *index = SearchIndexService::shared(); index && !deleted.isEmpty()) {
        noteIndexWrite();
        co_await index->remove(deleted);
        if (!self)
            co_return;
    }
    {
        ChangeBatch batch(*this);
        try {
            setRoots(m_repository ? m_repository->allRoots() : QList<std::shared_ptr<FolderRoot>>{});
        } catch (const std::exception &error) {
            setErrorMessage(AppError::textOf(error));
            co_return;
        }
        if (m_selectedRootID == rootID)
            setSelectedRootID(std::nullopt);
        setShowWelcome(m_roots.isEmpty());
        // The scanning state follows the roots that are left.
        updateIndexingState();
    }
    co_await reloadResults(true);
    if (self)
        updateWatcher();
}

QCoro::Task<> LibraryViewModel::refresh()
{
    QPointer<LibraryViewModel> self(this);
    const QList<std::shared_ptr<FolderRoot>> roots = m_roots;
    for (const auto &root : roots) {
        co_await startAccessAndScan(root, true);
        if (!self)
            co_return;
    }
    co_await reloadResults(true);
}

QCoro::Task<> LibraryViewModel::clearCaches()
{
    QPointer<LibraryViewModel> self(this);
    m_thumbnails->clear();
    if (SearchIndexService *index = SearchIndexService::shared()) {
        noteIndexWrite();
        co_await index->clear();
        if (!self)
            co_return;
    }
    if (m_repository) {
        try {
            m_repository->clearDerivedContent();
        } catch (const std::exception &error) {
            setErrorMessage(AppError::textOf(error));
            co_return;
        }
        // Clearing reads every record that holds text, which takes a while in a large library:
        // the scans and the reload start in a turn of their own.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
    }
    const QList<std::shared_ptr<FolderRoot>> roots = m_roots;
    for (const auto &root : roots) {
        co_await startAccessAndScan(root, true);
        if (!self)
            co_return;
    }
    co_await reloadResults(true);
    if (self)
        setStatusMessage(QStringLiteral("Derived content cleared. Rebuilding the index\u2026"));
}
