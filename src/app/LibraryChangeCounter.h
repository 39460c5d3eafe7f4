#pragma once

#include <QList>
#include <QPointer>

#include <memory>

#include "store/ModelChangeListener.h"

class ModelContext;
struct ModelSchema;

// Counts the writes the library's main context sees to some model types (inserts, changed
// values, deletions, saves): by default file records and root memberships, so that the view
// model can tell whether what it read from the store may have changed since. Reading never
// counts. GUI thread only, like the context.
class LibraryChangeCounter final : private ModelChangeListener
{
public:
    explicit LibraryChangeCounter(ModelContext &context);
    LibraryChangeCounter(ModelContext &context, const QList<const ModelSchema *> &schemas);
    ~LibraryChangeCounter() override;
    LibraryChangeCounter(const LibraryChangeCounter &) = delete;
    LibraryChangeCounter &operator=(const LibraryChangeCounter &) = delete;

    // Grows with every write; equal values mean nothing was written in between.
    quint64 version() const { return m_version; }

private:
    void modelTouched(const std::shared_ptr<PersistentModel> &) override { ++m_version; }
    void modelRemoved(const QUuid &) override { ++m_version; }
    void modelSaved(const PersistentModel &) override { ++m_version; }

    // The context may go before the counter (the model may outlive its container).
    QPointer<ModelContext> m_context;
    QList<const ModelSchema *> m_schemas;
    quint64 m_version = 0;
};
