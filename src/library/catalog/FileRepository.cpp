/*
 * Joins the shared state and the parts that work on it into one repository, and passes questions
 * about readiness and damage on to the catalogue and the store's page check.
 */
#include "library/catalog/FileRepository.h"

#include "library/catalog/FileCatalog.h"

#include "store/ModelContainer.h"
#include "store/StorePageCheck.h"

FileRepository::FileRepository(ModelContainer &container, WorkerPool *catalogQueue, WorkerPool *queryQueue)
    : FileRepositoryState(container, catalogQueue), FileRepositoryRoots(static_cast<FileRepositoryState &>(*this)),
      FileRepositoryScanWriter(static_cast<FileRepositoryState &>(*this)),
      FileRepositoryQueries(static_cast<FileRepositoryState &>(*this), queryQueue)
{
    // The state is the first base, made before the parts that keep a reference to it.
}

// Bases are destroyed in reverse order, so the state outlives the parts that refer to it.
FileRepository::~FileRepository() = default;

QCoro::Task<> FileRepository::catalogReady()
{
    return catalog().ready();
}

QFuture<void> FileRepository::storeChecked() const
{
    if (const StorePageCheck *check = container().pageCheck())
        return check->finished();
    // Without a page check the future is already finished, so a caller can wait on it either way.
    return QtFuture::makeReadyFuture();
}

void FileRepository::settleCatalog()
{
    catalog().stopBuilding();
    catalog().saveCopy();
}

// False also while the check still runs or when there is none, so only true is a verdict;
// storeChecked() tells when to ask.
bool FileRepository::storeDamaged() const
{
    const StorePageCheck *check = container().pageCheck();
    return check && check->finished().isFinished() && !check->passed();
}
