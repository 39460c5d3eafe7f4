#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// The short date of the dashboard's recent cards: "Today, 9:41 AM", "Yesterday, 6:02 PM", or
// the medium date alone ("Jan 5, 2025") for any other day, earlier or later.
namespace HomeDateFormat {

// Days are the calendar days of `zone` as seen at `now`; texts follow `locale`.
QString recent(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const QLocale &locale);
// In the system time zone and QLocale(), at the current time.
QString recent(const QDateTime &date);

} // namespace HomeDateFormat
