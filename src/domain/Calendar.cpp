#include "domain/Calendar.h"

#include <QLocale>

namespace {

// Years beyond these are "cannot compute": far inside what QDate and QDateTime hold, and far
// outside any date a person means.
constexpr int kMinYear = -200'000;
constexpr int kMaxYear = 200'000;

bool yearInRange(int year)
{
    return year >= kMinYear && year <= kMaxYear;
}

// QDate has no year 0 (1 BC is -1); month arithmetic runs on astronomical years, which do.
qint64 toAstronomical(int year)
{
    return year < 0 ? qint64(year) + 1 : qint64(year);
}

int fromAstronomical(qint64 year)
{
    return int(year <= 0 ? year - 1 : year);
}

std::optional<QDate> shiftedDate(QDate date, qint64 days)
{
    // Julian days of the year range stay within ±1e8, so one bound on days keeps the sum exact.
    constexpr qint64 kMaxShift = 200'000'000;
    if (!date.isValid() || days < -kMaxShift || days > kMaxShift)
        return std::nullopt;
    const QDate shifted = QDate::fromJulianDay(date.toJulianDay() + days);
    if (!shifted.isValid() || !yearInRange(shifted.year()))
        return std::nullopt;
    return shifted;
}

// The moment a wall-clock time names in the zone, in UTC. A time that a clock change skips
// is read with the offset in effect before the change, which moves it forward by the skipped
// length (02:30 on a day that jumps from 02:00 to 03:00 becomes 03:30).
std::optional<QDateTime> wallClock(QDate date, QTime time, const QTimeZone &zone)
{
    const QDateTime direct(date, time, zone);
    if (direct.isValid())
        return direct.toUTC();
    const qint64 wallMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // A day earlier is before the change (zones change their offset months apart).
    const int offsetBefore = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(wallMs - 86'400'000, Qt::UTC));
    const QDateTime moved = QDateTime::fromMSecsSinceEpoch(wallMs - qint64(offsetBefore) * 1000, Qt::UTC);
    if (!moved.isValid())
        return std::nullopt;
    return moved;
}

} // namespace

Calendar Calendar::current()
{
    Calendar calendar;
    calendar.timeZone = QTimeZone::systemTimeZone();
    calendar.firstWeekday = QLocale().firstDayOfWeek();
    return calendar;
}

QDateTime Calendar::startOfDay(const QDateTime &dateTime) const
{
    if (!dateTime.isValid() || !timeZone.isValid())
        return {};
    const QDate day = dateTime.toTimeZone(timeZone).date();
    if (!yearInRange(day.year()))
        return {};
    return day.startOfDay(timeZone).toUTC();
}

std::optional<QDateTime> Calendar::startOfWeek(const QDateTime &dateTime) const
{
    if (!dateTime.isValid() || !timeZone.isValid())
        return std::nullopt;
    const QDate day = dateTime.toTimeZone(timeZone).date();
    if (!day.isValid() || !yearInRange(day.year()))
        return std::nullopt;
    const int back = (day.dayOfWeek() - int(firstWeekday) + 7) % 7;
    const std::optional<QDate> first = shiftedDate(day, -back);
    if (!first)
        return std::nullopt;
    const QDateTime start = first->startOfDay(timeZone);
    if (!start.isValid())
        return std::nullopt;
    return start.toUTC();
}

std::optional<QDateTime> Calendar::addDays(const QDateTime &dateTime, qint64 days) const
{
    if (!dateTime.isValid() || !timeZone.isValid())
        return std::nullopt;
    const QDateTime local = dateTime.toTimeZone(timeZone);
    if (!yearInRange(local.date().year()))
        return std::nullopt;
    const std::optional<QDate> day = shiftedDate(local.date(), days);
    if (!day)
        return std::nullopt;
    return wallClock(*day, local.time(), timeZone);
}

std::optional<QDateTime> Calendar::addWeeks(const QDateTime &dateTime, qint64 weeks) const
{
    qint64 days = 0;
    if (qMulOverflow(weeks, qint64(7), &days))
        return std::nullopt;
    return addDays(dateTime, days);
}

std::optional<QDateTime> Calendar::addMonths(const QDateTime &dateTime, qint64 months) const
{
    if (!dateTime.isValid() || !timeZone.isValid())
        return std::nullopt;
    const QDateTime local = dateTime.toTimeZone(timeZone);
    const QDate date = local.date();
    if (!date.isValid() || !yearInRange(date.year()))
        return std::nullopt;
    // Bounded so that the month count below cannot overflow; anything larger leaves the range.
    constexpr qint64 kMaxMonths = qint64(kMaxYear - kMinYear + 1) * 12;
    if (months < -kMaxMonths || months > kMaxMonths)
        return std::nullopt;

    const qint64 monthIndex = toAstronomical(date.year()) * 12 + (date.month() - 1) + months;
    // Floor division: month index -1 is December of astronomical year -1.
    const qint64 year = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
    const int month = int(monthIndex - year * 12) + 1;
    const int qYear = fromAstronomical(year);
    if (!yearInRange(qYear))
        return std::nullopt;
    const int day = qMin(date.day(), QDate(qYear, month, 1).daysInMonth());
    return wallClock(QDate(qYear, month, day), local.time(), timeZone);
}
