#pragma once

#include <QList>
#include <QUuid>

#include <functional>

class ModelContext;
class Predicate;

// Finds memberships by id alone and deletes the records they leave in no root: the steps that
// removing a root, a root's files, or a reconcile's stale memberships have in common.
class RootMembershipSweep
{
public:
    // `ids` in slices of at most FileRepositoryState::inClauseChunk, in order.
    static QList<QList<QUuid>> slices(const QList<QUuid> &ids);
    // Appends the ids of the memberships that match `predicate` to `membershipIDs`, and their
    // distinct file ids, in the same order, to `fileIDs`; builds no objects for them. Passes over
    // the memberships that `passOver` names, when given.
    static void collect(ModelContext &context, const Predicate &predicate, QList<QUuid> &membershipIDs,
                        QList<QUuid> &fileIDs, const std::function<bool(const QUuid &)> &passOver = {});
    // Deletes the records among `fileIDs` that no membership holds any more; returns their ids
    // in the order of `fileIDs`.
    static QList<QUuid> deleteOrphans(ModelContext &context, const QList<QUuid> &fileIDs);
};
