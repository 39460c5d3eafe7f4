#include "store/ModelContext.h"

#include "domain/StandardOrder.h"
#include "domain/StoredValueCoding.h"
#include "platform/core/Logging.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"

#include <QTimer>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

QString columnList(const ModelSchema &schema)
{
    QStringList columns;
    for (const AttributeInfo &attribute : schema.attributes)
        columns.append(quoted(attribute.name));
    return columns.join(QStringLiteral(", "));
}

int compareForSort(const StoredValue &a, const StoredValue &b, SortDescriptor::Comparator comparator)
{
    if (comparator == SortDescriptor::Comparator::localizedStandard) {
        const auto *x = std::get_if<QString>(&a);
        const auto *y = std::get_if<QString>(&b);
        if (x && y)
            return StandardOrder::compare(*x, *y);
    }
    return compareStoredValues(a, b);
}

QString orderClause(const ModelSchema &schema, const QList<SortDescriptor> &sortBy)
{
    QStringList keys;
    for (const SortDescriptor &sort : sortBy) {
        QString key = quoted(schema.attributes.at(sort.attribute).name);
        if (sort.comparator == SortDescriptor::Comparator::localizedStandard)
            key += QStringLiteral(" COLLATE kavvo_standard");
        key += sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        keys.append(key);
    }
    keys.append(QStringLiteral("rowid"));
    return QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

// Whether a's upper-case text sorts before b's: the text is the fields in hex, in this order.
bool textOrder(const QUuid &a, const QUuid &b)
{
    return std::tie(a.data1, a.data2, a.data3) < std::tie(b.data1, b.data2, b.data3)
        || (std::tie(a.data1, a.data2, a.data3) == std::tie(b.data1, b.data2, b.data3)
            && std::memcmp(a.data4, b.data4, sizeof a.data4) < 0);
}

// A key that is equal for equal assignments: the columns and, by kind, the values.
QByteArray assignmentKey(const QList<int> &columns, const QList<StoredValue> &values)
{
    QByteArray key;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        key += QByteArray::number(columns[i]);
        const StoredValue &value = values[i];
        key += char('a' + value.index());
        if (const auto *number = std::get_if<qint64>(&value))
            key += QByteArray::number(*number);
        else if (const auto *real = std::get_if<double>(&value))
            key += QByteArray::number(*real, 'g', 17);
        else if (const auto *text = std::get_if<QString>(&value))
            key += text->toUtf8().toHex();
        else if (const auto *bytes = std::get_if<QByteArray>(&value))
            key += bytes->toHex();
        key += ';';
    }
    return key;
}

// The ids (texts) as one JSON array, for json_each().
QString jsonArray(const QList<StoredValue> &ids)
{
    QString json = QStringLiteral("[");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            json += u',';
        json += u'"' + std::get<QString>(ids[i]) + u'"';
    }
    return json + u']';
}

} // namespace

ModelContext::ModelContext(SqliteDatabase &database, QObject *parent)
    : ModelContext(database, std::make_shared<ModelCommitLog>(), parent)
{ }

ModelContext::ModelContext(SqliteDatabase &database, std::shared_ptr<ModelCommitLog> commits, QObject *parent)
    : QObject(parent), m_database(database), m_commitLog(std::move(commits))
{ }

ModelContext::~ModelContext()
{
    // Objects may outlive the context (callers hold shared pointers); they stop reporting, and
    // faults read their values while the store is still there.
    for (auto &[schema, entity] : m_entities) {
        for (const auto &weak : std::as_const(entity.registry)) {
            if (const auto model = weak.lock(); model && model->isFault())
                fulfill(model.get());
        }
        for (const auto &weak : std::as_const(entity.registry)) {
            if (const auto model = weak.lock())
                model->setObserver(nullptr);
        }
    }
}

ModelContext::Entity &ModelContext::entity(const ModelSchema &schema)
{
    return m_entities[&schema];
}

void ModelContext::registerModel(Entity &state, const std::shared_ptr<PersistentModel> &model)
{
    state.registry.insert(model->id(), model);
    noteRegistered(state, *model);
}

void ModelContext::noteRegistered(Entity &state, PersistentModel &model)
{
    model.setReleaseLog(state.released);
    if (state.released->size() < 1024)
        return;
    // An id may have been registered again, by a new object, since its old one went.
    for (const QUuid &id : state.released->take()) {
        const auto it = state.registry.find(id);
        if (it != state.registry.end() && it->expired())
            state.registry.erase(it);
    }
}

void ModelContext::addListener(const ModelSchema &schema, ModelChangeListener *listener)
{
    entity(schema).listeners.push_back(listener);
}

void ModelContext::removeListener(const ModelSchema &schema, ModelChangeListener *listener)
{
    std::erase(entity(schema).listeners, listener);
}

void ModelContext::visitAll(const ModelSchema &schema, const QList<int> &attributes,
                            const std::function<void(const QUuid &, const QList<StoredValue> &)> &onRow,
                            const std::function<void(const PersistentModel &)> &onModel)
{
    Entity &state = entity(schema);
    materializeRowStamps(schema, state);
    QStringList columns;
    for (const int attribute : attributes)
        columns.append(quoted(schema.attributes.at(attribute).name));
    SqliteStatement &query =
        statement(QStringLiteral("SELECT \"id\", ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                  + quoted(schema.entityName) + QStringLiteral(" ORDER BY rowid"));
    QList<StoredValue> values(attributes.size());
    try {
        while (query.step()) {
            const QUuid id = query.uuid(0);
            if (state.deleted.contains(id))
                continue;
            if (const auto model = state.registry.value(id).lock()) {
                onModel(*model);
                continue;
            }
            for (int i = 0; i < attributes.size(); ++i)
                values[i] = query.value(i + 1);
            onRow(id, values);
        }
    } catch (...) {
        query.reset();
        throw;
    }
    query.reset();
    for (const auto &model : state.inserted)
        onModel(*model);
}

SqliteStatement &ModelContext::statement(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, std::make_unique<SqliteStatement>(m_database.prepare(sql))).first;
    return *it->second;
}

void ModelContext::bind(SqliteStatement &statement, const QList<StoredValue> &values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (const auto *raw = std::get_if<QByteArray>(&values[i]))
            statement.bindText(i + 1, *raw);
        else
            statement.bindValue(i + 1, values[i]);
    }
}

QList<std::shared_ptr<PersistentModel>> ModelContext::fetchModels(const ModelSchema &schema, const Factory &make,
                                                                  const Predicate &predicate,
                                                                  const QList<SortDescriptor> &sortBy,
                                                                  std::optional<qint64> limit, bool inRowOrder)
{
    Entity &state = entity(schema);
    materializeRowStamps(schema, state);
    const qint64 cap = limit.value_or(0); // a limit of 0 means no limit

    QList<StoredValue> bindings;
    QString sql = QStringLiteral("SELECT ") + columnList(schema) + QStringLiteral(" FROM ") + quoted(schema.entityName)
        + QStringLiteral(" WHERE ") + predicate.sql(schema, bindings)
        + (inRowOrder || !sortBy.isEmpty() ? orderClause(schema, sortBy) : QString());
    if (cap > 0) {
        // Saved rows that pending work hides or changes may drop out below; fetch enough.
        const qint64 slack = state.deleted.size() + state.updated.size() + state.stamped.size();
        sql += QStringLiteral(" LIMIT ?");
        bindings.append(qint64(std::min<qint64>(cap, std::numeric_limits<qint64>::max() - slack) + slack));
    }

    SqliteStatement &query = statement(sql);
    bind(query, bindings);
    QList<std::shared_ptr<PersistentModel>> result;
    // Ids are unique in the table; what was found matters only for merging pending work.
    const bool merging = !state.updated.isEmpty() || !state.inserted.empty() || !state.stamped.isEmpty();
    QSet<QUuid> found;
    // SQL ordered the rows by their saved values; a changed object may belong elsewhere.
    bool foundChanged = false;
    const int columns = schema.attributes.size();
    try {
        while (query.step()) {
            const QUuid id = query.uuid(0);
            if (state.deleted.contains(id))
                continue;
            std::shared_ptr<PersistentModel> model = state.registry.value(id).lock();
            if (model && model->isFault()) {
                model->setFault(false);
                model->setFaultGroup(nullptr);
                for (int c = 1; c < columns; ++c)
                    model->loadStoredValue(c, query.value(c));
            } else if (model) {
                if (state.differsFromRow(id)) {
                    if (!predicate.matches(*model))
                        continue;
                    foundChanged = true;
                }
            } else {
                model = make(id);
                for (int c = 1; c < columns; ++c)
                    model->loadStoredValue(c, query.value(c));
                model->setObserver(this);
                registerModel(state, model);
            }
            if (merging)
                found.insert(id);
            result.append(std::move(model));
        }
    } catch (...) {
        query.reset();
        throw;
    }
    query.reset();

    // Pending work that SQL cannot see: changed objects that now match, and inserted ones.
    bool merged = false;
    for (const auto &model : std::as_const(state.updated)) {
        if (!found.contains(model->id()) && predicate.matches(*model)) {
            found.insert(model->id());
            result.append(model);
            merged = true;
        }
    }
    for (const auto &model : std::as_const(state.stamped)) {
        if (!found.contains(model->id()) && predicate.matches(*model)) {
            found.insert(model->id());
            result.append(model);
            merged = true;
        }
    }
    for (const auto &model : state.inserted) {
        if (!found.contains(model->id()) && predicate.matches(*model)) {
            found.insert(model->id());
            result.append(model);
            merged = true;
        }
    }
    if ((merged || foundChanged) && !sortBy.isEmpty()) {
        std::stable_sort(result.begin(), result.end(), [&sortBy](const auto &a, const auto &b) {
            for (const SortDescriptor &sort : sortBy) {
                const int c =
                    compareForSort(a->storedValue(sort.attribute), b->storedValue(sort.attribute), sort.comparator);
                if (c != 0)
                    return sort.ascending ? c < 0 : c > 0;
            }
            return false;
        });
    }
    if (cap > 0 && result.size() > cap)
        result.resize(cap);
    return result;
}

QList<std::shared_ptr<PersistentModel>> ModelContext::modelsByID(const ModelSchema &schema, const Factory &make,
                                                                 const QList<QUuid> &ids, bool asFaults)
{
    Entity &state = entity(schema);
    materializeRowStamps(schema, state);
    QList<std::shared_ptr<PersistentModel>> result(ids.size());
    if (asFaults) {
        // Neighbours in the list are read together, as a list shows them. One lookup per id
        // finds the live object or makes the entry the new fault takes.
        constexpr size_t groupSize = 100;
        // The entries of the objects let go of since the last list are dropped while this one is
        // made, which frees the memory of those made as faults: the new faults take it over at
        // once, rather than the heap giving it back to the system and asking for it again.
        const RecycledModelMemory::Scope recycling;
        state.registry.reserve(state.registry.size() + ids.size());
        std::shared_ptr<FaultGroup> group;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (!state.deleted.isEmpty() && state.deleted.contains(ids[i]))
                continue;
            std::weak_ptr<PersistentModel> &entry = state.registry[ids[i]];
            if (auto model = entry.lock()) {
                result[i] = std::move(model);
                continue;
            }
            auto model = make(ids[i]);
            model->setFault(true);
            model->setObserver(this);
            entry = model;
            if (!group || group->size() == groupSize) {
                group = std::make_shared<FaultGroup>();
                group->reserve(groupSize);
            }
            group->push_back(model);
            model->setFaultGroup(group);
            // After the entry is taken: dropping entries may move the others.
            noteRegistered(state, *model);
            result[i] = std::move(model);
        }
        result.removeIf([](const auto &model) { return !model; });
        return result;
    }
    QHash<QUuid, qsizetype> missing;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (state.deleted.contains(ids[i]))
            continue;
        if (auto model = state.registry.value(ids[i]).lock())
            result[i] = std::move(model);
        else
            missing.insert(ids[i], i);
    }
    if (!missing.isEmpty()) {
        // In the order of their texts, the id index is read front to back.
        QList<QUuid> wanted = missing.keys();
        std::sort(wanted.begin(), wanted.end(), textOrder);
        for (auto &model : fetchModels(schema, make, Predicate::in(0, wanted), {}, std::nullopt, false))
            result[missing.value(model->id())] = std::move(model);
    }
    result.removeIf([](const auto &model) { return !model; });
    return result;
}

void ModelContext::visitMatching(const ModelSchema &schema, const Factory &make, const Predicate &predicate,
                                 const QList<int> &attributes,
                                 const std::function<void(const QUuid &, const QList<StoredValue> &)> &visit)
{
    Entity &state = entity(schema);
    QList<StoredValue> values(attributes.size());
    if (state.hasPending()) {
        for (const auto &model : fetchModels(schema, make, predicate, {}, std::nullopt)) {
            for (qsizetype i = 0; i < attributes.size(); ++i)
                values[i] = model->storedValue(attributes[i]);
            visit(model->id(), values);
        }
        return;
    }
    QStringList columns{quoted(schema.attributes.at(0).name)};
    for (const int attribute : attributes)
        columns.append(quoted(schema.attributes.at(attribute).name));
    QList<StoredValue> bindings;
    const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + quoted(schema.entityName) + QStringLiteral(" WHERE ") + predicate.sql(schema, bindings)
        + orderClause(schema, {});
    SqliteStatement &query = statement(sql);
    bind(query, bindings);
    try {
        while (query.step()) {
            for (qsizetype i = 0; i < attributes.size(); ++i)
                values[i] = query.value(int(i) + 1);
            visit(query.uuid(0), values);
        }
    } catch (...) {
        query.reset();
        throw;
    }
    query.reset();
}

bool ModelContext::visitSavedRows(const QList<const ModelSchema *> &schemas, const QString &sql,
                                  const QList<StoredValue> &bindings,
                                  const std::function<void(const SqliteStatement &)> &visit)
{
    for (const ModelSchema *schema : schemas) {
        if (entity(*schema).hasPending())
            return false;
    }
    SqliteStatement &query = statement(sql);
    bind(query, bindings);
    try {
        while (query.step())
            visit(query);
    } catch (...) {
        query.reset();
        throw;
    }
    query.reset();
    return true;
}

qint64 ModelContext::countModels(const ModelSchema &schema, const Factory &make, const Predicate &predicate,
                                 std::optional<qint64> limit)
{
    Entity &state = entity(schema);
    if (state.hasPending())
        return fetchModels(schema, make, predicate, {}, limit).size();
    QList<StoredValue> bindings;
    const QString where = predicate.sql(schema, bindings);
    // A count up to a limit stops reading there.
    const QString sql = limit && *limit > 0
        ? QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT %3)")
              .arg(quoted(schema.entityName), where, QString::number(*limit))
        : QStringLiteral("SELECT count(*) FROM ") + quoted(schema.entityName) + QStringLiteral(" WHERE ") + where;
    SqliteStatement &query = statement(sql);
    bind(query, bindings);
    qint64 count = 0;
    try {
        if (query.step())
            count = query.int64(0);
    } catch (...) {
        query.reset();
        throw;
    }
    query.reset();
    if (limit && *limit > 0)
        count = std::min(count, *limit);
    return count;
}

void ModelContext::insert(const std::shared_ptr<PersistentModel> &model)
{
    Entity &state = entity(model->schema());
    const QUuid id = model->id();
    if (state.deleted.remove(id)) {
        // Deleted and inserted again before saving: the object stays, with its current values.
        // A row deleted by id had no object in the map; this one stands for it now.
        if (state.registry.value(id).lock() != model) {
            registerModel(state, model);
            model->setObserver(this);
        }
        state.updated.insert(id, model);
        for (ModelChangeListener *listener : state.listeners)
            listener->modelTouched(model);
        return;
    }
    if (state.insertedIDs.contains(id) || state.registry.value(id).lock() == model)
        return;
    state.inserted.push_back(model);
    state.insertedIDs.insert(id);
    registerModel(state, model);
    model->setObserver(this);
    for (ModelChangeListener *listener : state.listeners)
        listener->modelTouched(model);
}

void ModelContext::remove(const std::shared_ptr<PersistentModel> &model)
{
    Entity &state = entity(model->schema());
    const QUuid id = model->id();
    // Whoever holds a deleted object still reads its values; they are gone from the store after
    // the next save.
    if (model->isFault())
        fulfill(model.get());
    for (ModelChangeListener *listener : state.listeners)
        listener->modelRemoved(id);
    if (state.insertedIDs.remove(id)) {
        std::erase(state.inserted, model);
        state.registry.remove(id);
        model->setObserver(nullptr);
        return;
    }
    state.updated.remove(id);
    state.stamped.remove(id);
    state.deleted.insert(id, model);
}

void ModelContext::removeByID(const ModelSchema &schema, const QList<QUuid> &ids)
{
    Entity &state = entity(schema);
    for (const QUuid &id : ids) {
        if (state.deleted.contains(id))
            continue;
        if (const auto model = state.registry.value(id).lock()) {
            remove(model);
            continue;
        }
        // Objects with pending work are alive: this is a saved row that nobody holds.
        for (ModelChangeListener *listener : state.listeners)
            listener->modelRemoved(id);
        state.deleted.insert(id, nullptr);
    }
}

void ModelContext::stampModels(const ModelSchema &schema, const std::vector<std::shared_ptr<PersistentModel>> &models,
                               int attribute, const StoredValue &value)
{
    Entity &state = entity(schema);
    // Consecutive stamps of one value share a statement; a later value is written after an
    // earlier one, so the last stamp of an object wins as it does in memory.
    if (state.stamps.empty() || state.stamps.back().attribute != attribute
        || state.stamps.back().value.index() != value.index()
        || compareStoredValues(state.stamps.back().value, value) != 0 || !state.stamps.back().rowids.isEmpty())
        state.stamps.push_back({attribute, value, {}, {}});
    Entity::Stamp &stamp = state.stamps.back();
    for (const auto &model : models) {
        const QUuid id = model->id();
        if (state.deleted.contains(id))
            continue;
        // A fault reads its row first, so that the row's older value does not replace this one.
        if (model->isFault())
            fulfill(model.get());
        model->loadStoredValue(attribute, value);
        noteChanged(id);
        // An inserted object's row is written whole; a changed one's differing columns are.
        if (state.insertedIDs.contains(id))
            continue;
        stamp.ids.append(id);
        if (!state.stamped.contains(id))
            state.stamped.insert(id, model);
    }
    if (stamp.ids.isEmpty())
        state.stamps.pop_back();
}

void ModelContext::stampRowIDs(const ModelSchema &schema, const Factory &make, const QList<QUuid> &ids,
                               const QList<qint64> &rowids, int attribute, const StoredValue &value)
{
    Entity &state = entity(schema);
    const bool byRowID = !ids.isEmpty() && rowids.size() == ids.size();
    std::vector<std::shared_ptr<PersistentModel>> alive;
    QList<QUuid> rows;
    QList<qint64> rowRowids;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QUuid &id = ids[i];
        if (state.deleted.contains(id))
            continue;
        if (auto model = state.registry.value(id).lock()) {
            alive.push_back(std::move(model));
        } else {
            rows.append(id);
            if (byRowID)
                rowRowids.append(rowids[i]);
        }
    }
    stampModels(schema, alive, attribute, value);
    if (rows.isEmpty())
        return;
    // Rows stamped by rowid and by id go in stamps of their own.
    if (state.stamps.empty() || state.stamps.back().attribute != attribute
        || state.stamps.back().value.index() != value.index()
        || compareStoredValues(state.stamps.back().value, value) != 0
        || state.stamps.back().rowids.isEmpty() == byRowID)
        state.stamps.push_back({attribute, value, {}, {}});
    Entity::Stamp &stamp = state.stamps.back();
    for (const QUuid &id : std::as_const(rows)) {
        stamp.ids.append(id);
        state.rowStamps.insert(id);
        noteChanged(id);
    }
    stamp.rowids.append(rowRowids);
    state.makeStamped = make;
}

void ModelContext::materializeRowStamps(const ModelSchema &schema, Entity &state)
{
    if (state.rowStamps.isEmpty())
        return;
    const QSet<QUuid> ids = std::exchange(state.rowStamps, {});
    QList<QUuid> wanted(ids.begin(), ids.end());
    std::sort(wanted.begin(), wanted.end(), textOrder);
    QHash<QUuid, std::shared_ptr<PersistentModel>> models;
    for (auto &model : fetchModels(schema, state.makeStamped, Predicate::in(0, wanted), {}, std::nullopt, false))
        models.insert(model->id(), std::move(model));
    // Applied in the order stamped, so the last value of each wins, as it would have in memory.
    for (const Entity::Stamp &stamp : state.stamps) {
        for (const QUuid &id : stamp.ids) {
            if (const auto model = models.value(id); model && ids.contains(id))
                model->loadStoredValue(stamp.attribute, stamp.value);
        }
    }
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        if (!state.stamped.contains(it.key()))
            state.stamped.insert(it.key(), it.value());
    }
}

bool ModelContext::hasChanges() const
{
    return std::any_of(m_entities.begin(), m_entities.end(), [](const auto &e) { return e.second.hasPending(); });
}

void ModelContext::writePending(const ModelSchema &schema, Entity &state)
{
    const QString table = quoted(schema.entityName);
    const int columns = schema.attributes.size();
    if (!state.deleted.isEmpty()) {
        // A statement per few hundred ids, which sqlite takes in the id index's order.
        constexpr qsizetype chunk = 500;
        SqliteStatement &del = statement(QStringLiteral("DELETE FROM ") + table
                                         + QStringLiteral(" WHERE \"id\" IN (SELECT value FROM json_each(?))"));
        QList<StoredValue> ids;
        ids.reserve(std::min(chunk, state.deleted.size()));
        for (auto it = state.deleted.cbegin(); it != state.deleted.cend(); ++it) {
            ids.append(StoredValueCoding::fromUuid(it.key()));
            if (ids.size() == chunk || std::next(it) == state.deleted.cend()) {
                del.bindValue(1, StoredValue(jsonArray(ids)));
                del.execute();
                ids.clear();
            }
        }
    }
    // Changed objects are written whole below, with their stamped values.
    for (const Entity::Stamp &stamp : state.stamps) {
        const bool byRowID = !stamp.rowids.isEmpty();
        QList<StoredValue> ids;
        QString rowids = QStringLiteral("[");
        ids.reserve(byRowID ? 0 : stamp.ids.size());
        for (qsizetype i = 0; i < stamp.ids.size(); ++i) {
            const QUuid &id = stamp.ids[i];
            if (state.updated.contains(id) || state.deleted.contains(id))
                continue;
            if (!byRowID) {
                ids.append(StoredValueCoding::fromUuid(id));
                continue;
            }
            if (rowids.size() > 1)
                rowids += u',';
            rowids += QString::number(stamp.rowids[i]);
        }
        if (byRowID ? rowids.size() == 1 : ids.isEmpty())
            continue;
        const QString column = quoted(schema.attributes.at(stamp.attribute).name);
        SqliteStatement &upd =
            statement(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column
                      + (byRowID ? QStringLiteral(" = ? WHERE rowid IN (SELECT value FROM json_each(?)) AND ")
                                 : QStringLiteral(" = ? WHERE \"id\" IN (SELECT value FROM json_each(?)) AND "))
                      + column + QStringLiteral(" IS NOT ?"));
        upd.bindValue(1, stamp.value);
        upd.bindValue(2, StoredValue(byRowID ? rowids + u']' : jsonArray(ids)));
        upd.bindValue(3, stamp.value);
        upd.execute();
    }
    state.insertedValues.clear();
    if (!state.inserted.empty()) {
        QStringList marks(columns, QStringLiteral("?"));
        SqliteStatement &ins =
            statement(QStringLiteral("INSERT OR REPLACE INTO ") + table + QStringLiteral(" (") + columnList(schema)
                      + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')');
        // A save inside writeTogether() keeps the values it wrote, which writeTogether() hands on:
        // making them again (ids turned into text, strings copied) cost as much as binding them.
        if (m_together)
            state.insertedValues.reserve(qsizetype(state.inserted.size()));
        for (const auto &model : state.inserted) {
            QList<StoredValue> values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                values.append(model->storedValue(c));
                ins.bindValue(c + 1, values.constLast());
            }
            ins.execute();
            if (m_together)
                state.insertedValues.append(std::move(values));
        }
    }
    if (!state.updated.isEmpty()) {
        // Only the columns whose values differ from the saved row are written: rewriting an
        // unchanged indexed column would still rewrite its index entry, and a rescan that
        // changes one number in each of thousands of objects would dirty every index page.
        // Objects that need the same assignments (a scan sets one generation on every file
        // it changed) are written together by one statement over their ids.
        SqliteStatement &saved = statement(QStringLiteral("SELECT ") + columnList(schema) + QStringLiteral(" FROM ")
                                           + table + QStringLiteral(" WHERE \"id\" = ?"));
        struct Assignment
        {
            QList<int> columns;
            QList<StoredValue> values;
            QList<StoredValue> ids;
        };
        std::vector<Assignment> assignments;
        QHash<QByteArray, size_t> byKey;
        // Read in the id index's order, which keeps the pages read close together.
        std::vector<PersistentModel *> updated;
        updated.reserve(size_t(state.updated.size()));
        for (const auto &model : std::as_const(state.updated))
            updated.push_back(model.get());
        std::sort(updated.begin(), updated.end(),
                  [](const PersistentModel *a, const PersistentModel *b) { return textOrder(a->id(), b->id()); });
        for (PersistentModel *model : updated) {
            Assignment assignment;
            saved.bindValue(1, model->storedValue(0));
            try {
                if (saved.step()) {
                    for (int c = 1; c < columns; ++c) {
                        StoredValue current = model->storedValue(c);
                        const StoredValue stored = saved.value(c);
                        if (current.index() != stored.index() || compareStoredValues(current, stored) != 0) {
                            assignment.columns.append(c);
                            assignment.values.append(std::move(current));
                        }
                    }
                }
            } catch (...) {
                saved.reset();
                throw;
            }
            saved.reset();
            if (assignment.columns.isEmpty())
                continue; // the same values, or a row that is gone: nothing to write
            const QByteArray key = assignmentKey(assignment.columns, assignment.values);
            const auto found = byKey.constFind(key);
            if (found != byKey.constEnd()) {
                assignments[*found].ids.append(model->storedValue(0));
            } else {
                byKey.insert(key, assignments.size());
                assignment.ids.append(model->storedValue(0));
                assignments.push_back(std::move(assignment));
            }
        }
        for (const Assignment &assignment : assignments) {
            QStringList sets;
            for (const int c : assignment.columns)
                sets.append(quoted(schema.attributes[c].name) + QStringLiteral(" = ?"));
            const bool single = assignment.ids.size() == 1;
            SqliteStatement &upd =
                statement(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                          + (single ? QStringLiteral(" WHERE \"id\" = ?")
                                    : QStringLiteral(" WHERE \"id\" IN (SELECT value FROM json_each(?))")));
            for (int i = 0; i < assignment.values.size(); ++i)
                upd.bindValue(i + 1, assignment.values[i]);
            upd.bindValue(int(assignment.values.size()) + 1,
                          single ? assignment.ids.first() : StoredValue(jsonArray(assignment.ids)));
            upd.execute();
        }
    }
}

void ModelContext::save()
{
    if (!hasChanges())
        return;
    if (m_together) {
        // The transaction and what follows its commit are writeTogether()'s.
        if (m_savedTogether)
            throw std::logic_error("ModelContext::writeTogether(): a second save");
        for (auto &[schema, state] : m_entities)
            writePending(*schema, state);
        drawSaveToken();
        m_savedTogether = true;
        return;
    }
    m_database.execute(QStringLiteral("BEGIN IMMEDIATE"));
    std::unique_lock<std::mutex> held;
    try {
        for (auto &[schema, state] : m_entities)
            writePending(*schema, state);
        drawSaveToken();
        held = m_commitLog->hold();
        m_database.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        abandonTransaction(held, true);
        throw;
    }
    finishSave(held);
}

void ModelContext::abandonTransaction(std::unique_lock<std::mutex> &held, bool mayHaveWritten)
{
    if (m_database.inTransaction()) {
        try {
            m_database.execute(QStringLiteral("ROLLBACK"));
        } catch (const SqliteError &) { }
    }
    if (!mayHaveWritten)
        return;
    if (!held.owns_lock())
        held = m_commitLog->hold();
    // Whether anything landed is not known for sure: nothing read before counts as current.
    noteCommit(true, held);
}

void ModelContext::finishSave(const std::unique_lock<std::mutex> &held)
{
    noteCommit(false, held);
    for (auto &[schema, state] : m_entities) {
        for (ModelChangeListener *listener : state.listeners) {
            for (const auto &model : state.inserted)
                listener->modelSaved(*model);
            for (const auto &model : std::as_const(state.updated))
                listener->modelSaved(*model);
        }
        for (auto it = state.deleted.cbegin(); it != state.deleted.cend(); ++it) {
            if (it.value()) {
                state.registry.remove(it.key());
                it.value()->setObserver(nullptr);
            }
        }
        state.deleted.clear();
        state.inserted.clear();
        state.insertedIDs.clear();
        state.insertedValues.clear();
        state.updated.clear();
        state.stamps.clear();
        state.stamped.clear();
        state.rowStamps.clear();
    }
}

QList<ModelContext::WrittenRows> ModelContext::writeTogether(const std::function<void()> &work,
                                                             const QList<const ModelSchema *> &schemas)
{
    if (m_together)
        throw std::logic_error("ModelContext::writeTogether(): called within itself");
    m_database.execute(QStringLiteral("BEGIN IMMEDIATE"));
    m_together = true;
    m_savedTogether = false;
    std::unique_lock<std::mutex> held;
    try {
        work();
        held = m_commitLog->hold();
        m_database.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        m_together = false;
        abandonTransaction(held, m_savedTogether);
        throw;
    }
    m_together = false;
    QList<WrittenRows> written;
    written.reserve(schemas.size());
    for (const ModelSchema *schema : schemas) {
        WrittenRows rows;
        if (m_savedTogether) {
            Entity &state = entity(*schema);
            const int columns = int(schema->attributes.size());
            const auto take = [&](const PersistentModel &model) {
                QList<StoredValue> values;
                values.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    values.append(model.storedValue(c));
                rows.ids.append(model.id());
                rows.values.append(std::move(values));
            };
            // The inserted objects the save wrote, with the values it bound (see writePending()).
            for (qsizetype i = 0; i < state.insertedValues.size(); ++i)
                rows.ids.append(state.inserted[size_t(i)]->id());
            rows.values = std::exchange(state.insertedValues, {});
            for (const auto &model : std::as_const(state.updated))
                take(*model);
            for (const Entity::Stamp &stamp : state.stamps)
                rows.stamps.append({stamp.attribute, stamp.value, stamp.ids});
        }
        written.append(std::move(rows));
    }
    if (m_savedTogether) {
        finishSave(held);
        for (WrittenRows &rows : written)
            rows.sequence = m_lastCommit;
    }
    return written;
}

void ModelContext::adopt(const ModelSchema &schema, const Factory &make, const WrittenRows &rows)
{
    Entity &state = entity(schema);
    const auto pendingHere = [&state](const QUuid &id) {
        return state.insertedIDs.contains(id) || state.updated.contains(id) || state.deleted.contains(id)
            || state.stamped.contains(id) || state.rowStamps.contains(id);
    };
    // A save since may have deleted some of the objects: those it wrote are looked up.
    QSet<QUuid> gone;
    if (!rows.ids.isEmpty()) {
        const std::optional<QSet<QUuid>> doubtful = m_commitLog->writtenSince(rows.sequence, rows.ids);
        if (!doubtful || !doubtful->isEmpty()) {
            const QList<QUuid> lookedUp = doubtful ? QList<QUuid>(doubtful->begin(), doubtful->end()) : rows.ids;
            gone = QSet<QUuid>(lookedUp.begin(), lookedUp.end());
            QList<StoredValue> ids;
            ids.reserve(lookedUp.size());
            for (const QUuid &id : lookedUp)
                ids.append(StoredValueCoding::fromUuid(id));
            SqliteStatement &exists = statement(QStringLiteral("SELECT \"id\" FROM ") + quoted(schema.entityName)
                                                + QStringLiteral(" WHERE \"id\" IN (SELECT value FROM json_each(?))"));
            exists.bindValue(1, StoredValue(jsonArray(ids)));
            try {
                while (exists.step())
                    gone.remove(exists.uuid(0));
            } catch (...) {
                exists.reset();
                throw;
            }
            exists.reset();
        }
    }
    const int columns = int(schema.attributes.size());
    for (qsizetype i = 0; i < rows.ids.size(); ++i) {
        const QUuid &id = rows.ids[i];
        const QList<StoredValue> &values = rows.values[i];
        if (pendingHere(id) || gone.contains(id))
            continue;
        std::shared_ptr<PersistentModel> model = state.registry.value(id).lock();
        if (model && !model->isFault()) {
            for (int c = 1; c < columns; ++c)
                model->loadStoredValue(c, values[c]);
            noteChanged(id);
        } else {
            // A fault reads its row when it is first used; listeners get the values.
            model = make(id);
            for (int c = 1; c < columns; ++c)
                model->loadStoredValue(c, values[c]);
        }
        for (ModelChangeListener *listener : state.listeners) {
            listener->modelTouched(model);
            listener->modelSaved(*model);
        }
    }
    // Stamped values are bookkeeping that no listener follows; live objects take them.
    for (const WrittenRows::Stamp &stamp : rows.stamps) {
        for (const QUuid &id : stamp.ids) {
            const std::shared_ptr<PersistentModel> model = state.registry.value(id).lock();
            if (model && !model->isFault() && !pendingHere(id))
                model->loadStoredValue(stamp.attribute, stamp.value);
        }
    }
}

void ModelContext::noteCommit(bool everything, const std::unique_lock<std::mutex> &held)
{
    ModelCommitLog::Note note;
    note.everything = everything;
    if (!everything) {
        for (const auto &[schema, state] : m_entities) {
            for (const auto &model : state.inserted)
                note.ids.insert(model->id());
            for (auto it = state.updated.cbegin(); it != state.updated.cend(); ++it)
                note.ids.insert(it.key());
            for (auto it = state.deleted.cbegin(); it != state.deleted.cend(); ++it)
                note.ids.insert(it.key());
            for (const Entity::Stamp &stamp : state.stamps) {
                for (const QUuid &id : stamp.ids)
                    note.ids.insert(id);
            }
            for (auto it = state.stamped.cbegin(); it != state.stamped.cend(); ++it)
                note.ids.insert(it.key());
            if (!state.inserted.empty() || !state.updated.isEmpty())
                note.newOrChanged.push_back(schema);
        }
    }
    m_lastCommit = m_commitLog->add(std::move(note), held);
}

bool ModelContext::hasPendingWork(const ModelSchema &schema)
{
    return entity(schema).hasPending();
}

void ModelContext::drawSaveToken()
{
    // A table of one row, made by the first save that needs it (within its transaction).
    statement(
        QStringLiteral(
            R"(CREATE TABLE IF NOT EXISTS "StoreSaveToken" ("id" INTEGER PRIMARY KEY, "token" INTEGER NOT NULL))"))
        .execute();
    statement(QStringLiteral(R"(INSERT OR REPLACE INTO "StoreSaveToken" ("id", "token") VALUES (0, random()))"))
        .execute();
}

qint64 ModelContext::saveToken()
{
    if (m_database.queryInt(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'StoreSaveToken'"))
        == 0)
        return 0;
    return m_database.queryInt(QStringLiteral(R"(SELECT coalesce(max("token"), 0) FROM "StoreSaveToken")"));
}

void ModelContext::modelDidChange(PersistentModel *model)
{
    Entity &state = entity(model->schema());
    const QUuid id = model->id();
    std::shared_ptr<PersistentModel> strong;
    if (!state.listeners.empty()
        || !(state.insertedIDs.contains(id) || state.deleted.contains(id) || state.updated.contains(id)))
        strong = state.registry.value(id).lock();
    if (strong && !state.insertedIDs.contains(id) && !state.deleted.contains(id) && !state.updated.contains(id))
        state.updated.insert(id, strong);
    if (strong && !state.deleted.contains(id)) {
        for (ModelChangeListener *listener : state.listeners)
            listener->modelTouched(strong);
    }
    noteChanged(id);
}

void ModelContext::noteChanged(const QUuid &id)
{
    m_changedIDs.insert(id);
    if (!m_changeSignalQueued) {
        m_changeSignalQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_changeSignalQueued = false;
            Q_EMIT modelsChanged(std::exchange(m_changedIDs, {}));
        });
    }
}

void ModelContext::fulfill(PersistentModel *model)
{
    model->setFault(false);
    // The faults made with this one that are still alive and unread come along.
    QHash<QUuid, std::shared_ptr<PersistentModel>> members;
    QList<QUuid> ids{model->id()};
    const std::shared_ptr<const FaultGroup> group = model->faultGroup();
    model->setFaultGroup(nullptr);
    if (group) {
        for (const auto &weak : *group) {
            auto member = weak.lock();
            if (!member || member.get() == model || !member->isFault())
                continue;
            member->setFault(false);
            member->setFaultGroup(nullptr);
            ids.append(member->id());
            members.insert(member->id(), std::move(member));
        }
    }
    std::sort(ids.begin(), ids.end(), textOrder);
    const ModelSchema &schema = model->schema();
    QList<StoredValue> bindings;
    const QString sql = QStringLiteral("SELECT ") + columnList(schema) + QStringLiteral(" FROM ")
        + quoted(schema.entityName) + QStringLiteral(" WHERE ") + Predicate::in(0, ids).sql(schema, bindings);
    const int columns = schema.attributes.size();
    try {
        SqliteStatement &query = statement(sql);
        bind(query, bindings);
        try {
            while (query.step()) {
                const QUuid id = query.uuid(0);
                PersistentModel *target = id == model->id() ? model : members.value(id).get();
                if (!target)
                    continue;
                for (int c = 1; c < columns; ++c)
                    target->loadStoredValue(c, query.value(c));
            }
        } catch (...) {
            query.reset();
            throw;
        }
        query.reset();
    } catch (const std::exception &error) {
        // The values stay unread and are tried again at their next use.
        qCWarning(lcStore, "Could not read %lld stored objects: %s", qint64(ids.size()), error.what());
        model->setFault(true);
        for (const auto &member : std::as_const(members))
            member->setFault(true);
    }
}
