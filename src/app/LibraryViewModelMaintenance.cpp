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
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

void LibraryViewModel::reconnect(std::shared_ptr<FolderRoot> root)
{
    // A root being removed is not reconnected.
    if (!root || m_removingRootIDs.contains(root->id()))
        return;
    [](QPointer<LibraryViewModel> self, std::shared_ptr<FolderRoot> root) -> QCoro::Task<> {
        try {
            const ResolvedFolder folder = co_await self->m_access->pickFolder(false);
            if (!self || self->m_removingRootIDs.contains(root->id()))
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
    if (m_removingRootIDs.contains(rootID))
        co_return; // its removal already runs
    m_removingRootIDs.insert(rootID);
    m_indexer->cancel(rootID);
    m_access->stopAccess(rootID);
    QPointer<LibraryViewModel> self(this);
    const auto finish = [self, rootID] {
        if (self)
            self->m_removingRootIDs.remove(rootID);
    };
    co_await storeJobsEnded();
    if (!self)
        co_return;
    QList<QUuid> deleted;
    if (m_repository) {
        std::optional<QString> failure;
        {
            StoreJob job(*this);
            const QString removing =
                QStringLiteral("Removing \u201C%1\u201D from the library\u2026").arg(root->displayName());
            setLastingStatusMessage(removing);
            try {
                deleted = co_await removeRootInPortions(root);
            } catch (const std::exception &error) {
                failure = AppError::textOf(error);
            }
            if (!self)
                co_return;
            // Its notice goes with the work; an older notice is not brought back.
            if (m_statusMessage == removing)
                setStatusMessage(std::nullopt);
        }
        if (failure) {
            // The portions saved before the failure stay done: the lists show the store as it is.
            finish();
            setErrorMessage(*failure);
            co_await reloadResults(true);
            co_return;
        }
    }
    if (SearchIndexService *index = m_environment.searchIndex; index && !deleted.isEmpty()) {
        noteIndexWrite();
        co_await index->remove(deleted);
        if (!self)
            co_return;
    }
    finish();
    {
        ChangeBatch batch(*this);
        try {
            if (m_repository)
                showStoredRoots();
            else
                setRoots({});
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

namespace {

// The number of files a portion of a store job handles: it starts small, then takes as many
// files as the last portion's time per file lets into the target, so that each portion stays
// near it however fast the store is. It grows at most twofold at a time: a portion that ran fast
// by chance never makes the next one run long.
class PortionSize
{
public:
    static constexpr qsizetype first = 256;
    static constexpr qsizetype least = 32;
    static constexpr qsizetype most = 2048;
    static constexpr double targetMs = 8;

    qsizetype next() const { return m_size; }
    void took(qsizetype files, qint64 nanoseconds)
    {
        if (files <= 0)
            return;
        const double ms = double(nanoseconds) / 1e6;
        const double fitting = ms > 0 ? double(files) * targetMs / ms : double(most);
        const qsizetype grown = std::min(most, 2 * m_size);
        m_size = std::clamp(qsizetype(std::min(fitting, double(grown))), least, grown);
    }

private:
    qsizetype m_size = first;
};

} // namespace

LibraryViewModel::StoreJob::StoreJob(LibraryViewModel &model) : m_model(&model)
{
    ++model.m_storeJobs;
    // A reload under way would query the store between two portions: it is overtaken, and the
    // one that follows the job waits for its end.
    ++model.m_reloadCount;
}

LibraryViewModel::StoreJob::~StoreJob()
{
    if (m_model)
        --m_model->m_storeJobs;
}

QCoro::Task<> LibraryViewModel::storeJobsEnded()
{
    QPointer<LibraryViewModel> self(this);
    while (self && self->m_storeJobs > 0)
        co_await QCoro::sleepFor(storeJobPoll);
}

QCoro::Task<> LibraryViewModel::markUnavailableInPortions(QUuid rootID)
{
    if (!m_repository)
        co_return;
    QPointer<LibraryViewModel> self(this);
    StoreJob job(*this);
    const QList<QUuid> fileIDs = co_await m_repository->rootFileIDs(rootID);
    PortionSize portion;
    for (qsizetype done = 0; done < fileIDs.size();) {
        if (!self || !m_repository)
            co_return;
        QElapsedTimer timer;
        timer.start();
        const QList<QUuid> part = fileIDs.mid(done, portion.next());
        m_repository->markFilesUnavailable(part);
        done += part.size();
        portion.took(part.size(), timer.nsecsElapsed());
        if (done < fileIDs.size())
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
}

QCoro::Task<QList<QUuid>> LibraryViewModel::removeRootInPortions(std::shared_ptr<FolderRoot> root)
{
    QList<QUuid> deleted;
    if (!m_repository)
        co_return deleted;
    QPointer<LibraryViewModel> self(this);
    StoreJob job(*this);
    const QUuid rootID = root->id();
    const QList<QUuid> fileIDs = co_await m_repository->rootFileIDs(rootID);
    // Grown once: growing a list of a million ids portion by portion copies it again and again.
    deleted.reserve(fileIDs.size());
    PortionSize portion;
    for (qsizetype done = 0; done < fileIDs.size();) {
        if (!self || !m_repository)
            co_return deleted;
        QElapsedTimer timer;
        timer.start();
        const QList<QUuid> part = fileIDs.mid(done, portion.next());
        deleted.append(m_repository->removeRootFiles(rootID, part));
        done += part.size();
        portion.took(part.size(), timer.nsecsElapsed());
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    if (!self || !m_repository)
        co_return deleted;
    // What is left of the root (nothing, unless the store changed under the portions) and the
    // root itself, in the last save.
    deleted.append(m_repository->removeRoot(root));
    co_return deleted;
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
    if (SearchIndexService *index = m_environment.searchIndex) {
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
