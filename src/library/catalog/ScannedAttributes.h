#pragma once

#include <QList>
#include <QString>

class FileRecord;
struct IndexedFile;

// What a scan sets on a record, and the statement that reads it from the store together with the
// record's membership in the scanned root.
class ScannedAttributes
{
public:
    // The attributes a scan sets on a record, besides its generation, the path first; and its
    // recognised text, which the index keeps.
    static const QList<int> &list();

    // Places in list().
    static constexpr qsizetype displayName = 3;
    static constexpr qsizetype downloadSource = 11;
    static constexpr qsizetype ocrText = 15;

    // Gives the record what the scan found of its file.
    static void apply(FileRecord &record, const IndexedFile &file);

    // The stored records at some paths, each joined with its memberships in one root: ?1 is the
    // root's id, the paths are bound after it, in the WHERE clause that follows. Columns: the
    // record's id, its list() values, then the membership's id, relative path, seen generation
    // and rowid (NULL without one). Ordered by the store's order of records, then of memberships
    // when the caller appends " ORDER BY r.rowid, m.rowid".
    static const QString &joinedSelect();
};
