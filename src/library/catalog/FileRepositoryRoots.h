#pragma once

#include "domain/FileRecord.h"
#include "domain/FolderRoot.h"
#include "library/catalog/FileRepositoryState.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>

class Predicate;

// The repository's folder roots, its records one by one, and the memberships between them: adding
// and removing roots, removing records, marking a root's records unavailable, and the same work in
// portions for a root too large to change at once. Synchronous, on the GUI thread, over the
// state's main context; the store's SqliteError goes through unchanged.
class FileRepositoryRoots
{
public:
    using Records = FileRepositoryState::Records;

    // Above this many paths, files at or under them are found by one pass over every record.
    static constexpr qsizetype pathPrefixFetchLimit = 200;

    explicit FileRepositoryRoots(FileRepositoryState &state) : m_state(state) { }
    FileRepositoryRoots(const FileRepositoryRoots &) = delete;
    FileRepositoryRoots &operator=(const FileRepositoryRoots &) = delete;

    // Roots and records.

    // Every root, by display name in localized standard order.
    QList<std::shared_ptr<FolderRoot>> allRoots();
    std::shared_ptr<FolderRoot> root(const QUuid &id);
    void insertRoot(const std::shared_ptr<FolderRoot> &root);
    void save();
    // Deletes the root, its memberships and the records no other root holds; saves. Returns
    // the ids of the deleted records.
    QList<QUuid> removeRoot(const std::shared_ptr<FolderRoot> &root);
    std::shared_ptr<FileRecord> file(const QUuid &id);
    // Deletes the record and its memberships; saves.
    void deleteFile(const std::shared_ptr<FileRecord> &record);
    // The same for each record, with one save at the end (also for an empty list).
    void deleteFiles(const Records &records);
    // The records whose path is one of `paths` or lies below one of them (path + "/"), each
    // once. Paths are compared exactly, as text.
    Records filesAtPathsOrUnder(const QSet<QString> &paths);
    // Marks every record of the root unavailable; saves when the root has any membership.
    void markUnavailable(const QUuid &rootID);

    // The work of removeRoot() and markUnavailable() in portions, for a root too large to change
    // in one turn of the event loop. Each portion is saved on its own and leaves the store
    // consistent: a portion of a removal deletes memberships together with the records they
    // leave in no root, and the root itself goes last, with removeRoot(). Listeners learn of
    // each change as the whole operation tells them.

    // The ids of the records that belong to root `rootID`, each once. Over a store file whose
    // context has no pending work they are read beside the GUI thread, over a read connection of
    // their own; otherwise from the context.
    QCoro::Task<QList<QUuid>> rootFileIDs(QUuid rootID);
    // Marks the records among `fileIDs` unavailable; saves when any changed.
    void markFilesUnavailable(const QList<QUuid> &fileIDs);
    // Deletes root `rootID`'s memberships of the records among `fileIDs` and the records left in
    // no root by that; saves. Returns the ids of the deleted records.
    QList<QUuid> removeRootFiles(const QUuid &rootID, const QList<QUuid> &fileIDs);

private:
    ModelContext &context() const { return m_state.context(); }
    // Deletes the memberships of every record in `records`, then the records.
    void removeRecordsAndMemberships(const Records &records);

    FileRepositoryState &m_state;
};
