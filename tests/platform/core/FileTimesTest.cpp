/*
 * Checks the conversions between UTC dates, seconds counted from 2001 and file system times given
 * as seconds and nanoseconds since 1970. Dates hold whole milliseconds, while the seconds are
 * doubles that can hold finer parts, so the tests pin down where a conversion rounds, where it
 * truncates and how much is lost. Both ends of the range are covered too: input that gives no date
 * must yield an empty or invalid result instead of a wrapped one.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <limits>

#include "platform/core/FileTimes.h"
#include "support/QtPrinters.h"

namespace {

QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::UTC);
}

} // namespace

TEST(FileTimes, ReferenceSecondsCountFrom2001)
{
    EXPECT_EQ(FileTimes::toReferenceSeconds(utc(2001, 1, 1)), 0.0);
    // From 1970 to 2001 there are 11323 days, and 11323 times 86400 is 978307200; dates before
    // 2001 are negative.
    EXPECT_EQ(FileTimes::toReferenceSeconds(utc(1970, 1, 1)), -978307200.0);
    EXPECT_EQ(FileTimes::toReferenceSeconds(utc(2001, 1, 1, 0, 0, 1, 500)), 1.5);
    EXPECT_EQ(FileTimes::toReferenceSeconds(utc(2000, 12, 31, 23, 59, 59, 999)), -0.001);
    EXPECT_EQ(FileTimes::toReferenceSeconds(FileTimes::distantPast()), -63113904000.0);
    // An invalid date gives NaN, which equals nothing, itself included, so it needs isnan.
    EXPECT_TRUE(std::isnan(FileTimes::toReferenceSeconds(QDateTime())));

    // Local-time inputs count by their instant.
    const QDateTime moment = utc(2024, 7, 1, 12);
    // 12:00 UTC moved to an offset of 7200 seconds reads 14:00 but is the same instant.
    EXPECT_EQ(FileTimes::toReferenceSeconds(moment.toOffsetFromUtc(7200)), FileTimes::toReferenceSeconds(moment));
}

TEST(FileTimes, DecodingRoundsToTheMillisecondAndRejectsNonsense)
{
    for (const QDateTime &date : {utc(2001, 1, 1), utc(2024, 2, 29, 23, 59, 59, 999), utc(1969, 12, 31, 23, 59, 59, 1),
                                  utc(1601, 1, 1), FileTimes::distantPast(), utc(9999, 12, 31, 23, 59, 59, 999)}) {
        // There and back must give the same millisecond, also for dates far from 2001, where a
        // double has the least precision left for the fraction.
        const std::optional<QDateTime> back = FileTimes::fromReferenceSeconds(FileTimes::toReferenceSeconds(date));
        ASSERT_TRUE(back) << date.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(*back, date);
        EXPECT_EQ(back->timeSpec(), Qt::UTC);
    }

    // Rounding is to the nearest millisecond: 0.4 ms becomes 0, 0.6 ms becomes 1, and -0.6 ms
    // becomes -1, the last millisecond of 2000.
    EXPECT_EQ(FileTimes::fromReferenceSeconds(0.0004), utc(2001, 1, 1));
    EXPECT_EQ(FileTimes::fromReferenceSeconds(0.0006), utc(2001, 1, 1, 0, 0, 0, 1));
    EXPECT_EQ(FileTimes::fromReferenceSeconds(-0.0006), utc(2000, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(FileTimes::fromReferenceSeconds(741484800.123456), utc(2024, 7, 1, 0, 0, 0, 123));

    // The bounds themselves are accepted and one second beyond them is not. At this size doubles
    // are still 1/64 apart, so adding 1 does make a different number.
    EXPECT_TRUE(FileTimes::fromReferenceSeconds(1e14));
    EXPECT_TRUE(FileTimes::fromReferenceSeconds(-1e14));
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       1e14 + 1, -1e14 - 1, 1e300, std::numeric_limits<double>::lowest()})
        EXPECT_FALSE(FileTimes::fromReferenceSeconds(bad)) << bad;
}

TEST(FileTimes, FileSystemTimesKeepTheirSubMillisecondPart)
{
    // 2024-07-01T00:00:00.123456789Z as a statx time.
    const qint64 sec = 1719792000;
    const double exact = FileTimes::referenceSecondsFromTimespec(sec, 123456789);
    // The comparison has a tolerance because doubles near 741 million are about 0.00000012 apart
    // and can't hold every nanosecond.
    EXPECT_NEAR(exact - 741484800.0, 0.123456789, 1e-6);

    // What the library stores for a file is its date at ms resolution; the file's exact time
    // stays under a millisecond from it, and half a millisecond is still distinguishable.
    const QDateTime stored = FileTimes::fromTimespec(sec, 123456789);
    EXPECT_EQ(stored, utc(2024, 7, 1, 0, 0, 0, 123));
    const double storedSeconds = FileTimes::toReferenceSeconds(stored);
    EXPECT_LT(std::fabs(exact - storedSeconds), 0.001);
    // The stored date ends in .123 and this time in .1235, so the difference should be 0.0005; the
    // two bounds leave room for rounding in the double.
    EXPECT_GT(std::fabs(FileTimes::referenceSecondsFromTimespec(sec, 123500000) - storedSeconds), 0.0004);
    EXPECT_LT(std::fabs(FileTimes::referenceSecondsFromTimespec(sec, 123500000) - storedSeconds), 0.0006);

    EXPECT_EQ(FileTimes::referenceSecondsFromTimespec(978307200, 0), 0.0);
    // Half a second after 978307199 is half a second before the start of 2001, hence -0.5.
    EXPECT_EQ(FileTimes::referenceSecondsFromTimespec(978307199, 500000000), -0.5);
    EXPECT_EQ(FileTimes::referenceSecondsFromTimespec(978307201, -500000000), 0.5) << "nanoseconds out of range carry";
}

TEST(FileTimes, FromTimespecTruncatesTowardsThePast)
{
    EXPECT_EQ(FileTimes::fromTimespec(0, 0), utc(1970, 1, 1));
    EXPECT_EQ(FileTimes::fromTimespec(0, 999999), utc(1970, 1, 1));
    EXPECT_EQ(FileTimes::fromTimespec(0, 1000000), utc(1970, 1, 1, 0, 0, 0, 1));
    // This is one nanosecond before 1970. Dropping the fraction towards zero would give 1970
    // itself; truncating towards the past gives the millisecond before it.
    EXPECT_EQ(FileTimes::fromTimespec(-1, 999999999), utc(1969, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(FileTimes::fromTimespec(-1, 0), utc(1969, 12, 31, 23, 59, 59));
    EXPECT_EQ(FileTimes::fromTimespec(0, 0).timeSpec(), Qt::UTC);

    // These seconds don't fit in 64 bits once turned into milliseconds, so the result must be an
    // invalid date.
    EXPECT_FALSE(FileTimes::fromTimespec(std::numeric_limits<qint64>::max(), 0).isValid());
    EXPECT_FALSE(FileTimes::fromTimespec(std::numeric_limits<qint64>::min(), 999999999).isValid());
    // Extreme inputs never overflow, whatever they give.
    EXPECT_TRUE(std::isfinite(FileTimes::referenceSecondsFromTimespec(std::numeric_limits<qint64>::min(), -1)));
    // The exact value is not checked, only that the result is a finite number.
    EXPECT_TRUE(std::isfinite(FileTimes::referenceSecondsFromTimespec(std::numeric_limits<qint64>::max(),
                                                                      std::numeric_limits<qint64>::max())));
}

TEST(FileTimes, DistantPastIsYearOneUtc)
{
    const QDateTime past = FileTimes::distantPast();
    EXPECT_EQ(past.date(), QDate(1, 1, 1));
    EXPECT_EQ(past.time(), QTime(0, 0));
    EXPECT_EQ(past.timeSpec(), Qt::UTC);
}
