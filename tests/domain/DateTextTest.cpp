/*
 * Checks dates and times written as text for a given zone and locale. The same UTC moment is shown
 * in several zones, which can change the hour and even the date, and in English and German. The
 * overloads without a zone or locale are compared with the full ones.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "domain/DateText.h"
#include "support/PinnedLocale.h"
#include "support/QtPrinters.h"

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

QDateTime utc(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

} // namespace

TEST(DateText, MediumDatesAndShortTimesInEnglish)
{
    const QTimeZone zone("UTC");
    const QDateTime moment = utc(2025, 1, 5, 15, 7);
    EXPECT_EQ(DateText::mediumDate(moment, zone, kEnglish), "Jan 5, 2025");
    // The character before PM is U+202F, a narrow no-break space; an ordinary space would not
    // match.
    EXPECT_EQ(DateText::shortTime(moment, zone, kEnglish), QString::fromUtf8("3:07\u202FPM"));
    // Only the two ends are checked, which leaves open how the locale joins the date and the time.
    const QString both = DateText::mediumDateShortTime(moment, zone, kEnglish);
    EXPECT_TRUE(both.startsWith("Jan 5, 2025")) << both.toStdString();
    EXPECT_TRUE(both.endsWith(QString::fromUtf8("3:07\u202FPM"))) << both.toStdString();

    EXPECT_EQ(DateText::mediumDate(utc(2024, 12, 25), zone, kEnglish), "Dec 25, 2024");
    EXPECT_EQ(DateText::mediumDate(QDateTime(), zone, kEnglish), QString());
}

TEST(DateText, TheZoneAndTheLocaleDecide)
{
    const QDateTime moment = utc(2025, 1, 5, 15, 7);
    // Tokyo is nine hours ahead, so 15:07 UTC is already 00:07 on the 6th.
    EXPECT_EQ(DateText::mediumDate(moment, QTimeZone("Asia/Tokyo"), kEnglish), "Jan 6, 2025");
    EXPECT_EQ(DateText::shortTime(moment, QTimeZone("Asia/Tokyo"), kEnglish), QString::fromUtf8("12:07\u202FAM"));
    EXPECT_EQ(DateText::shortTime(moment, QTimeZone("America/Los_Angeles"), kEnglish),
              QString::fromUtf8("7:07\u202FAM"));
    // The offset is the one valid at the moment shown: seven hours behind UTC in July, eight in
    // January.
    EXPECT_EQ(DateText::shortTime(utc(2025, 7, 5, 15, 7), QTimeZone("America/Los_Angeles"), kEnglish),
              QString::fromUtf8("8:07\u202FAM"))
        << "summer time";
    // A fixed offset that only Qt names.
    EXPECT_EQ(DateText::shortTime(utc(2025, 1, 5, 20), QTimeZone(5 * 3600 + 1800), kEnglish),
              QString::fromUtf8("1:30\u202FAM"));

    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(DateText::mediumDate(moment, QTimeZone("UTC"), german), "05.01.2025");
    EXPECT_EQ(DateText::shortTime(moment, QTimeZone("UTC"), german), "15:07");
}

TEST(DateText, PlainOverloadsUseTheSystemZoneAndDefaultLocale)
{
    // The locale can be pinned, but the system zone is the machine's own, so the results are
    // compared with the full overloads rather than with fixed texts.
    PinnedLocale locale;
    const QDateTime moment = utc(2025, 1, 5, 15, 7);
    EXPECT_EQ(DateText::mediumDate(moment), DateText::mediumDate(moment, QTimeZone::systemTimeZone(), kEnglish));
    EXPECT_EQ(DateText::shortTime(moment), DateText::shortTime(moment, QTimeZone::systemTimeZone(), kEnglish));
    EXPECT_EQ(DateText::mediumDateShortTime(moment),
              DateText::mediumDateShortTime(moment, QTimeZone::systemTimeZone(), kEnglish));
}
