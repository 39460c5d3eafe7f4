#pragma once

#include "domain/ModelReleaseLog.h"
#include "domain/ModelSchema.h"
#include "domain/StoredValue.h"

#include <QUuid>

#include <memory>
#include <vector>

class PersistentModel;

// Objects handed out together as faults, whose values are read together when one of them is
// first used; held weakly, so a group keeps none of its members alive.
using FaultGroup = std::vector<std::weak_ptr<PersistentModel>>;

// Told of every attribute write of the models registered with it (the store's context).
class ModelObserver
{
public:
    virtual ~ModelObserver() = default;
    virtual void modelDidChange(PersistentModel *model) = 0;
    // Reads the stored values of a model that was handed out before they were read (a fault,
    // see PersistentModel::isFault()); the model is no longer marked as one when this is called.
    virtual void fulfill(PersistentModel *model) { (void)model; }
};

// Base of the persisted model classes. Each write that changes a value raises `revision()`
// and tells the observer (the context the object lives in), so views learn of every write
// without a QObject per record. Models refer to each other by UUID only.
class PersistentModel
{
public:
    virtual ~PersistentModel()
    {
        if (m_releaseLog)
            m_releaseLog->note(m_id);
    }
    PersistentModel(const PersistentModel &) = delete;
    PersistentModel &operator=(const PersistentModel &) = delete;

    QUuid id() const { return m_id; }
    quint64 revision() const { return m_revision; }

    virtual const ModelSchema &schema() const = 0;
    // The stored form of attribute `index` of schema().
    virtual StoredValue storedValue(int index) const = 0;
    // Loads attribute `index` from its stored form without notifying anyone. Values of the
    // wrong kind load as the attribute's default.
    virtual void loadStoredValue(int index, const StoredValue &value) = 0;

    void setObserver(ModelObserver *observer) { m_observer = observer; }
    ModelObserver *observer() const { return m_observer; }
    // Where the object notes its id when it is destroyed (its store's identity map).
    void setReleaseLog(std::shared_ptr<ModelReleaseLog> log) { m_releaseLog = std::move(log); }

    // A fault has its id but not yet its other values: the store made it from its id alone and
    // reads the rest when any of them is first read or written. Types that the store hands out
    // as faults call fire() at the start of every accessor but id().
    bool isFault() const { return m_fault; }
    void setFault(bool fault) { m_fault = fault; }
    // The faults made with this one, for the store to read together; the members keep their
    // group alive, and each lets go of it once its values are read.
    const std::shared_ptr<const FaultGroup> &faultGroup() const { return m_faultGroup; }
    void setFaultGroup(std::shared_ptr<const FaultGroup> group) { m_faultGroup = std::move(group); }

protected:
    explicit PersistentModel(const QUuid &id) : m_id(id) { }

    // Assigns `value` to `field` and reports the write when it changed the value.
    template <typename T, typename U>
    void assign(T &field, U &&value)
    {
        fire();
        if (field == value)
            return;
        field = std::forward<U>(value);
        didChange();
    }

    void didChange()
    {
        ++m_revision;
        if (m_observer)
            m_observer->modelDidChange(this);
    }

    // Reads the stored values of a fault (see isFault()) before one of them is used.
    void fire() const
    {
        if (m_fault)
            fulfillFault();
    }

    QUuid m_id;

private:
    void fulfillFault() const
    {
        auto *self = const_cast<PersistentModel *>(this);
        self->m_fault = false;
        if (m_observer)
            m_observer->fulfill(self);
    }

    quint64 m_revision = 0;
    ModelObserver *m_observer = nullptr;
    std::shared_ptr<const FaultGroup> m_faultGroup;
    std::shared_ptr<ModelReleaseLog> m_releaseLog;
    bool m_fault = false;
};
