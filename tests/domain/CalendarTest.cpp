/*
 * Checks day, week and month arithmetic on a calendar made of a time zone and a first weekday.
 * Inputs are moments in UTC or in a named zone, and the expected moments are written in UTC, so a
 * wrong offset at a clock change shows up as a wrong hour. Input that can't be computed gives an
 * invalid QDateTime from the start of a day, and no value from the start of a week or from adding.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include <limits>

#include "domain/Calendar.h"
#include "support/PinnedLocale.h"
#include "support/QtPrinters.h"

namespace {

QDateTime utc(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// The date and time are the wall clock of the named zone, so the same arguments mean a different
// moment in summer and in winter.
QDateTime local(const char *zone, int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(zone));
}

// Sets both the zone and the first weekday, so results don't depend on the machine's own settings.
Calendar calendar(const char *zone, Qt::DayOfWeek first = Qt::Sunday)
{
    Calendar c;
    c.timeZone = QTimeZone(zone);
    c.firstWeekday = first;
    return c;
}

} // namespace

TEST(Calendar, CurrentUsesTheSystemZoneAndTheLocalesFirstWeekday)
{
    {
        // The block ends this pin before the German one below begins.
        PinnedLocale english;
        const Calendar c = Calendar::current();
        EXPECT_EQ(c.timeZone, QTimeZone::systemTimeZone());
        EXPECT_EQ(c.firstWeekday, Qt::Sunday);
    }
    PinnedLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Calendar::current().firstWeekday, Qt::Monday);
    // The pinned German week starts on Monday, so the two differ whatever the system zone is.
    EXPECT_NE(Calendar::current(), calendar("UTC", Qt::Sunday));
    // Equality covers both fields: the same zone with another first weekday is another calendar.
    EXPECT_EQ(calendar("Europe/Berlin"), calendar("Europe/Berlin"));
    EXPECT_NE(calendar("Europe/Berlin"), calendar("Europe/Berlin", Qt::Monday));
}

TEST(Calendar, StartOfDayIsLocalMidnightOrTheFirstMomentAfterIt)
{
    const Calendar utcCalendar = calendar("UTC");
    EXPECT_EQ(utcCalendar.startOfDay(utc(2025, 1, 15, 13, 45)), utc(2025, 1, 15));
    // QDateTime's equality compares moments only, so the time spec needs a check of its own.
    EXPECT_EQ(utcCalendar.startOfDay(utc(2025, 1, 15, 13, 45)).timeSpec(), Qt::UTC);

    const Calendar berlin = calendar("Europe/Berlin");
    EXPECT_EQ(berlin.startOfDay(utc(2025, 1, 15, 23, 30)), utc(2025, 1, 15, 23)) << "already the 16th in Berlin";
    // On both days of a clock change, midnight still has the offset from before the change: UTC+1
    // in March gives 23:00 UTC, UTC+2 in October gives 22:00 UTC, though noon already has the new
    // offset.
    EXPECT_EQ(berlin.startOfDay(local("Europe/Berlin", 2025, 3, 30, 12)), utc(2025, 3, 29, 23));
    EXPECT_EQ(berlin.startOfDay(local("Europe/Berlin", 2025, 10, 26, 12)), utc(2025, 10, 25, 22));

    // Brazil moved its clocks from 00:00 to 01:00 on 2018-11-04: that day starts at 01:00.
    const Calendar saoPaulo = calendar("America/Sao_Paulo");
    EXPECT_EQ(saoPaulo.startOfDay(utc(2018, 11, 4, 15)), utc(2018, 11, 4, 3));
    // ... and back from 00:00 to 23:00 on 2019-02-17: the 17th starts once, at -03:00.
    EXPECT_EQ(saoPaulo.startOfDay(utc(2019, 2, 17, 15)), utc(2019, 2, 17, 3));

    EXPECT_FALSE(utcCalendar.startOfDay(QDateTime()).isValid());
}

TEST(Calendar, StartOfWeekIsTheLatestFirstWeekday)
{
    const Calendar sunday = calendar("UTC", Qt::Sunday);
    const Calendar monday = calendar("UTC", Qt::Monday);
    EXPECT_EQ(sunday.startOfWeek(utc(2025, 1, 15, 9)), utc(2025, 1, 12)); // Wednesday
    // The 15th is a Wednesday: going back reaches Sunday the 12th or Monday the 13th, depending on
    // the first weekday.
    EXPECT_EQ(monday.startOfWeek(utc(2025, 1, 15, 9)), utc(2025, 1, 13));
    EXPECT_EQ(sunday.startOfWeek(utc(2025, 1, 12, 23, 59)), utc(2025, 1, 12)); // on the day itself
    EXPECT_EQ(monday.startOfWeek(utc(2025, 1, 12, 23, 59)), utc(2025, 1, 6));  // Sunday ends Monday's week
    EXPECT_EQ(calendar("UTC", Qt::Saturday).startOfWeek(utc(2025, 1, 3)), utc(2024, 12, 28)); // across the year

    // In São Paulo the week of 2018-11-07 starts on the Sunday whose midnight was skipped.
    EXPECT_EQ(calendar("America/Sao_Paulo").startOfWeek(utc(2018, 11, 7, 15)), utc(2018, 11, 4, 3));
    // Unlike the start of a day, which is an invalid QDateTime here, the start of a week is an
    // empty optional.
    EXPECT_EQ(sunday.startOfWeek(QDateTime()), std::nullopt);
}

TEST(Calendar, AddingKeepsTheWallClockTime)
{
    const Calendar berlin = calendar("Europe/Berlin");
    // Across the spring change the day has 23 hours, across the autumn change 25.
    EXPECT_EQ(berlin.addDays(local("Europe/Berlin", 2025, 3, 29, 12), 1), utc(2025, 3, 30, 10));
    // Noon is 10:00 UTC on the 25th and 11:00 UTC on the 26th, so one day added is 25 hours;
    // adding 24 hours would land on 11:00 local time.
    EXPECT_EQ(berlin.addDays(local("Europe/Berlin", 2025, 10, 25, 12), 1), utc(2025, 10, 26, 11));
    EXPECT_EQ(berlin.addDays(local("Europe/Berlin", 2025, 3, 31, 12), -2), utc(2025, 3, 29, 11));
    // 02:30 doesn't exist on 2025-03-30: it moves forward by the skipped hour.
    EXPECT_EQ(berlin.addDays(local("Europe/Berlin", 2025, 3, 29, 2, 30), 1), utc(2025, 3, 30, 1, 30));
    EXPECT_EQ(berlin.addWeeks(local("Europe/Berlin", 2025, 3, 25, 9), 1), utc(2025, 4, 1, 7));
    EXPECT_EQ(berlin.addMonths(local("Europe/Berlin", 2025, 2, 15, 9), 2), utc(2025, 4, 15, 7));

    const Calendar saoPaulo = calendar("America/Sao_Paulo");
    // 00:30 was skipped on that day, so it becomes 01:30 at UTC-2, which is 03:30 UTC.
    EXPECT_EQ(saoPaulo.addDays(local("America/Sao_Paulo", 2018, 11, 3, 0, 30), 1), utc(2018, 11, 4, 3, 30));
    EXPECT_EQ(saoPaulo.addDays(local("America/Sao_Paulo", 2018, 11, 3, 12), 1), utc(2018, 11, 4, 14));

    // Adding nothing still has to give a value, and in the spec of the calendar's zone.
    const std::optional<QDateTime> result = calendar("UTC").addDays(utc(2025, 1, 1), 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->timeSpec(), Qt::UTC);
}

// A day that the target month lacks becomes that month's last day; it never spills into the next
// month. February 29 plus 12 months is February 28, but plus 48 months it is the 29th again.
TEST(Calendar, MonthsClampAtTheMonthEnd)
{
    const Calendar c = calendar("UTC");
    const struct
    {
        QDateTime from;
        qint64 months;
        QDateTime expected;
    } cases[] = {
        {utc(2025, 1, 31, 10), 1, utc(2025, 2, 28, 10)},
        {utc(2024, 1, 31, 10), 1, utc(2024, 2, 29, 10)},
        {utc(2025, 3, 31), -1, utc(2025, 2, 28)},
        {utc(2025, 10, 31), 1, utc(2025, 11, 30)},
        {utc(2024, 2, 29), 12, utc(2025, 2, 28)},
        {utc(2024, 2, 29), 48, utc(2028, 2, 29)},
        {utc(2025, 1, 15), -1, utc(2024, 12, 15)},
        {utc(2025, 1, 15), -25, utc(2022, 12, 15)},
        {utc(2025, 1, 15), 0, utc(2025, 1, 15)},
        {utc(1, 1, 15), -1, utc(-1, 12, 15)}, // there is no year 0
        {utc(-1, 12, 15), 1, utc(1, 1, 15)},
    };
    for (const auto &t : cases)
        EXPECT_EQ(c.addMonths(t.from, t.months), t.expected)
            << t.from.toString(Qt::ISODate).toStdString() << " + " << t.months;
}

TEST(Calendar, OverflowCannotBeComputed)
{
    const Calendar c = calendar("Europe/Berlin");
    const QDateTime now = utc(2025, 6, 1, 12);
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Each count must fail as days, weeks and months alike. kMax / 7 + 1 weeks and kMax / 12 + 1
    // years would overflow when multiplied out, and 73'100'000 days fit the integer but lead past
    // the year 202,000.
    for (qint64 n :
         {kMin, kMax, kMin + 1, kMax / 7 + 1, kMax / 12 + 1, qint64(1e12), qint64(-1e12), qint64(73'100'000)}) {
        EXPECT_EQ(c.addDays(now, n), std::nullopt) << n;
        EXPECT_EQ(c.addWeeks(now, n), std::nullopt) << n;
        EXPECT_EQ(c.addMonths(now, n), std::nullopt) << n;
    }
    EXPECT_TRUE(c.addDays(now, 70'000'000)) << "year 193,000 is still a date";
    // The limit on the result lies between these two: 198,000 years on is the year 200,025 and is
    // refused, 197,000 years on is 199,025 and is accepted.
    EXPECT_EQ(c.addMonths(now, 12 * 198'000), std::nullopt);
    EXPECT_TRUE(c.addMonths(now, 12 * 197'000));
    EXPECT_EQ(c.addMonths(now, kMin), std::nullopt);

    EXPECT_EQ(c.addDays(QDateTime(), 1), std::nullopt);
    // A default-constructed QTimeZone is invalid, so there is no wall clock to count on, even for
    // a valid moment.
    Calendar noZone;
    noZone.timeZone = QTimeZone();
    EXPECT_EQ(noZone.addDays(now, 1), std::nullopt);
    EXPECT_EQ(noZone.addMonths(now, 1), std::nullopt);
    EXPECT_EQ(noZone.startOfWeek(now), std::nullopt);
    EXPECT_FALSE(noZone.startOfDay(now).isValid());
}
