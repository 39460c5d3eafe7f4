#pragma once

#include "domain/PersistentModel.h"
#include "store/FetchDescriptor.h"
#include "store/ModelChangeListener.h"
#include "store/ModelCommitLog.h"
#include "store/RecycledModelMemory.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class SqliteDatabase;
class SqliteStatement;

// A context over the object store, used on one thread only: the store's main context on the GUI
// thread, or the context of a second connection on a thread of its own (StoreWriterConnection),
// whose writes the main context then takes in (adoptWritten()).
//
// One stored object is one instance (an identity map by id) as long as anyone holds it: the
// map holds objects weakly, and only those with pending work strongly, so a fetch that finds
// an object still in use gets that instance, and objects nobody holds cost no memory. Inserts,
// attribute writes and
// deletes stay pending until save(), which writes them all in one transaction; when saving
// fails nothing of the pending work is lost, and the next save tries again. Fetches run SQL
// over the saved rows and then account for the pending work: inserted objects are found,
// deleted ones are not, and changed ones are judged by their current values.
class ModelContext : public QObject, private ModelObserver
{
    Q_OBJECT

public:
    explicit ModelContext(SqliteDatabase &database, QObject *parent = nullptr);
    // A context over another connection to the same store, on a thread of its own, that counts
    // its saves in `commits` with those of the other contexts.
    ModelContext(SqliteDatabase &database, std::shared_ptr<ModelCommitLog> commits, QObject *parent = nullptr);
    ~ModelContext() override;

    template <typename M>
    QList<std::shared_ptr<M>> fetch(const FetchDescriptor<M> &descriptor)
    {
        const auto models =
            fetchModels(M::modelSchema(), factory<M>(), descriptor.predicate, descriptor.sortBy, descriptor.fetchLimit);
        QList<std::shared_ptr<M>> result;
        result.reserve(models.size());
        for (const auto &model : models)
            result.append(std::static_pointer_cast<M>(model));
        return result;
    }

    // The objects with the given ids, in the order of `ids`; ids of no object (or of deleted
    // ones) are left out. Objects that are alive are taken as they are; only the others are
    // read from the store.
    template <typename M>
    QList<std::shared_ptr<M>> objects(const QList<QUuid> &ids)
    {
        const auto models = modelsByID(M::modelSchema(), factory<M>(), ids);
        QList<std::shared_ptr<M>> result;
        result.reserve(models.size());
        for (const auto &model : models)
            result.append(std::static_pointer_cast<M>(model));
        return result;
    }

    // The same, but objects that are not alive are made from their id alone, as faults whose
    // values are read when one of them is first used (see PersistentModel::isFault()), a few
    // neighbours in `ids` at a time. Only for types whose accessors fire their fault, and for
    // ids of objects that are saved or pending (the values of a fault without a row are the
    // type's defaults); ids of deleted objects are left out.
    template <typename M>
    QList<std::shared_ptr<M>> faults(const QList<QUuid> &ids)
    {
        auto models = modelsByID(M::modelSchema(), faultFactory<M>(), ids, true);
        QList<std::shared_ptr<M>> result;
        result.reserve(models.size());
        // Moved, not copied: a list of thousands would otherwise count each object up and down.
        for (auto &model : models)
            result.append(std::static_pointer_cast<M>(std::move(model)));
        return result;
    }

    template <typename M>
    qint64 fetchCount(const FetchDescriptor<M> &descriptor)
    {
        return countModels(M::modelSchema(), factory<M>(), descriptor.predicate, descriptor.fetchLimit);
    }

    // The stored values of `attributes` of each object that fetch() with `predicate` would find,
    // in the same order, without building an object for a saved row: while the type has no
    // pending work the rows are read as they are; otherwise the objects such a fetch finds give
    // their current values.
    template <typename M>
    void visitValues(const Predicate &predicate, const QList<int> &attributes,
                     const std::function<void(const QUuid &id, const QList<StoredValue> &values)> &visit)
    {
        visitMatching(M::modelSchema(), factory<M>(), predicate, attributes, visit);
    }

    // Runs `sql`, a query of the caller's over the saved rows (a join, say), with `bindings`, and
    // hands each result row to `visit`, while no type in `schemas` has pending work: fetches of
    // them then find exactly the saved rows. Returns false, running nothing, when one has, so
    // that the caller takes the way through fetches or visitValues() instead.
    bool visitSavedRows(const QList<const ModelSchema *> &schemas, const QString &sql,
                        const QList<StoredValue> &bindings,
                        const std::function<void(const SqliteStatement &row)> &visit);

    void insert(const std::shared_ptr<PersistentModel> &model);
    void remove(const std::shared_ptr<PersistentModel> &model);
    // Deletes the objects of `schema` with these ids as remove() does, without building objects
    // for them: only ids of saved or pending objects, as visitValues() finds them. An object that
    // is alive is removed as it is; for the others listeners learn of the id alone.
    void removeByID(const ModelSchema &schema, const QList<QUuid> &ids);
    void save();

    // Gives attribute `attribute` of each of `models` the value `value`, written with the next
    // save by one statement for all of them, and only to rows that hold another value. For
    // bookkeeping values that no listener follows (a scan's seen generation): the objects take
    // the value at once but are not marked changed, so listeners are not told and none of their
    // other attributes is compared or written. Until saved, fetches judge them by the new value.
    template <typename M>
    void stamp(const QList<std::shared_ptr<M>> &models, int attribute, const StoredValue &value)
    {
        std::vector<std::shared_ptr<PersistentModel>> list(models.begin(), models.end());
        stampModels(M::modelSchema(), list, attribute, value);
    }

    // The same for saved rows of type M that no object stands for, given by id (as visitValues()
    // finds them): no object is built unless a fetch or a lookup of the type comes before the
    // next save, which first builds the objects with the new value. Ids whose object is alive
    // are stamped through it.
    template <typename M>
    void stampRows(const QList<QUuid> &ids, int attribute, const StoredValue &value)
    {
        stampRowIDs(M::modelSchema(), factory<M>(), ids, {}, attribute, value);
    }

    // The same, with the rowid of each row (in the order of `ids`) as the caller read it with
    // the store's rows unchanged since (no save in between): the write then finds the rows by
    // rowid, without a lookup in the id index.
    template <typename M>
    void stampRows(const QList<QUuid> &ids, const QList<qint64> &rowids, int attribute, const StoredValue &value)
    {
        stampRowIDs(M::modelSchema(), factory<M>(), ids, rowids, attribute, value);
    }

    bool hasChanges() const;
    // Whether objects of `schema` have pending work: inserts, changes, deletes or stamps.
    bool hasPendingWork(const ModelSchema &schema);

    // Saves that commit are counted, with those of every context sharing the log (see
    // ModelCommitLog): another thread may read the count before it reads the store on a
    // connection of its own, and check what it read against the saves since.
    using CommitCounter = ModelCommitLog::Counter;
    std::shared_ptr<const CommitCounter> commitCounter() const { return m_commitLog->counter(); }
    std::shared_ptr<ModelCommitLog> commitLog() const { return m_commitLog; }
    // See ModelCommitLog::untouchedSince().
    bool untouchedSince(qint64 sequence, std::initializer_list<QUuid> ids,
                        const ModelSchema *noNewOrChanged = nullptr) const
    {
        return m_commitLog->untouchedSince(sequence, ids, noNewOrChanged);
    }

    // What a save wrote of one type, for a context over another connection to take in
    // (adoptWritten()): the values of the objects it inserted or changed, and its stamps.
    struct WrittenRows
    {
        struct Stamp
        {
            int attribute = 0;
            StoredValue value;
            QList<QUuid> ids;
        };
        QList<QUuid> ids;
        QList<QList<StoredValue>> values; // of every attribute, in the schema's order
        QList<Stamp> stamps;
        // The save's count in the commit log.
        qint64 sequence = 0;
    };
    // Runs `work`, which saves at most once, in one write transaction, so that what it reads is
    // what its save writes over: no other connection writes in between. Returns what the save
    // wrote of each of `schemas`, in their order. Throws what `work` or the commit throws, having
    // written nothing; the context's pending work then stays as it was.
    QList<WrittenRows> writeTogether(const std::function<void()> &work, const QList<const ModelSchema *> &schemas);
    // Takes in what a context over another connection wrote of type M (writeTogether()), as of a
    // save of this context: live objects take the values, listeners are told of the objects, and
    // modelsChanged names the live ones. An object with pending work of its own here keeps its
    // values, and its save writes them; an object deleted here since is left out.
    template <typename M>
    void adoptWritten(const WrittenRows &rows)
    {
        adopt(M::modelSchema(), factory<M>(), rows);
    }

    // A number drawn anew, at random, in the transaction of every save that writes: while it
    // reads the same, the saved rows are the same. 0 for a store that no save has written yet.
    // Lets a copy of saved rows kept elsewhere tell whether it still matches them.
    qint64 saveToken();

    // Tells `listener` of the pending work on objects of `schema` from now on, until removed.
    void addListener(const ModelSchema &schema, ModelChangeListener *listener);
    void removeListener(const ModelSchema &schema, ModelChangeListener *listener);

    // Visits every object of the type that a fetch without predicate would find, without
    // building objects for saved rows: a row that no live object stands for comes to `onRow`
    // as its stored values of `attributes`; objects that are alive or pending come to
    // `onModel`, with their current values.
    void visitAll(const ModelSchema &schema, const QList<int> &attributes,
                  const std::function<void(const QUuid &id, const QList<StoredValue> &values)> &onRow,
                  const std::function<void(const PersistentModel &model)> &onModel);

Q_SIGNALS:
    // Objects whose attributes were written since the last signal; sent once per turn of the
    // event loop, so a batch of writes costs one signal.
    void modelsChanged(const QSet<QUuid> &ids);

private:
    using Factory = std::function<std::shared_ptr<PersistentModel>(const QUuid &)>;

    // Objects are not made with std::make_shared(): the identity map keeps weak references, and
    // an object made so would hold its memory until its entry is dropped, long after it is let go.
    template <typename M>
    static Factory factory()
    {
        return [](const QUuid &id) { return std::shared_ptr<M>(new M(id)); };
    }
    // The same for faults, whose memory is recycled from the faults let go of while a list of
    // them is made (see modelsByID()).
    template <typename M>
    static Factory faultFactory()
    {
        return [](const QUuid &id) { return RecycledModelMemory::makeShared<M>(id); };
    }

    struct Entity
    {
        QHash<QUuid, std::weak_ptr<PersistentModel>> registry;
        // The registered objects that were destroyed since their entries were last dropped.
        std::shared_ptr<ModelReleaseLog> released = std::make_shared<ModelReleaseLog>();
        std::vector<ModelChangeListener *> listeners;
        std::vector<std::shared_ptr<PersistentModel>> inserted;
        QSet<QUuid> insertedIDs;
        // Inside writeTogether(): the values each of `inserted` was written with, in its order.
        QList<QList<StoredValue>> insertedValues;
        QHash<QUuid, std::shared_ptr<PersistentModel>> updated;
        // Deleted objects, or none for rows deleted by id while no object stood for them.
        QHash<QUuid, std::shared_ptr<PersistentModel>> deleted;
        // Values given by stamp(), in the order given, and the objects they were given to.
        struct Stamp
        {
            int attribute = 0;
            StoredValue value;
            QList<QUuid> ids;
            // With rows stamped by rowid: the rowid of each of `ids`, else empty.
            QList<qint64> rowids;
        };
        std::vector<Stamp> stamps;
        QHash<QUuid, std::shared_ptr<PersistentModel>> stamped;
        // Rows stamped by id that have no object yet, and how to make their objects.
        QSet<QUuid> rowStamps;
        Factory makeStamped;

        bool hasPending() const
        {
            return !inserted.empty() || !updated.isEmpty() || !deleted.isEmpty() || !stamps.empty();
        }
        // Saved objects whose values differ from their rows: changed or stamped.
        bool differsFromRow(const QUuid &id) const { return updated.contains(id) || stamped.contains(id); }
    };

    // Without sort descriptors the rows come in their table's order, or, when `inRowOrder` is
    // false, in whatever order sqlite finds them.
    QList<std::shared_ptr<PersistentModel>> fetchModels(const ModelSchema &schema, const Factory &make,
                                                        const Predicate &predicate, const QList<SortDescriptor> &sortBy,
                                                        std::optional<qint64> limit, bool inRowOrder = true);
    QList<std::shared_ptr<PersistentModel>> modelsByID(const ModelSchema &schema, const Factory &make,
                                                       const QList<QUuid> &ids, bool asFaults = false);
    void visitMatching(const ModelSchema &schema, const Factory &make, const Predicate &predicate,
                       const QList<int> &attributes,
                       const std::function<void(const QUuid &id, const QList<StoredValue> &values)> &visit);
    qint64 countModels(const ModelSchema &schema, const Factory &make, const Predicate &predicate,
                       std::optional<qint64> limit);
    Entity &entity(const ModelSchema &schema);
    // Enters a live object into the identity map; now and then drops the entries of objects
    // that nobody holds any more.
    void registerModel(Entity &state, const std::shared_ptr<PersistentModel> &model);
    // Gives a newly registered object the entity's release log, and drops the entries of
    // objects destroyed since the last time once there are 1,024 of them: the work is bounded
    // by what was destroyed, and the map holds at most that many entries of gone objects.
    void noteRegistered(Entity &state, PersistentModel &model);
    SqliteStatement &statement(const QString &sql);
    // Draws the next save token (see saveToken()) inside the save's transaction.
    void drawSaveToken();
    void bind(SqliteStatement &statement, const QList<StoredValue> &values);
    void writePending(const ModelSchema &schema, Entity &entity);
    void stampModels(const ModelSchema &schema, const std::vector<std::shared_ptr<PersistentModel>> &models,
                     int attribute, const StoredValue &value);
    void stampRowIDs(const ModelSchema &schema, const Factory &make, const QList<QUuid> &ids,
                     const QList<qint64> &rowids, int attribute, const StoredValue &value);
    // Builds the objects of rows stamped by id, with their stamped values, before anything
    // reads the type's rows or looks its objects up.
    void materializeRowStamps(const ModelSchema &schema, Entity &state);
    void noteChanged(const QUuid &id);
    // After a save's commit: notes it in the log (with `held` from the log's hold()), tells the
    // listeners and ends the pending work.
    void finishSave(const std::unique_lock<std::mutex> &held);
    // After a failed save: rolls its transaction back and, when it may have written, notes in the
    // log that what it wrote is not known (taking the log's lock into `held` if it has not).
    void abandonTransaction(std::unique_lock<std::mutex> &held, bool mayHaveWritten);
    void adopt(const ModelSchema &schema, const Factory &make, const WrittenRows &rows);
    void modelDidChange(PersistentModel *model) override;
    void fulfill(PersistentModel *model) override;

    // Notes the save's writes in the log and counts it.
    void noteCommit(bool everything, const std::unique_lock<std::mutex> &held);

    SqliteDatabase &m_database;
    std::shared_ptr<ModelCommitLog> m_commitLog;
    // Inside writeTogether(): saves write without a transaction of their own, and finish after
    // its commit.
    bool m_together = false;
    bool m_savedTogether = false;
    // The count of this context's last save in the commit log.
    qint64 m_lastCommit = 0;
    std::map<const ModelSchema *, Entity> m_entities;
    std::map<QString, std::unique_ptr<SqliteStatement>> m_statements;
    QSet<QUuid> m_changedIDs;
    bool m_changeSignalQueued = false;
};
