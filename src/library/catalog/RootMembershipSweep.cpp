/*
 * Works in two steps around the caller's own deletion of memberships. collect() gathers the
 * membership ids and the files they point to; once those memberships are deleted in the context,
 * deleteOrphans() takes the file ids and removes the records left without one. Run before that
 * deletion, it would still find the memberships and keep their records.
 */
#include "library/catalog/RootMembershipSweep.h"

#include "library/catalog/FileRepositoryState.h"

#include "domain/FileRecord.h"
#include "domain/RootMembership.h"
#include "domain/StoredValueCoding.h"
#include "store/ModelContext.h"

#include <QSet>

QList<QList<QUuid>> RootMembershipSweep::slices(const QList<QUuid> &ids)
{
    QList<QList<QUuid>> result;
    // With a chunk of 500, 1,200 ids give slices of 500, 500 and 200; an empty list gives no
    // slices, so the callers' loops do nothing.
    for (qsizetype start = 0; start < ids.size(); start += FileRepositoryState::inClauseChunk)
        result.append(ids.mid(start, FileRepositoryState::inClauseChunk));
    return result;
}

void RootMembershipSweep::collect(ModelContext &context, const Predicate &predicate, QList<QUuid> &membershipIDs,
                                  QList<QUuid> &fileIDs, const std::function<bool(const QUuid &)> &passOver)
{
    // Only ids are needed: a root can hold hundreds of thousands of files.
    QSet<QUuid> seen;
    context.visitValues<RootMembership>(predicate, {RootMembership::fileIDAttribute},
                                        [&](const QUuid &id, const QList<StoredValue> &values) {
                                            // Returning before the file id is read keeps a
                                            // passed-over membership's file out of the orphan
                                            // check too, unless another matching membership names
                                            // the same file.
                                            if (passOver && passOver(id))
                                                return;
                                            membershipIDs.append(id);
                                            const QUuid fileID = StoredValueCoding::toUuid(values[0]);
                                            if (!seen.contains(fileID)) {
                                                seen.insert(fileID);
                                                fileIDs.append(fileID);
                                            }
                                        });
}

QList<QUuid> RootMembershipSweep::deleteOrphans(ModelContext &context, const QList<QUuid> &fileIDs)
{
    // Memberships already deleted in the context are not found again.
    QList<QUuid> deleted;
    for (const QList<QUuid> &slice : slices(fileIDs)) {
        QSet<QUuid> held;
        // The search is not limited to one root: a file that is still a member of any other root
        // counts as held and keeps its record.
        context.visitValues<RootMembership>(Predicate::in(RootMembership::fileIDAttribute, slice),
                                            {RootMembership::fileIDAttribute},
                                            [&](const QUuid &, const QList<StoredValue> &values) {
                                                held.insert(StoredValueCoding::toUuid(values[0]));
                                            });
        QList<QUuid> orphans;
        for (const QUuid &id : slice) {
            if (!held.contains(id))
                orphans.append(id);
        }
        if (orphans.isEmpty())
            continue;
        QSet<QUuid> stored;
        // An id can come from a membership whose record is not in the store. Asking for no
        // attributes yields just the ids that exist, so the returned list names records that were
        // really there to remove.
        context.visitValues<FileRecord>(Predicate::in(FileRecord::idAttribute, orphans), {},
                                        [&](const QUuid &id, const QList<StoredValue> &) { stored.insert(id); });
        QList<QUuid> removed;
        for (const QUuid &id : std::as_const(orphans)) {
            if (stored.contains(id))
                removed.append(id);
        }
        context.removeByID(FileRecord::modelSchema(), removed);
        deleted.append(removed);
    }
    return deleted;
}
