/*
 * Checks the order in which names are sorted, which depends on the default locale.
 * StandardOrder::compare gives the order as a sign, and StandardOrder::lessThan is the same order
 * in the form std::sort takes. Each test pins a locale before its first comparison, because the
 * expected results hold only for that locale.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <thread>

#include "domain/StandardOrder.h"
#include "support/PinnedLocale.h"
#include "support/QtPrinters.h"

TEST(StandardOrder, SortsLikeAFileManager)
{
    PinnedLocale locale;
    QStringList names{"file10.txt", "File2.txt",  "file1.txt", "éclair", "Zebra",  "apple", "Eclair", "eclair", "Apple",
                      "banana",     "file02.txt", "résumé",    "resume", "Resume", "10",    "9",      ""};
    std::sort(names.begin(), names.end(), StandardOrder::lessThan);
    // Digits sort by value: file1, file02, File2 and file10 stand for 1, 2, 2 and 10. The empty
    // name comes first.
    const QStringList expected{"",           "9",      "10",     "apple",     "Apple",      "banana",
                               "eclair",     "Eclair", "éclair", "file1.txt", "file02.txt", "File2.txt",
                               "file10.txt", "resume", "Resume", "résumé",    "Zebra"};
    EXPECT_EQ(names, expected);
}

TEST(StandardOrder, IsATotalOrder)
{
    PinnedLocale locale;
    const QString decomposed = QString::fromUtf8("e\u0301");
    const QString composed = QString::fromUtf8("\u00e9");
    // The results are compared for equality, so compare must return exactly -1, 0 or 1, not just a
    // number with the right sign.
    const struct
    {
        QString a, b;
        int expected;
    } cases[] = {
        {"a", "a", 0},
        {"a", "A", -1}, // same letters: the case-sensitive collation decides
        {"A", "a", 1},
        {"file2", "file10", -1},  // digits by value
        {"file2", "File10", -1},  // case ignored before the tie-break
        {"file02", "file2", -1},  // equal numbers: code points decide, never 0
        {"resume", "résumé", -1}, // accents count
        {"b", "Á", 1},
        {composed, decomposed, 1}, // canonically equal: code points decide (U+00E9 > U+0065)
        {decomposed, composed, -1},
        // Ignorable format characters collate alike; code points (not UTF-16 units) decide.
        {QString::fromUtf8("a\U000E0041"), QString::fromUtf8("a\uFFF9"), 1},
        {"", "", 0},
        {"", "a", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.a + " vs " + c.b).toStdString());
        EXPECT_EQ(StandardOrder::compare(c.a, c.b), c.expected);
        EXPECT_EQ(StandardOrder::compare(c.b, c.a), -c.expected) << "antisymmetric";
        // An equal pair must give false, as std::sort needs a strict order.
        EXPECT_EQ(StandardOrder::lessThan(c.a, c.b), c.expected < 0);
    }
}

TEST(StandardOrder, FollowsTheDefaultLocaleAndWorksOnEveryThread)
{
    // Swedish sorts "ö" after "z"; English sorts it with "o".
    {
        PinnedLocale english;
        EXPECT_LT(StandardOrder::compare(QString::fromUtf8("ö"), "z"), 0);
        // This pin replaces the English one while that is still alive. A collator kept from the
        // comparison above would still put "ö" with "o" and fail the next check.
        PinnedLocale swedish(QLocale(QLocale::Swedish, QLocale::Sweden));
        EXPECT_GT(StandardOrder::compare(QString::fromUtf8("ö"), "z"), 0);
    }
    PinnedLocale english;
    int onThread = 0;
    // The worker makes its own first comparison there. The join puts its write before the read
    // below, so a plain int is enough.
    std::thread worker([&] { onThread = StandardOrder::compare("file2", "file10"); });
    worker.join();
    EXPECT_LT(onThread, 0);
}

TEST(StandardOrder, TheCLocaleStillIgnoresCaseAndReadsNumbers)
{
    // Plain code point order would fail all three checks: "1" comes before "2", "B" before "a" and
    // "A" before "a".
    PinnedLocale c(QLocale::c());
    EXPECT_LT(StandardOrder::compare("Folder 2", "Folder 10"), 0);
    EXPECT_LT(StandardOrder::compare("apple", "Big"), 0);
    EXPECT_LT(StandardOrder::compare("a", "A"), 0);
}
