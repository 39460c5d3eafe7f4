/*
 * Keeps folder roots, file records and the memberships that tie them together in step, through the
 * main context. Deletions share one pattern: collect the memberships concerned, remove them by id,
 * then remove records, with a single save at the end. The order matters, because a record counts
 * as orphaned only once the memberships being removed are gone. Long id lists are cut into slices,
 * so that one predicate never carries them whole. Marking a root's files unavailable leaves its
 * memberships in place, so the files still belong to it.
 */
#include "library/catalog/FileRepositoryRoots.h"

#include "library/catalog/RootMembershipSweep.h"

#include "domain/RootMembership.h"
#include "domain/StoredValueCoding.h"
#include "platform/core/WorkerPool.h"
#include "store/ModelContainer.h"
#include "store/ModelContext.h"
#include "store/StoreReadConnection.h"

#include <QCoro/QCoroFuture>
#include <algorithm>

namespace {

using Records = FileRepositoryRoots::Records;
using RecordFetch = FetchDescriptor<FileRecord>;

} // namespace

QList<std::shared_ptr<FolderRoot>> FileRepositoryRoots::allRoots()
{
    return context().fetch(FetchDescriptor<FolderRoot>(
        Predicate(),
        {SortDescriptor::forward(FolderRoot::displayNameAttribute, SortDescriptor::Comparator::localizedStandard)}));
}

// Gives null when no root has this id, so callers must test the result.
std::shared_ptr<FolderRoot> FileRepositoryRoots::root(const QUuid &id)
{
    const auto found =
        context().fetch(FetchDescriptor<FolderRoot>(Predicate::equal(FolderRoot::idAttribute, id), {}, 1));
    return found.isEmpty() ? nullptr : found.first();
}

void FileRepositoryRoots::insertRoot(const std::shared_ptr<FolderRoot> &root)
{
    context().insert(root);
    context().save();
}

void FileRepositoryRoots::save()
{
    context().save();
}

// A file held by roots A and B loses only its membership in A when A is removed, and its record
// stays. A file held by A alone is deleted, and its id is in the returned list.
QList<QUuid> FileRepositoryRoots::removeRoot(const std::shared_ptr<FolderRoot> &root)
{
    ModelContext &ctx = context();
    QList<QUuid> membershipIDs, fileIDs;
    // Collected before anything is removed: afterwards nothing would tell which files the root
    // held.
    RootMembershipSweep::collect(ctx, Predicate::equal(RootMembership::rootIDAttribute, root->id()), membershipIDs,
                                 fileIDs);
    ctx.removeByID(RootMembership::modelSchema(), membershipIDs);
    // Has to follow the removal of the memberships, or each file would still count as held by this
    // root and be kept.
    const QList<QUuid> deleted = RootMembershipSweep::deleteOrphans(ctx, fileIDs);
    ctx.remove(root);
    ctx.save();
    return deleted;
}

std::shared_ptr<FileRecord> FileRepositoryRoots::file(const QUuid &id)
{
    const auto found = context().fetch(RecordFetch(Predicate::equal(FileRecord::idAttribute, id), {}, 1));
    return found.isEmpty() ? nullptr : found.first();
}

void FileRepositoryRoots::deleteFile(const std::shared_ptr<FileRecord> &record)
{
    removeRecordsAndMemberships({record});
    context().save();
}

void FileRepositoryRoots::deleteFiles(const Records &records)
{
    removeRecordsAndMemberships(records);
    context().save();
}

// Saves nothing itself: deleteFile() and deleteFiles() save once after it. The memberships go
// whatever root they belong to, since the records themselves are deleted; no search for orphans is
// needed, and the collected file ids go unused.
void FileRepositoryRoots::removeRecordsAndMemberships(const Records &records)
{
    ModelContext &ctx = context();
    QList<QUuid> ids;
    ids.reserve(records.size());
    for (const auto &record : records)
        ids.append(record->id());
    for (const QList<QUuid> &slice : RootMembershipSweep::slices(ids)) {
        QList<QUuid> membershipIDs, fileIDs;
        RootMembershipSweep::collect(ctx, Predicate::in(RootMembership::fileIDAttribute, slice), membershipIDs,
                                     fileIDs);
        ctx.removeByID(RootMembership::modelSchema(), membershipIDs);
    }
    for (const auto &record : records)
        ctx.remove(record);
}

// With "/a/b" among the paths, "/a/b" and "/a/b/c" match but "/a/bc" does not, because the prefix
// is compared with its "/" appended. The order of the result depends on the branch taken, so
// callers should not rely on it.
Records FileRepositoryRoots::filesAtPathsOrUnder(const QSet<QString> &paths)
{
    if (paths.isEmpty())
        return {};
    ModelContext &ctx = context();

    // Up to the limit, the queries below number one more than the paths: 200 paths cost 201
    // fetches, while 201 paths cost this single pass.
    if (paths.size() > pathPrefixFetchLimit) {
        // One pass over every record: a record matches when its path, or the part of it before
        // one of its "/", is among the paths.
        Records result;
        for (const auto &record : ctx.fetch(RecordFetch())) {
            const QString path = record->normalizedPath();
            bool matches = paths.contains(path);
            // For "/a/b/c.txt" the slashes at 0, 2 and 4 give the prefixes of that length, the
            // last two being "/a" and "/a/b". The loop ends at the first match.
            for (qsizetype slash = path.indexOf(u'/'); !matches && slash >= 0; slash = path.indexOf(u'/', slash + 1))
                matches = paths.contains(path.left(slash));
            if (matches)
                result.append(record);
        }
        return result;
    }

    // A set's iteration order is arbitrary; sorting makes the order of the queries, and so of the
    // result, repeatable.
    QStringList sorted = paths.values();
    std::sort(sorted.begin(), sorted.end());
    Records result;
    // Nested paths find a record more than once: with "/a" and "/a/b" given, "/a/b/c" comes from
    // both prefix queries.
    QSet<QUuid> found;
    const auto gather = [&](const Records &records) {
        for (const auto &record : records) {
            if (!found.contains(record->id())) {
                found.insert(record->id());
                result.append(record);
            }
        }
    };
    // Exact matches take one query for all paths; each prefix needs its own.
    gather(ctx.fetch(RecordFetch(Predicate::in(FileRecord::normalizedPathAttribute, sorted))));
    for (const QString &path : std::as_const(sorted))
        gather(ctx.fetch(RecordFetch(Predicate::startsWith(FileRecord::normalizedPathAttribute, path + u'/'))));
    return result;
}

void FileRepositoryRoots::markUnavailable(const QUuid &rootID)
{
    ModelContext &ctx = context();
    QList<QUuid> membershipIDs, fileIDs;
    RootMembershipSweep::collect(ctx, Predicate::equal(RootMembership::rootIDAttribute, rootID), membershipIDs,
                                 fileIDs);
    // Leaves without saving when the root holds nothing. Past this point the save happens even if
    // every record was unavailable already.
    if (membershipIDs.isEmpty())
        return;
    // Only the records whose availability changes are built and written.
    const QString unavailable = caseName(AvailabilityState::unavailable);
    for (const auto &record : ctx.fetch(
             RecordFetch(Predicate::both(Predicate::in(FileRecord::idAttribute, fileIDs),
                                         Predicate::notEqual(FileRecord::availabilityRawAttribute, unavailable)))))
        record->setAvailability(AvailabilityState::unavailable);
    ctx.save();
}

// The id is taken by value because the coroutine may outlive the caller's variable.
QCoro::Task<QList<QUuid>> FileRepositoryRoots::rootFileIDs(QUuid rootID)
{
    // An in-memory store has no file for a second connection to open, and unsaved changes would be
    // absent from the file. Both cases answer without suspending.
    if (m_state.container().isInMemory() || context().hasChanges()) {
        QList<QUuid> membershipIDs, fileIDs;
        RootMembershipSweep::collect(context(), Predicate::equal(RootMembership::rootIDAttribute, rootID),
                                     membershipIDs, fileIDs);
        co_return fileIDs;
    }
    // What the context would find is what the file holds: nothing is pending. A root of 100,000
    // files takes longer to read than a turn of the event loop should.
    WorkerPool pool(1);
    // The task owns copies of the path and the id, so the worker thread touches neither the
    // context nor this object. The pool lives in the coroutine's frame across the wait.
    QFuture<QList<QUuid>> read = pool.run([path = m_state.container().path(), rootID] {
        StoreReadConnection reader(path);
        QList<QUuid> ids = reader.idsWhere(RootMembership::modelSchema(), RootMembership::fileIDAttribute,
                                           RootMembership::rootIDAttribute, rootID);
        QSet<QUuid> seen;
        seen.reserve(ids.size());
        // Keeps the first occurrence of each id and the order read: A, B, A becomes A, B.
        ids.removeIf([&seen](const QUuid &id) {
            if (seen.contains(id))
                return true;
            seen.insert(id);
            return false;
        });
        return ids;
    });
    // Awaited as a named future: `co_return co_await` over the temporary task freed one of the
    // store's strings twice with this compiler.
    QList<QUuid> ids = co_await read;
    co_return ids;
}

void FileRepositoryRoots::markFilesUnavailable(const QList<QUuid> &fileIDs)
{
    if (fileIDs.isEmpty())
        return;
    ModelContext &ctx = context();
    const QString unavailable = caseName(AvailabilityState::unavailable);
    bool changed = false;
    for (const QList<QUuid> &slice : RootMembershipSweep::slices(fileIDs)) {
        // The availability is tested first: each fetch also tests the records the slices before
        // it changed, and those fail it at once instead of being looked up in the id list.
        for (const auto &record : ctx.fetch(
                 RecordFetch(Predicate::both(Predicate::notEqual(FileRecord::availabilityRawAttribute, unavailable),
                                             Predicate::in(FileRecord::idAttribute, slice))))) {
            record->setAvailability(AvailabilityState::unavailable);
            changed = true;
        }
    }
    // One save covers all slices; a repeated call with the same ids finds nothing to change and
    // writes nothing.
    if (changed)
        ctx.save();
}

QList<QUuid> FileRepositoryRoots::removeRootFiles(const QUuid &rootID, const QList<QUuid> &fileIDs)
{
    ModelContext &ctx = context();
    QList<QUuid> deleted;
    for (const QList<QUuid> &slice : RootMembershipSweep::slices(fileIDs)) {
        // Found by file, whose index gives each file's few memberships, and kept when of this
        // root: looked up by root as well, sqlite would read the root's every membership.
        QList<QUuid> membershipIDs, held;
        QSet<QUuid> seen;
        ctx.visitValues<RootMembership>(Predicate::in(RootMembership::fileIDAttribute, slice),
                                        {RootMembership::rootIDAttribute, RootMembership::fileIDAttribute},
                                        [&](const QUuid &id, const QList<StoredValue> &values) {
                                            // Memberships in other roots are passed over: they are
                                            // what keeps a shared record from being deleted.
                                            if (StoredValueCoding::toUuid(values[0]) != rootID)
                                                return;
                                            membershipIDs.append(id);
                                            const QUuid fileID = StoredValueCoding::toUuid(values[1]);
                                            if (!seen.contains(fileID)) {
                                                seen.insert(fileID);
                                                // Only files that had a membership in this root are
                                                // offered for deletion, so an id in `fileIDs` that
                                                // never belonged to it is left alone.
                                                held.append(fileID);
                                            }
                                        });
        ctx.removeByID(RootMembership::modelSchema(), membershipIDs);
        // Runs within the slice, right after its memberships went, so each slice is complete
        // before the next is read.
        deleted.append(RootMembershipSweep::deleteOrphans(ctx, held));
    }
    ctx.save();
    return deleted;
}
