#pragma once

#include "domain/StoredValue.h"

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <vector>

class PersistentModel;
struct ModelSchema;

// A condition on the attributes of one model type, turned into SQL with bound parameters
// and also evaluated in memory for objects with unsaved changes. Attributes are the indexes
// of the model's schema (its Attribute enumeration).
class Predicate
{
public:
    enum class Op { all, equal, notEqual, less, greaterOrEqual, in, startsWith, conjunction };

    // Matches every object.
    Predicate() = default;

    static Predicate equal(int attribute, const QUuid &value);
    static Predicate equal(int attribute, const QString &value);
    static Predicate equal(int attribute, qint64 value);
    static Predicate notEqual(int attribute, const QUuid &value);
    static Predicate notEqual(int attribute, const QString &value);
    // The attribute holds a value (SQL: IS NOT NULL).
    static Predicate notNull(int attribute);
    static Predicate less(int attribute, qint64 value);
    static Predicate atOrAfter(int attribute, const QDateTime &value);
    static Predicate in(int attribute, const QList<QUuid> &values);
    static Predicate in(int attribute, const QList<QString> &values);
    static Predicate startsWith(int attribute, const QString &prefix);
    static Predicate both(Predicate a, Predicate b);

    Op op() const { return m_op; }
    bool matches(const PersistentModel &model) const;
    // The WHERE clause for columns named after the schema's attributes; appends the values
    // to bind, in order, to `bindings`. Bytes among them are raw UTF-8 text (a range bound
    // that need not be valid UTF-8) and are bound as text.
    QString sql(const ModelSchema &schema, QList<StoredValue> &bindings) const;

private:
    Predicate(Op op, int attribute, StoredValue value) : m_op(op), m_attribute(attribute), m_value(std::move(value)) { }

    Op m_op = Op::all;
    int m_attribute = -1;
    StoredValue m_value;
    QList<StoredValue> m_list;
    std::vector<Predicate> m_terms;
};
