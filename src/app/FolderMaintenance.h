#pragma once

#include "app/LibraryState.h"
#include "domain/FolderRoot.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>

class FileIndexer;
class FileRepository;
class FolderAccessService;
class ScanCoordinator;
class SearchIndexService;
class StoreJobs;
class ThumbnailService;

// The folder maintenance the user asks for: reconnecting a root to a folder picked again,
// removing a root with what only it held, rescanning every root, and resetting the content the
// library derives from the files (thumbnails, full-text index, recognised text).
class FolderMaintenance : public QObject
{
    Q_OBJECT

public:
    // What maintenance asks of the rest of the model.
    struct Hooks
    {
        // Reloads what the window shows; with the slow sections when true.
        std::function<QCoro::Task<>(bool)> reload;
        // Called right before a write to the full-text index is queued.
        std::function<void()> noteIndexWrite;
    };
    // The services it uses; they outlive it.
    struct Services
    {
        ScanCoordinator &scans;
        FolderAccessService &access;
        FileIndexer &indexer;
        ThumbnailService &thumbnails;
        StoreJobs &storeJobs;
        SearchIndexService *searchIndex = nullptr;
    };

    FolderMaintenance(LibraryState &state, Services services, Hooks hooks, QObject *parent = nullptr);

    // Works on this repository from now on.
    void attach(FileRepository &repository) { m_repository = &repository; }

    // Asks for the root's folder again and rescans it; returns at once.
    void reconnect(std::shared_ptr<FolderRoot> root);
    // Forgets the root, its memberships and the files that only it held; files on disk stay.
    QCoro::Task<> remove(std::shared_ptr<FolderRoot> root);
    // Rescans every root, then reloads.
    QCoro::Task<> refresh();
    // Empties the thumbnails, the full-text index and the recognised text, then rescans every
    // root to rebuild the index.
    QCoro::Task<> clearCaches();

private:
    // Removes the root from the store as a store job; returns the ids of the deleted records,
    // or the failure's text.
    QCoro::Task<std::optional<QString>> removeFromStore(std::shared_ptr<FolderRoot> root, QList<QUuid> &deleted);
    // Deletes the root's memberships and the records they leave in no root, in portions, then
    // the root; returns the ids of the deleted records. Store errors go to the caller.
    QCoro::Task<QList<QUuid>> removeRootInPortions(std::shared_ptr<FolderRoot> root);
    // Shows the roots left after a removal, and the page and scanning state that follow them.
    void showRootsAfterRemoval(const QUuid &rootID);

    LibraryState &m_state;
    Services m_services;
    const Hooks m_hooks;
    FileRepository *m_repository = nullptr;
};
