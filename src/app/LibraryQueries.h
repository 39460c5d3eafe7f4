#pragma once

#include "domain/FileRecord.h"

#include <QList>
#include <QString>

#include <memory>

// What the library window's views read of the library that no state object holds: the selected
// files' records (the shown ones from the results, the others from the store) and the library's
// one-line summary. Each answers at once from what the library holds and changes nothing.
class LibraryQueries
{
public:
    virtual ~LibraryQueries() = default;

    // The primary file, from the results or the store; none without one.
    virtual std::shared_ptr<FileRecord> selectedFile() const = 0;
    // The selected files: the shown ones in display order, then the others from the store;
    // the primary file alone when that gives none.
    virtual QList<std::shared_ptr<FileRecord>> selectedFiles() const = 0;
    // "No files indexed yet", or "1,234 files · 5.6 GB".
    virtual QString librarySummary() const = 0;

protected:
    LibraryQueries() = default;
    LibraryQueries(const LibraryQueries &) = default;
    LibraryQueries &operator=(const LibraryQueries &) = default;
};
