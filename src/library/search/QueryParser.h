#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

#include "domain/Calendar.h"
#include "library/search/ParsedQuery.h"

// Reads a plain search phrase such as "pdfs from last week over 5 mb" into criteria: words
// that name a kind of file, a size comparison or a date phrase become filters, every other
// word a keyword. Never fails: unreadable parts end up as keywords or warnings.
namespace QueryParser {

// The characters of a phrase that are read: a longer one (a pasted page, say) gives its
// criteria and keywords from these alone, so parsing and searching stay quick whatever the
// field holds.
inline constexpr qsizetype maxParsedLength = 1000;

// Day, week and month boundaries come from `calendar` around `now`. Only the first
// maxParsedLength characters are read (a character pair cut there is left out); `raw` keeps
// the whole text.
ParsedQuery parse(const QString &text, const QDateTime &now, const Calendar &calendar);
// Around the current time in the current calendar.
ParsedQuery parse(const QString &text);

// The byte count of one size text: digits with an optional fraction and an optional unit
// ("5mb", "1.5kb", "2gib", "1,000"); commas are ignored, units are decimal except the "i"
// ones. Nothing when unreadable or at 2^63 bytes and beyond.
std::optional<qint64> parseSize(const QString &text);

} // namespace QueryParser
