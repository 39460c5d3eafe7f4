#include "library/catalog/FileCatalogRootFiles.h"

#include "domain/RootMembership.h"
#include "store/FetchDescriptor.h"
#include "store/ModelContext.h"
#include "store/StoreReadConnection.h"

FileCatalogRootFiles::FileCatalogRootFiles(ModelContext &context, const QString &storePath)
    : m_context(context), m_listenedTo(&context), m_storePath(storePath)
{
    m_context.addListener(RootMembership::modelSchema(), this);
}

FileCatalogRootFiles::~FileCatalogRootFiles()
{
    if (m_listenedTo)
        m_listenedTo->removeListener(RootMembership::modelSchema(), this);
}

const QSet<QUuid> &FileCatalogRootFiles::fileIDs(const QUuid &rootID)
{
    if (const auto it = m_byRoot.constFind(rootID); it != m_byRoot.constEnd())
        return *it;
    QSet<QUuid> ids;
    if (!m_storePath.isEmpty() && !m_context.hasChanges()) {
        // Everything the context sees is saved: the store file holds the same memberships. The
        // connection is not kept, nor the pages it read: the ids are kept until they change.
        StoreReadConnection connection(m_storePath);
        const QList<QUuid> found = connection.idsWhere(RootMembership::modelSchema(), RootMembership::fileIDAttribute,
                                                       RootMembership::rootIDAttribute, rootID);
        ids = QSet<QUuid>(found.begin(), found.end());
    } else {
        for (const auto &membership : m_context.fetch(
                 FetchDescriptor<RootMembership>(Predicate::equal(RootMembership::rootIDAttribute, rootID))))
            ids.insert(membership->fileID());
    }
    // Kept until a membership changes; the context tells of every insert, write and delete.
    return *m_byRoot.insert(rootID, std::move(ids));
}

void FileCatalogRootFiles::modelTouched(const std::shared_ptr<PersistentModel> &)
{
    m_byRoot.clear();
}

void FileCatalogRootFiles::modelRemoved(const QUuid &)
{
    m_byRoot.clear();
}

void FileCatalogRootFiles::modelSaved(const PersistentModel &)
{
    m_byRoot.clear();
}
