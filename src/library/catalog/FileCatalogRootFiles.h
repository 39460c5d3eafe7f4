#pragma once

#include "store/ModelChangeListener.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>

class ModelContext;

// The ids of the records that belong to each folder root, as the context's fetches of its
// memberships see them, kept per root until a membership is written or deleted. Over a store
// file whose context has no pending work a root's ids are read by one statement, without an
// object per membership; otherwise they come from the context. Used on the context's thread.
class FileCatalogRootFiles final : private ModelChangeListener
{
public:
    // `storePath` is the store file the context saves to; empty for a store in memory.
    FileCatalogRootFiles(ModelContext &context, const QString &storePath);
    ~FileCatalogRootFiles() override;
    FileCatalogRootFiles(const FileCatalogRootFiles &) = delete;
    FileCatalogRootFiles &operator=(const FileCatalogRootFiles &) = delete;

    // The ids of the records that a membership of `rootID` names. Throws SqliteError when the
    // store cannot be read.
    const QSet<QUuid> &fileIDs(const QUuid &rootID);

private:
    void modelTouched(const std::shared_ptr<PersistentModel> &model) override;
    void modelRemoved(const QUuid &id) override;
    void modelSaved(const PersistentModel &model) override;

    ModelContext &m_context;
    QPointer<ModelContext> m_listenedTo;
    QString m_storePath;
    QHash<QUuid, QSet<QUuid>> m_byRoot;
};
