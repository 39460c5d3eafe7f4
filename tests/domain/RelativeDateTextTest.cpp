/*
 * Checks how a moment is described relative to another one, such as "yesterday" or "in 2 hours".
 * The table sets one expected English text for each distance from a fixed now. The other tests
 * show that the zone decides what counts as a day, that the locale decides the words, and that
 * invalid input gives an empty text.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "domain/RelativeDateText.h"
#include "support/QtPrinters.h"

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QDateTime kNow(QDate(2026, 3, 15), QTime(12, 0), Qt::UTC);

struct Case
{
    QDateTime date;
    const char *expected;
};

} // namespace

TEST(RelativeDateText, TheLargestUnitThatDiffersNamedWhereEnglishHasAName)
{
    const QTimeZone utc("UTC");
    // The largest unit that differs is used and its rest dropped, not rounded: 2 hours 59 minutes
    // back is "2 hours ago", and 8 days back is one whole week, "last week".
    const Case cases[] = {
        {kNow, "now"},
        {kNow.addMSecs(-400), "now"},
        {kNow.addSecs(-5), "5 seconds ago"},
        {kNow.addSecs(-60), "1 minute ago"},
        {kNow.addSecs(-2 * 3600 - 59 * 60), "2 hours ago"},
        {kNow.addSecs(2 * 3600), "in 2 hours"},
        // Less than a day back, though on the day before: still counted in hours.
        {kNow.addSecs(-20 * 3600), "20 hours ago"},
        {kNow.addDays(-1), "yesterday"},
        {kNow.addDays(1), "tomorrow"},
        {kNow.addDays(-3), "3 days ago"},
        {kNow.addDays(-8), "last week"},
        {kNow.addDays(-15), "2 weeks ago"},
        {kNow.addDays(10), "next week"},
        {kNow.addMonths(-1), "last month"},
        {kNow.addMonths(-5), "5 months ago"},
        {kNow.addYears(-2).addDays(-40), "2 years ago"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RelativeDateText::named(c.date, kNow, utc, kEnglish), c.expected)
            << c.date.toString(Qt::ISODate).toStdString();
}

TEST(RelativeDateText, DaysAreCountedOnTheZonesCalendar)
{
    // New York moved its clocks on at 2 AM on March 8, 2026: noon to noon is only 23 hours.
    const QDateTime before(QDate(2026, 3, 7), QTime(17, 0), Qt::UTC);
    // Both moments are noon in New York, at UTC-5 and then UTC-4. That makes a whole calendar day
    // there, but only 23 hours in UTC.
    const QDateTime after(QDate(2026, 3, 8), QTime(16, 0), Qt::UTC);
    EXPECT_EQ(RelativeDateText::named(before, after, QTimeZone("America/New_York"), kEnglish), "yesterday");
    EXPECT_EQ(RelativeDateText::named(before, after, QTimeZone("UTC"), kEnglish), "23 hours ago");
}

TEST(RelativeDateText, TheLocaleWritesItAndInvalidInputGivesNothing)
{
    const QTimeZone utc("UTC");
    EXPECT_EQ(RelativeDateText::named(kNow.addDays(-1), kNow, utc, QLocale(QLocale::German, QLocale::Germany)),
              "gestern");
    // Back to English and to a fixed-offset zone ICU doesn't know: each text in its own terms.
    EXPECT_EQ(RelativeDateText::named(kNow.addDays(-1), kNow, utc, kEnglish), "yesterday");
    EXPECT_EQ(RelativeDateText::named(kNow.addSecs(-3 * 3600), kNow, QTimeZone(5 * 3600), kEnglish), "3 hours ago");
    EXPECT_EQ(RelativeDateText::named(QDateTime(), kNow, utc, kEnglish), QString());
    EXPECT_EQ(RelativeDateText::named(kNow, QDateTime(), utc, kEnglish), QString());
    // An invalid zone gives an empty text even for two equal moments, which would otherwise read
    // "now".
    EXPECT_EQ(RelativeDateText::named(kNow, kNow, QTimeZone(), kEnglish), QString());
}
