#pragma once

#include "domain/IndexBatch.h"

#include <QList>
#include <QUuid>
#include <optional>

// Looks up scanned files in the library's store while the scan goes on, so that the one who
// takes the batches need not read what the scan leaves unchanged. Called on the scan's threads,
// several at once; it never throws (a file it cannot look up gets nothing).
class StoredFileLookup
{
public:
    virtual ~StoredFileLookup() = default;

    // One entry for each of `files`, in their order: what the store holds of the file when the
    // scan changes nothing of it in root `rootID`, otherwise nothing.
    virtual QList<std::optional<IndexBatch::Unchanged>> lookUp(const QUuid &rootID,
                                                               const QList<IndexedFile> &files) = 0;
};
