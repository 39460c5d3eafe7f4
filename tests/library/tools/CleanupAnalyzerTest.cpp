/*
 * Builds file records in memory and checks which cleanup cards CleanupAnalyzer::cards makes from
 * them, in what order and with what sums. A Spec holds the few facts a case cares about, record()
 * turns it into a FileRecord, and kindsOf() reduces the returned cards to their kinds for
 * comparison. A parameterised table walks the size, age, extension and path limits with one file
 * at a time, and the separate tests after it cover several files together, duplicates, shared
 * files and a clock change. The current time and the calendar are passed in, so results do not
 * depend on when or where the tests run.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QTimeZone>

#include "library/tools/CleanupAnalyzer.h"

// The cases below name only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Kind = CleanupCard::Kind;

// Noon leaves both sides of a cut-off well away from midnight. Spec's default date copies this
// value, so it has to be initialised first, which its place above Spec ensures.
const QDateTime kNow = QDateTime(QDate(2025, 6, 15), QTime(12, 0), QTimeZone::utc());

Calendar utcCalendar()
{
    // In UTC a calendar day is always 86,400 seconds, so daysAgo(30) falls exactly on a 30-day
    // cut-off and one extra second falls past it.
    Calendar calendar;
    calendar.timeZone = QTimeZone::utc();
    return calendar;
}

// The defaults match no card: ten bytes, a document, touched now and outside any Downloads folder.
// A case that sets one field therefore shows the effect of that field. Designated initialisers
// must follow declaration order, so moving a field here stops the cases that name it from
// compiling.
struct Spec
{
    QString path = QStringLiteral("/home/me/file.bin");
    qint64 bytes = 10;
    FileCategory category = FileCategory::documents;
    QDateTime touched = kNow;
    bool screenshot = false;
    AvailabilityState availability = AvailabilityState::available;
    // Left unset, the record has no last use and its age rests on the touched date. One case sets
    // it to two days ago, which keeps a download touched 400 days ago off the forgotten card.
    std::optional<QDateTime> lastUsed;
};

// No id is set here, so tests read it back from the record. Files are told apart by that id and
// not by path: several tests build two records with the same default path and expect them to count
// separately.
std::shared_ptr<FileRecord> record(const Spec &spec)
{
    FileRecord::Values values;
    values.normalizedPath = spec.path;
    values.displayName = spec.path.section(QLatin1Char('/'), -1);
    // The case of the extension is kept, so "setup.DMG" gives "DMG" and the analyzer has to fold
    // it. Without the check for a dot, section() would return the whole name, and a file called
    // just "deb" would pass for an installer.
    values.pathExtension =
        values.displayName.contains(QLatin1Char('.')) ? values.displayName.section(QLatin1Char('.'), -1) : QString();
    values.byteSize = spec.bytes;
    values.category = spec.category;
    // Both dates get the same value, so a case has one age whichever of them a rule reads.
    values.modifiedAt = spec.touched;
    values.createdAt = spec.touched;
    values.isScreenshot = spec.screenshot;
    values.availability = spec.availability;
    values.lastUsedAt = spec.lastUsed;
    return std::make_shared<FileRecord>(values);
}

// Goes back whole days first, then extra seconds further into the past: daysAgo(30) is 16 May 2025
// 12:00:00 and daysAgo(30, 1) is 11:59:59 that day, just beyond a 30-day limit.
QDateTime daysAgo(int days, int extraSeconds = 0)
{
    return kNow.addDays(-days).addSecs(-extraSeconds);
}

// Keeps the order and any repeats, so comparing the result also catches a misplaced or doubled
// card.
QList<Kind> kindsOf(const QList<CleanupCard> &cards)
{
    QList<Kind> kinds;
    for (const CleanupCard &card : cards)
        kinds.append(card.id);
    return kinds;
}

struct RuleCase
{
    const char *name;
    Spec file;
    // Must be listed in the order the analyzer returns cards: the old installer in Downloads
    // expects forgottenDownloads before oldInstallers.
    QList<Kind> expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, the
// output would show the raw bytes of the struct.
void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.name;
}

class CleanupRules : public ::testing::TestWithParam<RuleCase>
{ };

TEST_P(CleanupRules, PutsTheFileOnExactlyTheseCards)
{
    const RuleCase &c = GetParam();
    // The duplicate set is empty, so the cards come from the file's own properties alone.
    const auto cards = CleanupAnalyzer::cards({record(c.file)}, {}, kNow, utcCalendar());
    // The name is repeated in the message because the generated test names are bare numbers.
    EXPECT_EQ(kindsOf(cards), c.expected) << c.name;
}

const QString downloads = QStringLiteral("/home/me/Downloads/");

// Size floors include their limit while age cut-offs do not: 100,000,000 bytes is large and
// 99,999,999 is not, but a file touched exactly 30, 90 or 180 days ago is still recent for its
// rule. Test names may hold only letters, digits and underscores, so the sentences cannot serve as
// names and the index is used. Inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    CutOffs, CleanupRules,
    ::testing::Values(
        RuleCase{"installer touched exactly 30 days ago is not old",
                 {.path = QStringLiteral("/home/me/a.dmg"), .touched = daysAgo(30)},
                 {}},
        RuleCase{"installer a second before the cut-off is old",
                 {.path = QStringLiteral("/home/me/a.pkg"), .touched = daysAgo(30, 1)},
                 {Kind::oldInstallers}},
        RuleCase{"installer extension compared lower-cased, in Downloads and 200 days old",
                 {.path = downloads + QStringLiteral("setup.DMG"), .bytes = 50'000'000, .touched = daysAgo(200)},
                 {Kind::forgottenDownloads, Kind::oldInstallers}},
        RuleCase{"the same installer touched 40 days ago",
                 {.path = downloads + QStringLiteral("setup.DMG"), .bytes = 50'000'000, .touched = daysAgo(40)},
                 {Kind::oldInstallers}},
        RuleCase{"dmg2 is no installer", {.path = QStringLiteral("/home/me/a.dmg2"), .touched = daysAgo(400)}, {}},
        RuleCase{"a deb is an installer",
                 {.path = QStringLiteral("/home/me/a.deb"), .touched = daysAgo(31)},
                 {Kind::oldInstallers}},
        RuleCase{"an rpm is an installer",
                 {.path = QStringLiteral("/home/me/a.RPM"), .touched = daysAgo(31)},
                 {Kind::oldInstallers}},
        RuleCase{"an AppImage in any case",
                 {.path = QStringLiteral("/home/me/Tool.AppImage"), .touched = daysAgo(31)},
                 {Kind::oldInstallers}},
        RuleCase{"a flatpak bundle",
                 {.path = QStringLiteral("/home/me/a.flatpak"), .touched = daysAgo(31)},
                 {Kind::oldInstallers}},
        RuleCase{"a flatpakref",
                 {.path = QStringLiteral("/home/me/a.FlatpakRef"), .touched = daysAgo(31)},
                 {Kind::oldInstallers}},
        RuleCase{"a snap", {.path = QStringLiteral("/home/me/a.snap"), .touched = daysAgo(31)}, {Kind::oldInstallers}},
        RuleCase{"a recent deb is not old", {.path = QStringLiteral("/home/me/a.deb"), .touched = daysAgo(30)}, {}},
        RuleCase{"debx is no installer", {.path = QStringLiteral("/home/me/a.debx"), .touched = daysAgo(400)}, {}},
        RuleCase{"a desktop entry is no installer",
                 {.path = QStringLiteral("/home/me/a.desktop"), .touched = daysAgo(400)},
                 {}},
        RuleCase{"exactly 100,000,000 bytes is large", {.bytes = 100'000'000}, {Kind::largeFiles}},
        RuleCase{"one byte less is not", {.bytes = 99'999'999}, {}},
        RuleCase{"a download of exactly 1,000,000 bytes can be forgotten",
                 {.path = downloads + QStringLiteral("a.bin"), .bytes = 1'000'000, .touched = daysAgo(181)},
                 {Kind::forgottenDownloads}},
        RuleCase{"999,999 bytes never is",
                 {.path = downloads + QStringLiteral("a.bin"), .bytes = 999'999, .touched = daysAgo(400)},
                 {}},
        RuleCase{"a download touched exactly 180 days ago is not forgotten",
                 {.path = downloads + QStringLiteral("a.bin"), .bytes = 2'000'000, .touched = daysAgo(180)},
                 {}},
        RuleCase{"any folder named downloads counts",
                 {.path = QStringLiteral("/home/me/Projects/downloads/data.bin"),
                  .bytes = 2'000'000,
                  .touched = daysAgo(200)},
                 {Kind::forgottenDownloads}},
        RuleCase{"no slash before the word",
                 {.path = QStringLiteral("/home/me/Old Downloads/x.zip"), .bytes = 2'000'000, .touched = daysAgo(200)},
                 {}},
        RuleCase{"no slash after the word",
                 {.path = QStringLiteral("/home/me/Downloads"), .bytes = 2'000'000, .touched = daysAgo(200)},
                 {}},
        RuleCase{"a recent use keeps an old download fresh",
                 {.path = downloads + QStringLiteral("a.bin"),
                  .bytes = 2'000'000,
                  .touched = daysAgo(400),
                  .lastUsed = daysAgo(2)},
                 {}},
        RuleCase{"a 600 MB video touched 200 days ago is in two cards",
                 {.bytes = 600'000'000, .category = FileCategory::videos, .touched = daysAgo(200)},
                 {Kind::largeOldVideos, Kind::largeFiles}},
        RuleCase{"a video of 499,999,999 bytes is only large",
                 {.bytes = 499'999'999, .category = FileCategory::videos, .touched = daysAgo(200)},
                 {Kind::largeFiles}},
        RuleCase{"a screenshot 91 days old",
                 {.category = FileCategory::images, .touched = daysAgo(91), .screenshot = true},
                 {Kind::oldScreenshots}},
        RuleCase{"a screenshot exactly 90 days old",
                 {.category = FileCategory::images, .touched = daysAgo(90), .screenshot = true},
                 {}},
        RuleCase{"a screenshot flag outside the images category",
                 {.category = FileCategory::documents, .touched = daysAgo(400), .screenshot = true},
                 {}},
        RuleCase{
            "cloud-only files are left out", {.bytes = 200'000'000, .availability = AvailabilityState::cloudOnly}, {}},
        RuleCase{"unavailable files stay",
                 {.bytes = 200'000'000, .availability = AvailabilityState::unavailable},
                 {Kind::largeFiles}}),
    [](const ::testing::TestParamInfo<RuleCase> &info) { return std::to_string(info.index); });

TEST(CleanupAnalyzer, UnknownStoredCategoryIsNeitherImageNorVideo)
{
    // Old, big and flagged as a screenshot, so it would join the screenshot card if the unknown
    // category were read as images, or the old video card if read as videos.
    auto file = record({.bytes = 600'000'000, .touched = daysAgo(200), .screenshot = true});
    file->setCategoryRaw(QStringLiteral("holograms"));
    EXPECT_EQ(kindsOf(CleanupAnalyzer::cards({file}, {}, kNow, utcCalendar())), QList<Kind>{Kind::largeFiles});
}

// The six files are chosen so that together they fill one card of each kind listed below.
TEST(CleanupAnalyzer, CardsComeInTheirFixedOrderWithSumsAndInputOrder)
{
    const auto bigVideo = record({.bytes = 600'000'000, .category = FileCategory::videos, .touched = daysAgo(200)});
    const auto installer = record({.path = QStringLiteral("/x/a.pkg"), .bytes = 5, .touched = daysAgo(31)});
    const auto shot =
        record({.bytes = 7, .category = FileCategory::images, .touched = daysAgo(100), .screenshot = true});
    const auto forgotten =
        record({.path = downloads + QStringLiteral("b.iso"), .bytes = 2'000'000, .touched = daysAgo(365)});
    const auto bigFile = record({.bytes = 150'000'000});
    const auto cloudTwin = record({.bytes = 9, .availability = AvailabilityState::cloudOnly});
    const QUuid vanished = QUuid::createUuid();

    // Two of these four ids must drop out: cloudTwin has a cloud-only record and vanished has no
    // record at all.
    const QSet<QUuid> duplicates{bigFile->id(), installer->id(), cloudTwin->id(), vanished};
    const auto cards = CleanupAnalyzer::cards({bigVideo, installer, shot, forgotten, bigFile, cloudTwin}, duplicates,
                                              kNow, utcCalendar());

    // An assertion that stops the test, because the lines below index into the list and would run
    // past its end if a card were missing.
    ASSERT_EQ(kindsOf(cards),
              (QList<Kind>{Kind::duplicates, Kind::forgottenDownloads, Kind::oldInstallers, Kind::oldScreenshots,
                           Kind::largeOldVideos, Kind::largeFiles}));
    // A QSet has no order of its own, so the order has to come from the list of files.
    EXPECT_EQ(cards[0].fileIDs, (QList<QUuid>{installer->id(), bigFile->id()})); // input order, known files only
    EXPECT_EQ(cards[0].count, 2);
    EXPECT_EQ(cards[0].byteSize, 150'000'005);
    // The 600,000,000-byte video is here as well as on the old video card, giving 600,000,000 +
    // 150,000,000 below.
    EXPECT_EQ(cards[5].fileIDs, (QList<QUuid>{bigVideo->id(), bigFile->id()}));
    EXPECT_EQ(cards[5].byteSize, 750'000'000);

    EXPECT_EQ(cards[0].title, QStringLiteral("Exact duplicates"));
    EXPECT_EQ(cards[0].detail, QStringLiteral("Verified same-content groups with a retained copy"));
    EXPECT_EQ(cards[0].symbol, QStringLiteral("doc.on.doc"));
    EXPECT_EQ(cards[2].detail, QStringLiteral("Installers (.deb, .rpm, AppImage, Snap…) older than 30 days"));
    EXPECT_EQ(cards[5].title, QStringLiteral("Large files"));
    EXPECT_EQ(cards[5].symbol, QStringLiteral("externaldrive"));
    EXPECT_EQ(caseName(Kind::largeOldVideos), QStringLiteral("largeOldVideos"));
}

// A big old download is a large file and a forgotten download at once: together the two
// cards free it once.
TEST(CleanupAnalyzer, CardsThatShareAFileFreeItOnce)
{
    const auto bigDownload =
        record({.path = downloads + QStringLiteral("disk.iso"), .bytes = 3'000'000'000, .touched = daysAgo(365)});
    const auto bigFile = record({.bytes = 650'000'000});
    const auto cards = CleanupAnalyzer::cards({bigDownload, bigFile}, {}, kNow, utcCalendar());
    ASSERT_EQ(kindsOf(cards), (QList<Kind>{Kind::forgottenDownloads, Kind::largeFiles}));
    // Sizes run parallel to fileIDs, which lets the combined sum take a file's bytes once by its
    // id.
    EXPECT_EQ(cards[1].fileSizes, (QList<qint64>{3'000'000'000, 650'000'000}));
    // Adding the cards plainly counts the download twice: 3,000,000,000 + 3,650,000,000. The
    // combined sum leaves out the second 3,000,000,000.
    EXPECT_EQ(cards[0].byteSize + cards[1].byteSize, 6'650'000'000);
    EXPECT_EQ(CleanupCard::combinedByteSize(cards), 3'650'000'000);
    EXPECT_EQ(CleanupCard::combinedByteSize({}), 0);

    // A card that carries no sizes of its own files counts whole.
    CleanupCard bare;
    bare.byteSize = 7;
    bare.fileIDs = {bigDownload->id()};
    // The id is already counted through the first card, yet the 7 bytes are still added, since
    // without sizes there is nothing to match against it.
    EXPECT_EQ(CleanupCard::combinedByteSize({cards[0], bare}), 3'000'000'007);
}

TEST(CleanupAnalyzer, CutOffsCountCalendarDaysAcrossAClockChange)
{
    Calendar berlin;
    berlin.timeZone = QTimeZone("Europe/Berlin");
    // Noon in summer time; 30 calendar days earlier is noon in winter time, an hour later in
    // UTC than 30 × 86,400 seconds back.
    const QDateTime now = QDateTime(QDate(2025, 4, 15), QTime(10, 0), QTimeZone::utc());
    // The cut-off is 16 March at noon in Berlin, which is 11:00 UTC, so 10:30 UTC is old. Counting
    // back fixed seconds would put it at 10:00 UTC and leave the file too recent.
    const auto installer = record({.path = QStringLiteral("/x/a.dmg"),
                                   .touched = QDateTime(QDate(2025, 3, 16), QTime(10, 30), QTimeZone::utc())});
    EXPECT_EQ(kindsOf(CleanupAnalyzer::cards({installer}, {}, now, berlin)), QList<Kind>{Kind::oldInstallers});
}

TEST(CleanupAnalyzer, NothingMatchedGivesNoCards)
{
    // A duplicate id without a matching file yields no card at all, not an empty one.
    EXPECT_TRUE(CleanupAnalyzer::cards({}, {QUuid::createUuid()}, kNow, utcCalendar()).isEmpty());
    EXPECT_TRUE(CleanupAnalyzer::cards({record({})}, {}, kNow, utcCalendar()).isEmpty());
}

} // namespace
