/*
 * Checks the text for the time left until a moment, counted from a given now. The table covers
 * rounding, the choice of units and times already past; a second test covers another locale and
 * invalid dates.
 */
#include <gtest/gtest.h>

#include "domain/CountdownText.h"
#include "support/QtPrinters.h"

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QDateTime kNow(QDate(2026, 3, 15), QTime(12, 0), Qt::UTC);

} // namespace

TEST(CountdownText, TheTwoLargestUnitsLeftRoundedUpToWholeSeconds)
{
    // 111'001 ms round up to 112 seconds, hence 1 min, 52 sec. With 1 hour and 7 seconds left the
    // minutes are zero: they are dropped, and the seconds don't take their place.
    const struct
    {
        qint64 millis;
        const char *expected;
    } cases[] = {
        {120'000, "2 min"},
        {112'000, "1 min, 52 sec"},
        {111'001, "1 min, 52 sec"},
        {59'000, "59 sec"},
        {400, "1 sec"},
        {0, "0 sec"},
        {-5'000, "0 sec"},
        {3'600'000 + 5 * 60'000 + 7'000, "1 hr, 5 min"},
        {3'600'000 + 7'000, "1 hr"},
        {2 * 86'400'000LL + 3 * 3'600'000, "2 days, 3 hr"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountdownText::remaining(kNow.addMSecs(c.millis), kNow, kEnglish), c.expected) << c.millis;
}

TEST(CountdownText, TheLocaleWritesItAndInvalidInputGivesNothing)
{
    EXPECT_EQ(CountdownText::remaining(kNow.addSecs(112), kNow, QLocale(QLocale::German, QLocale::Germany)),
              "1 Min., 52 Sek.");
    EXPECT_EQ(CountdownText::remaining(QDateTime(), kNow, kEnglish), "");
    EXPECT_EQ(CountdownText::remaining(kNow, QDateTime(), kEnglish), "");
}
