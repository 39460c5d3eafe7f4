#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <QtGlobal>

#include <optional>

// The Gregorian calendar in one time zone with a chosen first day of the week: day and week
// boundaries and calendar arithmetic for date filters and groupings. Results are UTC
// QDateTimes. Arithmetic that leaves the years -200,000..200,000 (or overflows) gives nullopt,
// as does an invalid date or an invalid time zone.
class Calendar
{
public:
    QTimeZone timeZone = QTimeZone::utc();
    Qt::DayOfWeek firstWeekday = Qt::Sunday;

    // The system time zone and the default locale's first day of the week.
    static Calendar current();

    // Local midnight of the date's day in the zone; on a day whose midnight is skipped by a
    // clock change, the first moment that exists. Invalid for an invalid date.
    QDateTime startOfDay(const QDateTime &dateTime) const;

    // The start of the day of the latest firstWeekday on or before the date's day.
    std::optional<QDateTime> startOfWeek(const QDateTime &dateTime) const;

    // Calendar arithmetic that keeps the wall-clock time in the zone. A time that the new day
    // skips (clock change) moves forward by the skipped length. Months clamp at the month's
    // end: Jan 31 + 1 month is Feb 28 (29 in a leap year).
    std::optional<QDateTime> addDays(const QDateTime &dateTime, qint64 days) const;
    std::optional<QDateTime> addWeeks(const QDateTime &dateTime, qint64 weeks) const;
    std::optional<QDateTime> addMonths(const QDateTime &dateTime, qint64 months) const;

    bool operator==(const Calendar &other) const
    {
        return timeZone == other.timeZone && firstWeekday == other.firstWeekday;
    }
    bool operator!=(const Calendar &other) const { return !(*this == other); }
};
