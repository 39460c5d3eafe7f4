#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// Dates and times as text, formatted by ICU in an explicit locale and time zone (Qt's own
// formats differ from the platform's: en_US medium date is "Jan 5, 2025", not "1/5/25").
// An invalid date gives an empty text. The overloads without zone and locale use the system
// time zone and QLocale().
namespace DateText {

// Medium date, no time: "Jan 5, 2025".
QString mediumDate(const QDateTime &dateTime, const QTimeZone &zone, const QLocale &locale);
QString mediumDate(const QDateTime &dateTime);

// Short time, no date: "3:07 PM" (ICU puts a narrow no-break space before the period).
QString shortTime(const QDateTime &dateTime, const QTimeZone &zone, const QLocale &locale);
QString shortTime(const QDateTime &dateTime);

// Medium date with short time: "Jan 5, 2025, 3:07 PM" (the joining text is the locale's).
QString mediumDateShortTime(const QDateTime &dateTime, const QTimeZone &zone, const QLocale &locale);
QString mediumDateShortTime(const QDateTime &dateTime);

} // namespace DateText
