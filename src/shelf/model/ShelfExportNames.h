#pragma once

#include <QString>

#include <optional>

class QDateTime;
class QLocale;
class QTimeZone;

// How an export names what it writes: snippets' file names, free names in a folder, custom
// names on outputs and the date stamp of archives.
namespace ShelfExportNames {

// A custom name as it may become part of an output path: "/", backslashes and control
// characters dropped; none when nothing usable is left (or only "." or "..").
std::optional<QString> safeName(const std::optional<QString> &name);
// A file name (without extension) for a text: the first six words of its first line,
// without slash, colon, backslash, ? % * | " < >, trimmed of spaces and full stops, at most 60 characters;
// "Text" when nothing is left.
QString fileNameForSnippet(const QString &text);
// The first of "name", "base 2.ext", "base 3.ext", ... free in `folder`.
QString freeURL(const QString &name, const QString &folder);
// Moves the output to the custom name (its own extension replaced by the output's), under
// a free name beside it; the path unchanged without a name. Throws ShelfExportError.
QString applyName(const std::optional<QString> &name, const QString &output);
// The date and time of archive names in the locale's order, "/" and ":" replaced, with
// plain spaces only and no invisible formatting characters.
QString stamp(const QDateTime &at, const QTimeZone &zone, const QLocale &locale);
QString stamp();

} // namespace ShelfExportNames
