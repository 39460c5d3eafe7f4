#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

class FileCatalogTable;

// A copy of the file catalogue (FileCatalogTable) kept in a file beside the store, so that
// opening the library need not read every row of the store again. The file holds the table as
// it lies in memory, so reading it is a few copies of memory and a hash of the rows' ids.
//
// A copy is taken only when it matches the store exactly: it carries the store's save token
// (ModelContext::saveToken()) of the rows it was made from, and one made at another token, of
// another form, cut short or damaged is never trusted: read() gives nothing, and the catalogue
// is read from the store. It is application data, rewritten whole each time.
class FileCatalogCopy
{
public:
    // The file of the copy beside the store file at `storePath`.
    static QString pathFor(const QString &storePath);

    // The table of the copy at `path` when it was made at `token` (never 0) and is whole and of
    // this form; nothing otherwise (a missing file included).
    static std::shared_ptr<FileCatalogTable> read(const QString &path, qint64 token);

    // Writes the copy of `table`, made at `token`, in place of the file at `path` at once: into
    // another file beside it first, which then takes its name. False when that cannot be done;
    // the file at `path` is then as it was. Reads the table, never changes it.
    static bool write(const FileCatalogTable &table, qint64 token, const QString &path);

private:
    static bool fillIdShards(FileCatalogTable &table, quint64 entryCount);
};
