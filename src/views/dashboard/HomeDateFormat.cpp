/*
 * Words a date by comparing calendar days, not elapsed hours, in the given time zone; the shorter
 * overload fills in the present moment and the system's settings.
 */
#include "views/dashboard/HomeDateFormat.h"

#include "domain/DateText.h"

namespace HomeDateFormat {

QString recent(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const QLocale &locale)
{
    if (!date.isValid())
        return {};
    // Both moments move to the same zone first: 23:50 read at 00:10 is already "Yesterday".
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today, ") + DateText::shortTime(date, zone, locale);
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday, ") + DateText::shortTime(date, zone, locale);
    return DateText::mediumDate(date, zone, locale);
}

QString recent(const QDateTime &date)
{
    return recent(date, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone(), QLocale());
}

} // namespace HomeDateFormat
