#pragma once

#include <QUuid>
#include <memory>

class PersistentModel;

// Told at once of the work a context keeps pending for one model type, so that a structure
// kept beside the store can follow what the context's fetches see.
class ModelChangeListener
{
public:
    virtual ~ModelChangeListener() = default;
    // The object was inserted, or one of its attributes was written.
    virtual void modelTouched(const std::shared_ptr<PersistentModel> &model) = 0;
    // The object was deleted.
    virtual void modelRemoved(const QUuid &id) = 0;
    // The object's pending insert or changes were saved; it may be let go of afterwards.
    virtual void modelSaved(const PersistentModel &model) = 0;
};
