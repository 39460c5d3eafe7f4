/*
 * Checks how a byte count is written in KB, MB or GB, through the overload that takes a locale and
 * the one that doesn't. The table of English texts covers the rounding, the changes of unit and
 * both ends of the qint64 range. A few German texts then show what the locale changes.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

#include "domain/ByteCountFormat.h"
#include "support/PinnedLocale.h"
#include "support/QtPrinters.h"

TEST(ByteCountFormat, FileStyleUnitsInEnglish)
{
    // The overload without a locale argument is compared with English texts, so the default locale
    // has to be fixed first.
    PinnedLocale locale;
    // The unit is chosen before rounding, so 999'999'999 stays in MB and reads 1,000 MB. Ties go
    // to the even digit: 1'250'000 is 1.25 and gives 1.2, while one byte more gives 1.3.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 KB"}, // small counts show as at least 1 KB
        {499, "1 KB"},
        {500, "1 KB"},
        {999, "1 KB"},
        {1000, "1 KB"},
        {1500, "2 KB"}, // ties to even
        {2500, "2 KB"},
        {2501, "3 KB"},
        {999'499, "999 KB"},
        {999'500, "1,000 KB"}, // still under 10^6 bytes: KB
        {999'999, "1,000 KB"},
        {1'000'000, "1 MB"},
        {1'050'000, "1 MB"},   // 1.05 → 1.0 (tie to even), trailing zero dropped
        {1'150'000, "1.2 MB"}, // 1.15 → 1.2
        {1'250'000, "1.2 MB"},
        {1'250'001, "1.3 MB"},
        {5'000'001, "5 MB"},
        {999'999'999, "1,000 MB"},
        {1'000'000'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'205'000'000, "1.2 GB"},
        {1'005'000'000, "1 GB"}, // 1.005 → 1.00
        {12'345'670'000'000, "12,345.67 GB"},
        {std::numeric_limits<qint64>::max(), "9,223,372,036.85 GB"},
        {-1, "-1 KB"},
        {-1'250'000, "-1.2 MB"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036.85 GB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ByteCountFormat::string(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
        EXPECT_EQ(ByteCountFormat::string(c.bytes, QLocale(QLocale::English, QLocale::UnitedStates)),
                  QString::fromUtf8(c.text))
            << c.bytes;
    }
}

TEST(ByteCountFormat, SeparatorsComeFromTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(ByteCountFormat::string(1'250'000, german), "1,2 MB");
    EXPECT_EQ(ByteCountFormat::string(12'345'670'000'000, german), "12.345,67 GB");
    EXPECT_EQ(ByteCountFormat::string(999'500, german), "1.000 KB");
    // Only the separators follow the locale; the word for zero stays English.
    EXPECT_EQ(ByteCountFormat::string(0, german), "Zero KB");
}
