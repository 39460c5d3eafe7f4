#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The naming rules of recipe runs: safe names, placeholders and counts.
namespace RecipeNames {

// "/" and ":" made "-", white space trimmed from both ends, then dots trimmed from both ends
// (white space that this uncovers stays); a name of only white space then is empty.
QString sanitize(const QString &text);
// The name without the text after its last dot (a leading dot starts no extension).
QString withoutExtension(const QString &name);
// The file's name without its extension, and the extension.
QString baseName(const QString &path);
QString extension(const QString &path);

// The date as "2024-05-17" in the zone.
QString dayStamp(const QDateTime &date, const QTimeZone &zone = QTimeZone::systemTimeZone());
// Every "{name}", then "{n}", then "{date}" replaced, then sanitized.
QString expand(const QString &pattern, const QString &name, int index, const QDateTime &date,
               const QTimeZone &zone = QTimeZone::systemTimeZone());
// The expansion, or the original name when that is empty.
QString renamedBase(const QString &pattern, const QString &original, int index, const QDateTime &date,
                    const QTimeZone &zone = QTimeZone::systemTimeZone());
// The expansion with the name "Shelf" and index 1, or that of "Shelf {date}" when empty.
QString zipName(const QString &pattern, const QDateTime &date, const QTimeZone &zone = QTimeZone::systemTimeZone());

// "1 file", "3 files".
QString fileCount(qsizetype count);

} // namespace RecipeNames
