#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// How far a date lies from now, in words: the largest calendar unit (years, months, weeks,
// days, hours, minutes, seconds) in which the two differ, counted in the given time zone and
// written by ICU in the locale's long relative style, with the language's names where it has
// them: "yesterday", "last week", "in 2 hours", "3 days ago", "now". An invalid date or zone
// gives an empty text. The overload without zone and locale uses the system time zone and
// QLocale().
namespace RelativeDateText {

QString named(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const QLocale &locale);
QString named(const QDateTime &date, const QDateTime &now);

} // namespace RelativeDateText
