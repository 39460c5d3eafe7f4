#include "store/ModelContext.h"

#include "domain/StandardOrder.h"
#include "domain/StoredValueCoding.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"

#include <QTimer>
#include <algorithm>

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

} // namespace

ModelContext::ModelContext(SqliteDatabase &database, QObject *parent) : QObject(parent), m_database(database)
{ }

ModelContext::~ModelContext()
{
    // Objects may outlive the context (callers hold shared pointers); they stop reporting.
    for (auto &[schema, entity] : m_entities) {
        for (const auto &model : std::as_const(entity.registry))
            model->setObserver(nullptr);
    }
}

ModelContext::Entity &ModelContext::entity(const ModelSchema &schema)
{
    return m_entities[&schema];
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
                                                                  std::optional<qint64> limit)
{
    Entity &state = entity(schema);
    const qint64 cap = limit.value_or(0); // a limit of 0 means no limit

    QList<StoredValue> bindings;
    QString sql = QStringLiteral("SELECT ") + columnList(schema) + QStringLiteral(" FROM ") + quoted(schema.entityName)
        + QStringLiteral(" WHERE ") + predicate.sql(schema, bindings) + orderClause(schema, sortBy);
    if (cap > 0) {
        // Saved rows that pending work hides or changes may drop out below; fetch enough.
        const qint64 slack = state.deleted.size() + state.updated.size();
        sql += QStringLiteral(" LIMIT ?");
        bindings.append(qint64(std::min<qint64>(cap, std::numeric_limits<qint64>::max() - slack) + slack));
    }

    SqliteStatement &query = statement(sql);
    bind(query, bindings);
    QList<std::shared_ptr<PersistentModel>> result;
    // Ids are unique in the table; what was found matters only for merging pending work.
    const bool merging = !state.updated.isEmpty() || !state.inserted.empty();
    QSet<QUuid> found;
    // SQL ordered the rows by their saved values; a changed object may belong elsewhere.
    bool foundChanged = false;
    const int columns = schema.attributes.size();
    try {
        while (query.step()) {
            const QUuid id = StoredValueCoding::toUuid(query.value(0));
            if (state.deleted.contains(id))
                continue;
            std::shared_ptr<PersistentModel> model = state.registry.value(id);
            if (model) {
                if (state.updated.contains(id)) {
                    if (!predicate.matches(*model))
                        continue;
                    foundChanged = true;
                }
            } else {
                model = make(id);
                for (int c = 1; c < columns; ++c)
                    model->loadStoredValue(c, query.value(c));
                model->setObserver(this);
                state.registry.insert(id, model);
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

qint64 ModelContext::countModels(const ModelSchema &schema, const Factory &make, const Predicate &predicate,
                                 std::optional<qint64> limit)
{
    Entity &state = entity(schema);
    if (state.hasPending())
        return fetchModels(schema, make, predicate, {}, limit).size();
    QList<StoredValue> bindings;
    QString sql = QStringLiteral("SELECT count(*) FROM ") + quoted(schema.entityName) + QStringLiteral(" WHERE ")
        + predicate.sql(schema, bindings);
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
        state.updated.insert(id, model);
        return;
    }
    if (state.insertedIDs.contains(id) || state.registry.value(id) == model)
        return;
    state.inserted.push_back(model);
    state.insertedIDs.insert(id);
    state.registry.insert(id, model);
    model->setObserver(this);
}

void ModelContext::remove(const std::shared_ptr<PersistentModel> &model)
{
    Entity &state = entity(model->schema());
    const QUuid id = model->id();
    if (state.insertedIDs.remove(id)) {
        std::erase(state.inserted, model);
        state.registry.remove(id);
        model->setObserver(nullptr);
        return;
    }
    state.updated.remove(id);
    state.deleted.insert(id, model);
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
        SqliteStatement &del = statement(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE \"id\" = ?"));
        for (const auto &model : std::as_const(state.deleted)) {
            del.bindValue(1, model->storedValue(0));
            del.execute();
        }
    }
    if (!state.inserted.empty()) {
        QStringList marks(columns, QStringLiteral("?"));
        SqliteStatement &ins =
            statement(QStringLiteral("INSERT OR REPLACE INTO ") + table + QStringLiteral(" (") + columnList(schema)
                      + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')');
        for (const auto &model : state.inserted) {
            for (int c = 0; c < columns; ++c)
                ins.bindValue(c + 1, model->storedValue(c));
            ins.execute();
        }
    }
    if (!state.updated.isEmpty()) {
        // Only the columns whose values differ from the saved row are written: rewriting an
        // unchanged indexed column would still rewrite its index entry, and a rescan that
        // changes one number in each of thousands of objects would dirty every index page.
        SqliteStatement &saved = statement(QStringLiteral("SELECT ") + columnList(schema) + QStringLiteral(" FROM ")
                                           + table + QStringLiteral(" WHERE \"id\" = ?"));
        for (const auto &model : std::as_const(state.updated)) {
            QList<int> changed;
            saved.bindValue(1, model->storedValue(0));
            try {
                if (saved.step()) {
                    for (int c = 1; c < columns; ++c) {
                        const StoredValue current = model->storedValue(c);
                        const StoredValue stored = saved.value(c);
                        if (current.index() != stored.index() || compareStoredValues(current, stored) != 0)
                            changed.append(c);
                    }
                }
            } catch (...) {
                saved.reset();
                throw;
            }
            saved.reset();
            if (changed.isEmpty())
                continue; // the same values, or a row that is gone: nothing to write
            QStringList assignments;
            for (const int c : std::as_const(changed))
                assignments.append(quoted(schema.attributes[c].name) + QStringLiteral(" = ?"));
            SqliteStatement &upd =
                statement(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ")
                          + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE \"id\" = ?"));
            for (int i = 0; i < changed.size(); ++i)
                upd.bindValue(i + 1, model->storedValue(changed[i]));
            upd.bindValue(int(changed.size()) + 1, model->storedValue(0));
            upd.execute();
        }
    }
}

void ModelContext::save()
{
    if (!hasChanges())
        return;
    m_database.execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (auto &[schema, state] : m_entities)
            writePending(*schema, state);
        m_database.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        if (m_database.inTransaction()) {
            try {
                m_database.execute(QStringLiteral("ROLLBACK"));
            } catch (const SqliteError &) { }
        }
        throw;
    }
    for (auto &[schema, state] : m_entities) {
        for (const auto &model : std::as_const(state.deleted)) {
            state.registry.remove(model->id());
            model->setObserver(nullptr);
        }
        state.deleted.clear();
        state.inserted.clear();
        state.insertedIDs.clear();
        state.updated.clear();
    }
}

void ModelContext::modelDidChange(PersistentModel *model)
{
    Entity &state = entity(model->schema());
    const QUuid id = model->id();
    if (!state.insertedIDs.contains(id) && !state.deleted.contains(id) && !state.updated.contains(id)) {
        if (auto strong = state.registry.value(id))
            state.updated.insert(id, strong);
    }
    m_changedIDs.insert(id);
    if (!m_changeSignalQueued) {
        m_changeSignalQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_changeSignalQueued = false;
            Q_EMIT modelsChanged(std::exchange(m_changedIDs, {}));
        });
    }
}
