#include "library/catalog/FileRepositoryState.h"

#include "library/catalog/FileCatalog.h"
#include "library/catalog/FileCatalogCopy.h"
#include "library/catalog/FileCatalogRootFiles.h"

#include "store/ModelContainer.h"

#include <QCoreApplication>
#include <QThread>

FileRepositoryState::FileRepositoryState(ModelContainer &container, WorkerPool *catalogQueue)
    : m_container(&container), m_catalog(std::make_unique<FileCatalog>(container.mainContext(), catalogQueue)),
      m_rootFiles(std::make_unique<FileCatalogRootFiles>(container.mainContext(),
                                                         container.isInMemory() ? QString() : container.path()))
{
    // The catalogue of a library in a file is read beside the GUI thread from the start, so the
    // first query finds it ready or nearly: from the copy kept beside the store when it matches
    // the store, else from the store's rows. A repository made on another thread (a reader of
    // its own) builds it there at first use, and keeps no copy.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!container.isInMemory() && app && QThread::currentThread() == app->thread()) {
        m_catalog->keepCopyAt(FileCatalogCopy::pathFor(container.path()));
        m_catalog->buildInBackground(container.path());
    }
}

FileRepositoryState::~FileRepositoryState() = default;

ModelContext &FileRepositoryState::context() const
{
    return m_container->mainContext();
}
