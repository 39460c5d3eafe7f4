/*
 * Checks the small pure helpers behind the home dashboard: date wording, the recent-files filter,
 * card and tile texts, source names and the bar's fraction. Most checks call static functions with
 * fixed input and compare the exact text or number, so no model or store is needed. Where a file
 * is required, record builds one in memory and the test sets further values on it. Tests of
 * localized text create a PinnedLocale before they format anything. Two tests also build a real
 * widget, to check a fallback icon and how a tile wraps at different widths.
 */
#include <gtest/gtest.h>

#include "domain/ByteCountFormat.h"
#include "domain/DateText.h"
#include "support/PinnedLocale.h"
#include "views/dashboard/AppSourceIcon.h"
#include "views/dashboard/CategoryTile.h"
#include "views/dashboard/HomeBrowseBySourceCard.h"
#include "views/dashboard/HomeDateFormat.h"
#include "views/dashboard/HomeMakeRoomCard.h"
#include "views/dashboard/RecentCard.h"
#include "views/dashboard/RecentFilter.h"

#include <QTimeZone>

namespace {

// Values not set here keep their defaults. The record is returned non-const so that a test can add
// a size, a date or a raw category afterwards.
std::shared_ptr<FileRecord> record(const QString &name, FileCategory category)
{
    FileRecord::Values values;
    values.displayName = name;
    // Without the dot check, section would return the whole name for a file such as "Makefile",
    // and that would pass for its extension.
    values.pathExtension = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1) : QString();
    values.category = category;
    return std::make_shared<FileRecord>(values);
}

} // namespace

// The wording depends on calendar days in the given zone, not on elapsed hours. lateYesterday is
// only 90 minutes before now, yet it reads as yesterday in Berlin because midnight lies between
// them.
TEST(HomeDateFormatTest, TodayAndYesterdayByTheZonesCalendarDaysElseTheDate)
{
    PinnedLocale locale;
    const QTimeZone berlin("Europe/Berlin");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // 00:30 on Jan 1 in Berlin is still Dec 31 in UTC.
    const QDateTime now(QDate(2025, 12, 31), QTime(23, 30), QTimeZone::utc());
    const QDateTime earlierToday(QDate(2025, 12, 31), QTime(23, 5), QTimeZone::utc());  // 00:05 Berlin
    const QDateTime lateYesterday(QDate(2025, 12, 31), QTime(22, 0), QTimeZone::utc()); // 23:00 Berlin, Dec 31
    // This is 13:00 on Dec 30 in Berlin, two calendar days before Jan 1 there, so it is past the
    // reach of "Yesterday" and gets the plain date.
    const QDateTime twoDaysAgo(QDate(2025, 12, 30), QTime(12, 0), QTimeZone::utc());
    // A time in the future gets the plain date as well. It must not be taken for today just
    // because it isn't in the past.
    const QDateTime tomorrow(QDate(2026, 1, 2), QTime(9, 0), QTimeZone::utc());

    EXPECT_EQ(HomeDateFormat::recent(earlierToday, now, berlin, english),
              QStringLiteral("Today, ") + DateText::shortTime(earlierToday, berlin, english));
    // Five past midnight is 12:05 on the twelve-hour clock. Comparing only this part keeps the
    // check free of how the AM marker is spaced.
    EXPECT_TRUE(HomeDateFormat::recent(earlierToday, now, berlin, english).contains(QStringLiteral("12:05")));
    EXPECT_EQ(HomeDateFormat::recent(lateYesterday, now, berlin, english),
              QStringLiteral("Yesterday, ") + DateText::shortTime(lateYesterday, berlin, english));
    EXPECT_EQ(HomeDateFormat::recent(twoDaysAgo, now, berlin, english), QStringLiteral("Dec 30, 2025"));
    EXPECT_EQ(HomeDateFormat::recent(tomorrow, now, berlin, english), QStringLiteral("Jan 2, 2026"));
    // In UTC the same instant is a day earlier.
    EXPECT_TRUE(HomeDateFormat::recent(lateYesterday, now, QTimeZone::utc(), english).startsWith(u"Today, "));
}

TEST(RecentFilterTest, NamesFilterAndCutAfterTheFilter)
{
    // Names match exactly, including case. "All" and the empty string give no value instead of
    // falling back to a default, so the caller has to choose one.
    EXPECT_EQ(fromCaseName<RecentFilter>(QStringLiteral("all")), RecentFilter::all);
    EXPECT_EQ(fromCaseName<RecentFilter>(QStringLiteral("documents")), RecentFilter::documents);
    EXPECT_EQ(fromCaseName<RecentFilter>(QStringLiteral("images")), RecentFilter::images);
    EXPECT_EQ(fromCaseName<RecentFilter>(QStringLiteral("All")), std::nullopt);
    EXPECT_EQ(fromCaseName<RecentFilter>(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(allCases<RecentFilter>(), (QList{RecentFilter::all, RecentFilter::documents, RecentFilter::images}));

    // A stored category of no case reads as documents.
    auto odd = record(QStringLiteral("odd.bin"), FileCategory::documents);
    // The raw category is overwritten after construction, which puts text into the record that the
    // FileCategory type can't express.
    odd->setCategoryRaw(QStringLiteral("spreadsheets"));
    EXPECT_TRUE(RecentFilters::keeps(RecentFilter::documents, *odd));
    EXPECT_FALSE(RecentFilters::keeps(RecentFilter::images, *odd));

    // Ten documents, then three images: the image filter still finds all three.
    RecentFilters::Records files;
    for (int i = 0; i < 10; ++i)
        files.append(record(QStringLiteral("doc%1.pdf").arg(i), FileCategory::documents));
    for (int i = 0; i < 3; ++i)
        files.append(record(QStringLiteral("img%1.png").arg(i), FileCategory::images));
    // Thirteen files are cut to eight. Were the cut made before the filter, the first eight would
    // all be documents and the image filter would find none.
    EXPECT_EQ(RecentFilters::filtered(files, RecentFilter::all, 8).size(), 8);
    // The lists hold shared pointers, so equality means the very same records in their original
    // order, not copies with equal values.
    EXPECT_EQ(RecentFilters::filtered(files, RecentFilter::images, 8),
              (RecentFilters::Records{files[10], files[11], files[12]}));
    // Five files in rows of four give a full row and a last row of one; the short row is not
    // padded.
    const auto rows = RecentFilters::rows(RecentFilters::filtered(files, RecentFilter::all, 5), 4);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].size(), 4);
    EXPECT_EQ(rows[1].size(), 1);
}

// The meta line joins the upper-case extension, the size and the date with middle dots. The
// expected date comes from the same one-argument call that the card's text is compared with, so
// the test doesn't depend on the day it runs.
TEST(RecentCardTest, MetaLineAndFilling)
{
    PinnedLocale locale;
    auto pdf = record(QStringLiteral("Report.pdf"), FileCategory::documents);
    pdf->setByteSize(2'400'000);
    pdf->setModifiedAt(QDateTime(QDate(2025, 1, 5), QTime(15, 7), QTimeZone::utc()));
    EXPECT_EQ(RecentCard::metaLine(*pdf),
              QStringLiteral("PDF · 2.4 MB · ") + HomeDateFormat::recent(pdf->modifiedAt()));
    auto bare = record(QStringLiteral("Makefile"), FileCategory::documents);
    bare->setByteSize(1'000);
    // With no extension the line starts with the separator. Only the beginning is compared because
    // this record was given no date.
    EXPECT_TRUE(RecentCard::metaLine(*bare).startsWith(QStringLiteral(" · 1 KB · ")));

    // Images and videos fill the card; the document and the archive do not.
    EXPECT_TRUE(RecentCard::fills(*record(QStringLiteral("a.png"), FileCategory::images)));
    EXPECT_TRUE(RecentCard::fills(*record(QStringLiteral("a.mp4"), FileCategory::videos)));
    EXPECT_FALSE(RecentCard::fills(*pdf));
    EXPECT_FALSE(RecentCard::fills(*record(QStringLiteral("a.zip"), FileCategory::archives)));
}

TEST(AppSourceIconTest, TheAgentsNameThenTheHostThenUnknown)
{
    struct Case
    {
        std::optional<QString> agent;
        std::optional<QString> host;
        const char *name;
    };
    // The agent wins when both values are present, and some agents are renamed: "Google Chrome" is
    // shortened to "Chrome", and "sharingd" becomes "AirDrop". Without an agent the host is shown.
    // An empty host counts the same as a missing one, so both end at "Unknown".
    const Case cases[] = {
        {QStringLiteral("Google Chrome"), QStringLiteral("example.com"), "Chrome"},
        {QStringLiteral("sharingd"), std::nullopt, "AirDrop"},
        {QStringLiteral("Firefox"), QStringLiteral("example.com"), "Firefox"},
        {std::nullopt, QStringLiteral("example.com"), "example.com"},
        {std::nullopt, QString(), "Unknown"},
        {std::nullopt, std::nullopt, "Unknown"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppSourceIcon::name(c.agent, c.host), QString::fromUtf8(c.name));

    // An application that isn't installed shows the globe.
    AppSourceIcon icon(QStringLiteral("No Such Browser 9"), 16);
    EXPECT_FALSE(icon.showsApplicationIcon());
    EXPECT_EQ(icon.size(), QSize(16, 16));
}

TEST(CategoryTileTest, CountLineSaysItemsWithGroupingAndWrapsWhenNarrow)
{
    PinnedLocale locale;
    CategoryTile one(FileCategory::images, 1, 2'000'000);
    EXPECT_EQ(one.countLine(), QStringLiteral("1 items · 2 MB"));
    CategoryTile many(FileCategory::documents, 12345, 5'600'000'000);
    EXPECT_EQ(many.countText(), QStringLiteral("12,345 items"));
    EXPECT_EQ(many.sizeText(), ByteCountFormat::string(5'600'000'000));

    // The height is requested for the same width, as a layout would do it, so the tile has the
    // room it needs before it is asked whether its line wraps.
    many.resize(400, many.heightForWidth(400));
    EXPECT_FALSE(many.countLineWraps());
    // The one-line height is kept for comparison: at 140 pixels the count line breaks, and the
    // tile must report a greater height or the second line would have no room.
    const int oneLineHeight = many.heightForWidth(400);
    many.resize(140, many.heightForWidth(140));
    EXPECT_TRUE(many.countLineWraps());
    EXPECT_GT(many.heightForWidth(140), oneLineHeight);
    EXPECT_EQ(many.objectName(), QStringLiteral("categoryTile-documents"));
}

// Only 1 takes the singular; 0 reads "0 files". Larger counts are grouped in thousands.
TEST(BrowseBySourceTest, FileCountsAreSingularForOneAndGroupedOtherwise)
{
    PinnedLocale locale;
    EXPECT_EQ(HomeBrowseBySourceCard::fileCountText(1), QStringLiteral("1 file"));
    EXPECT_EQ(HomeBrowseBySourceCard::fileCountText(0), QStringLiteral("0 files"));
    EXPECT_EQ(HomeBrowseBySourceCard::fileCountText(1234), QStringLiteral("1,234 files"));
}

// The first argument is what would be freed and the second is the library's total: 2.5 billion of
// 10 billion gives 0.25. A share over the whole is held at 1, so 3,000 against 1,000 doesn't
// overrun the bar.
TEST(MakeRoomTest, TheBarIsTheShareOfTheLargestTotal)
{
    EXPECT_DOUBLE_EQ(HomeMakeRoomCard::fraction(2'500'000'000, 10'000'000'000), 0.25);
    // Full when the library isn't larger than what the preview frees.
    EXPECT_DOUBLE_EQ(HomeMakeRoomCard::fraction(3'000, 1'000), 1.0);
    // Two zeros must give an empty bar, since a plain division would yield NaN.
    EXPECT_DOUBLE_EQ(HomeMakeRoomCard::fraction(0, 0), 0.0);
}
