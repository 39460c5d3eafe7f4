#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The time left until a date, in the locale's short unit words with its two largest units,
// as a line like "Deletes in …" shows it: "1 min, 52 sec", "2 hr, 5 min", "45 sec". Whole
// seconds are rounded up, so the text reads "1 sec" until the date is reached and "0 sec" from
// then on. Its users refresh it every second. An invalid date gives an empty text; the
// overload without locale uses QLocale().
namespace CountdownText {

QString remaining(const QDateTime &until, const QDateTime &now, const QLocale &locale);
QString remaining(const QDateTime &until, const QDateTime &now);

} // namespace CountdownText
