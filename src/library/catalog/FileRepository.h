#pragma once

#include "library/catalog/FileRepositoryQueries.h"
#include "library/catalog/FileRepositoryRoots.h"
#include "library/catalog/FileRepositoryScanWriter.h"
#include "library/catalog/FileRepositoryState.h"

#include <QCoro/QCoroTask>
#include <QFuture>

// The library's one door to its store of folder roots, file records and memberships, made of
// parts with one job each: roots, records and memberships (FileRepositoryRoots), what the scans
// write (FileRepositoryScanWriter), and queries and statistics (FileRepositoryQueries), over the
// state they share (FileRepositoryState).
//
// Every operation is synchronous unless said otherwise, runs on the GUI thread over the
// container's main context, and lets the store's SqliteError through unchanged. Nothing is rolled
// back: what an operation changed before a failure stays pending and goes out with the next
// successful save. Besides the container the repository keeps a compact catalogue of every record
// (FileCatalog), which follows the main context as its fetches do; the queries and statistics
// filter and order it and build only the records they return.
//
// A record belongs to a root when a membership names both.
class FileRepository : private FileRepositoryState,
                       public FileRepositoryRoots,
                       public FileRepositoryScanWriter,
                       public FileRepositoryQueries
{
public:
    using Records = FileRepositoryState::Records;
    using DownloadSourceGroup = ::DownloadSourceGroup;
    using DownloadAgentGroup = ::DownloadAgentGroup;

    // The catalogue works on `catalogQueue`, a serial queue that outlives the repository, when
    // given; otherwise on a thread of its own. The result lists of a large library are worked
    // out on `queryQueue` when given (see FileRepositoryQueries::queryAside()).
    explicit FileRepository(ModelContainer &container, WorkerPool *catalogQueue = nullptr,
                            WorkerPool *queryQueue = nullptr);
    ~FileRepository();
    FileRepository(const FileRepository &) = delete;
    FileRepository &operator=(const FileRepository &) = delete;

    using FileRepositoryState::container;
    // Resumes once the catalogue that the queries read is built, without blocking the event
    // loop. Queries made before then wait for it, blocking.
    QCoro::Task<> catalogReady();
    // Finishes once the check of every page of the store file has ended (at once for a store
    // in memory or new): nothing is written into the store before that. The store is damaged
    // when the check ended without passing; saves then fail for the rest of the session.
    QFuture<void> storeChecked() const;
    bool storeDamaged() const;
    // At quit: ends a build of the catalogue under way, and starts writing its copy (see
    // FileCatalog::saveCopy()) while its worker still takes work.
    void settleCatalog();
};
