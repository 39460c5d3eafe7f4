// Result queries, ordering, statistics and the dashboard's lists on a real store.

#include "FileRepositoryFixture.h"

#include "platform/core/FileTimes.h"

using namespace repositorytest;

namespace {

const QDateTime kNow = utc(2024, 3, 3, 10);
// Seven calendar days before kNow: 2024 is a leap year, so 3 March goes back over 29 February to
// the 25th. Records dated exactly here count as recent.
const QDateTime kCutoff = utc(2024, 2, 25, 10);

// Builds values for a record without inserting it, so a test can still set a source, text or
// availability. The extension is what follows the last dot, in the case it was written:
// "bundle.tar.gz" gives "gz" and "ARCHIVE2.ZIP" gives "ZIP". A name without a dot needs its own
// branch, since section would return the whole name.
FileRecord::Values file(const QString &name, qint64 size = 100, const QDateTime &modified = utc(2024, 1, 2),
                        FileCategory category = FileCategory::documents)
{
    FileRecord::Values v;
    v.displayName = name;
    v.pathExtension = name.contains(u'.') ? name.section(u'.', -1) : QString();
    v.byteSize = size;
    v.modifiedAt = modified;
    v.category = category;
    return v;
}

// Binds the shared cut-off and the usual defaults, so that each test spells out just the arguments
// it is about.
class FileRepositoryQueryTest : public RepositoryTest
{
protected:
    // No ranked list and an empty one are different requests: without a list, names that match the
    // keywords are ranked first, while with an empty list the sort order alone decides.
    Records query(FileCategory category, const ParsedQuery &parsed, SortOption sort = SortOption::nameAscending,
                  qint64 limit = FileRepository::defaultResultLimit,
                  const std::optional<QList<QUuid>> &ranked = std::nullopt)
    {
        return repository->query(category, parsed, sort, kCutoff, limit, ranked);
    }
};

ParsedQuery keywords(const QStringList &words)
{
    ParsedQuery p;
    p.keywords = words;
    return p;
}

// Keeps the order of the result, so comparing two of these lists compares the order as well as the
// content.
QList<QUuid> idsOf(const Records &records)
{
    QList<QUuid> found;
    for (const auto &record : records)
        found.append(record->id());
    return found;
}

} // namespace

TEST_F(FileRepositoryQueryTest, RecentCutoffIsSevenCalendarDaysBack)
{
    Calendar utcCalendar;
    EXPECT_EQ(FileRepository::recentCutoff(kNow, utcCalendar), kCutoff) << "across the end of a leap February";
    // The same day in a common year lands one day earlier, on 24 February, because there is no
    // 29th to pass.
    EXPECT_EQ(FileRepository::recentCutoff(utc(2023, 3, 3, 10), utcCalendar), utc(2023, 2, 24, 10));

    // Across a month end and a clock change: the wall time stays, so the window is 167 hours.
    Calendar berlin;
    berlin.timeZone = QTimeZone("Europe/Berlin");
    ASSERT_TRUE(berlin.timeZone.isValid());
    // Noon on 2 April is 10:00 UTC in summer time. Noon on 26 March, before the clocks change, is
    // 11:00 UTC, so the result lies one hour later than 168 hours back would.
    const QDateTime now(QDate(2024, 4, 2), QTime(12, 0), berlin.timeZone);
    EXPECT_EQ(FileRepository::recentCutoff(now, berlin), utc(2024, 3, 26, 11));

    // An invalid time gives a valid cut-off in the distant past, not an invalid date that
    // comparisons would have to cope with.
    EXPECT_EQ(FileRepository::recentCutoff(QDateTime(), utcCalendar), FileTimes::distantPast());
}

// Each step of the filter, case by case, over one small library.
TEST_F(FileRepositoryQueryTest, EveryFilterStep)
{
    addRecord(file("Photo.jpg", 100, utc(2024, 3, 1), FileCategory::images));
    addRecord(file("Old photo.png", 100, utc(2023, 1, 1), FileCategory::images));
    // This record and the next are one millisecond apart, at the cut-off and just before it: the
    // first is recent, the second is not.
    addRecord(file("At cutoff.png", 100, kCutoff, FileCategory::images));
    auto justBefore = file("Just before.png", 100, kCutoff.addMSecs(-1), FileCategory::images);
    addRecord(justBefore);
    // Three sizes in steps of one byte around 5,000,000 show on which side the minimum and maximum
    // take their own value.
    addRecord(file("Notes.txt", 4'999'999, utc(2024, 3, 2)));
    addRecord(file("Exact.pdf", 5'000'000, utc(2024, 1, 10)));
    addRecord(file("Big.pdf", 5'000'001, utc(2024, 1, 20)));
    addRecord(file("archive.zip", 10, utc(2023, 6, 1), FileCategory::archives));
    addRecord(file("ARCHIVE2.ZIP", 10, utc(2023, 6, 1), FileCategory::archives));
    addRecord(file("bundle.tar.gz", 10, utc(2023, 6, 1), FileCategory::archives));
    // Its date is recent, so it would turn up in the recent list as well as the full one if
    // missing records were let through.
    auto gone = file("Gone.pdf", 100, utc(2024, 3, 2));
    gone.availability = AvailabilityState::missing;
    addRecord(gone);
    auto away = file("Away.pdf", 100, utc(2023, 2, 2));
    away.availability = AvailabilityState::unavailable;
    addRecord(away);
    auto cloud = file("Cloud.pdf", 100, utc(2023, 2, 2));
    cloud.availability = AvailabilityState::cloudOnly;
    addRecord(cloud);
    // Stored names are matched with their case: "Images" is not a known one, and the record is
    // listed under documents instead of images.
    addRecord(file("Strange.bin", 100, utc(2023, 2, 2)))->setCategoryRaw(QStringLiteral("Images"));
    // The word "tax" is put in this record's path and, further down, in another's download source,
    // so that a search for it tells which of the two fields is read.
    auto resume = file("R\u00E9sum\u00E9.pdf", 100, utc(2023, 5, 5));
    resume.normalizedPath = QStringLiteral("/lib/tax/R\u00E9sum\u00E9.pdf");
    addRecord(resume);
    auto scanned = file("Scan 1.png", 100, utc(2023, 5, 5), FileCategory::images);
    // Upper case and without accents, while the keyword is written with one accent: the match
    // needs both sides folded.
    scanned.ocrText = QStringLiteral("Invoice for RESUME services");
    addRecord(scanned);
    auto download = file("setup.dmg", 100, utc(2023, 5, 5), FileCategory::archives);
    download.downloadSource = QStringLiteral("tax.example.com");
    addRecord(download);
    repository->save();

    const QStringList everything{"ARCHIVE2.ZIP",
                                 "archive.zip",
                                 "At cutoff.png",
                                 "Away.pdf",
                                 "Big.pdf",
                                 "bundle.tar.gz",
                                 "Cloud.pdf",
                                 "Exact.pdf",
                                 "Just before.png",
                                 "Notes.txt",
                                 "Old photo.png",
                                 "Photo.jpg",
                                 "R\u00E9sum\u00E9.pdf",
                                 "Scan 1.png",
                                 "setup.dmg",
                                 "Strange.bin"};
    // Starts from an empty query and applies one change, so each row of the table shows just the
    // fields it sets.
    const auto with = [](auto change) {
        ParsedQuery p;
        change(p);
        return p;
    };
    // The parsed category replaces the sidebar's when both are plain categories, but with the
    // sidebar at recent the date test stays and the parsed category is added to it. The table has
    // a row for either case.
    const struct
    {
        const char *name;
        FileCategory sidebar;
        ParsedQuery parsed;
        QStringList expected;
    } cases[] = {
        {"all: no category test, missing left out", FileCategory::all, {}, everything},
        {"home: no category test", FileCategory::home, {}, everything},
        {"recent: cut-off inclusive", FileCategory::recent, {}, {"At cutoff.png", "Notes.txt", "Photo.jpg"}},
        {"sidebar category; unknown stored name reads as documents",
         FileCategory::documents,
         {},
         {"Away.pdf", "Big.pdf", "Cloud.pdf", "Exact.pdf", "Notes.txt", "R\u00E9sum\u00E9.pdf", "Strange.bin"}},
        {"parsed category wins over the sidebar's",
         FileCategory::images,
         with([](ParsedQuery &p) { p.category = FileCategory::archives; }),
         {"ARCHIVE2.ZIP", "archive.zip", "bundle.tar.gz", "setup.dmg"}},
        {"recent with a parsed category",
         FileCategory::recent,
         with([](ParsedQuery &p) { p.category = FileCategory::images; }),
         {"At cutoff.png", "Photo.jpg"}},
        {"zip only by extension, any case",
         FileCategory::all,
         with([](ParsedQuery &p) { p.zipOnly = true; }),
         {"ARCHIVE2.ZIP", "archive.zip"}},
        {"minimum size inclusive",
         FileCategory::documents,
         with([](ParsedQuery &p) { p.minBytes = 5'000'000; }),
         {"Big.pdf", "Exact.pdf"}},
        {"maximum size inclusive",
         FileCategory::all,
         with([](ParsedQuery &p) {
             // The two limits together leave a window of two sizes, 4,999,999 and 5,000,000.
             // Big.pdf is one byte over, and the small files fall to the minimum.
             p.maxBytes = 5'000'000;
             p.minBytes = 4'999'999;
         }),
         {"Exact.pdf", "Notes.txt"}},
        {"modified after inclusive, before exclusive",
         FileCategory::all,
         with([](ParsedQuery &p) {
             // Exact.pdf is dated at the start of the window and Big.pdf at its end, so one record
             // shows both the inclusive and the exclusive side.
             p.modifiedAfter = utc(2024, 1, 10);
             p.modifiedBefore = utc(2024, 1, 20);
         }),
         {"Exact.pdf"}},
        {"keyword folded on both sides, in name, text or source",
         FileCategory::all,
         keywords({"r\u00E9sume"}),
         {"R\u00E9sum\u00E9.pdf", "Scan 1.png"}},
        {"keyword only in the folder path is no match", FileCategory::all, keywords({"tax"}), {"setup.dmg"}},
        {"every keyword, each in any field", FileCategory::all, keywords({"scan", "invoice"}), {"Scan 1.png"}},
        {"a keyword found nowhere", FileCategory::all, keywords({"scan", "nowhere"}), {}},
    };
    for (const auto &c : cases) {
        QStringList found;
        for (const auto &record : query(c.sidebar, c.parsed))
            found.append(record->displayName());
        // Both lists are sorted the same plain way before they are compared, because this test is
        // about which records are found; their order has tests of its own. Joining the names makes
        // a failure print the whole list.
        found.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(found.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString())
            << c.name;
    }
    // A limit of 0 means no records, not "no limit".
    EXPECT_TRUE(query(FileCategory::all, {}, SortOption::nameAscending, 0).isEmpty());
    EXPECT_EQ(query(FileCategory::all, {}, SortOption::nameAscending, 3).size(), 3);
}

// Every sort option over records that tie on their first key; the ties go to the names in
// standard order, then to the ids.
TEST_F(FileRepositoryQueryTest, EachSortOptionWithItsTieBreaks)
{
    const QDateTime early = utc(2024, 1, 1), late = utc(2024, 2, 1);
    auto twin1 = file("Twin", 50, late);
    // The twins agree in name, size and date, so their ids decide. This one ends in 0B and twin2
    // in 0A, so twin2 comes first although twin1 is inserted first; insertion order would give the
    // opposite.
    twin1.id = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));
    auto twin2 = file("Twin", 50, late);
    twin2.id = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000A}"));
    QList<QUuid> ids;
    for (const auto &v : {file("file 10", 50, early), file("File 2", 50, late), twin1, twin2, file("big", 900, early),
                          file("apple", 5, late)})
        ids.append(addRecord(v)->id());

    // Take sizeDescending: big has 900 bytes, four records tie at 50 and apple has 5. The tie goes
    // by name to File 2, file 10, Twin, Twin, where numbers compare by value (2 before 10) and
    // case is ignored. The names in a tie ascend even though the sizes descend.
    const struct
    {
        SortOption sort;
        std::vector<std::string> expected;
    } cases[] = {
        {SortOption::modifiedDescending, {"apple", "File 2", "Twin", "Twin", "big", "file 10"}},
        {SortOption::modifiedAscending, {"big", "file 10", "apple", "File 2", "Twin", "Twin"}},
        {SortOption::nameAscending, {"apple", "big", "File 2", "file 10", "Twin", "Twin"}},
        {SortOption::nameDescending, {"Twin", "Twin", "file 10", "File 2", "big", "apple"}},
        {SortOption::sizeDescending, {"big", "File 2", "file 10", "Twin", "Twin", "apple"}},
        {SortOption::sizeAscending, {"apple", "File 2", "file 10", "Twin", "Twin", "big"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(caseName(c.sort).toStdString());
        const Records byQuery = query(FileCategory::all, {}, c.sort);
        EXPECT_EQ(names(byQuery), c.expected);
        const Records byIDs = repository->files(ids, c.sort);
        EXPECT_EQ(names(byIDs), c.expected);
        // Equal names: the smaller id text first, whatever the direction.
        const auto twinA =
            std::find_if(byQuery.begin(), byQuery.end(), [&](const auto &r) { return r->id() == twin2.id; });
        // The search for twin2 must succeed before the iterator is used; the record right after it
        // is then expected to be twin1.
        ASSERT_NE(twinA, byQuery.end());
        EXPECT_EQ((*std::next(twinA))->id(), twin1.id);
    }
}

// The name orders ignore letter case in every locale, the C locale (whose collator knows no
// case folding in its sort keys) included, and agree with the store's name order.
TEST_F(FileRepositoryQueryTest, NameOrdersIgnoreCaseInEveryLocale)
{
    QList<QUuid> ids;
    // By plain character codes the capital B would come before every small letter and give Big,
    // apple, cherry, so this mix shows whether case is ignored.
    for (const char *name : {"cherry", "Big", "apple"})
        ids.append(addRecord(file(name, 1))->id());
    const std::vector<std::string> ascending{"apple", "Big", "cherry"};
    const std::vector<std::string> descending{"cherry", "Big", "apple"};
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        PinnedLocale pinned(locale);
        EXPECT_EQ(names(query(FileCategory::all, {}, SortOption::nameAscending)), ascending);
        EXPECT_EQ(names(query(FileCategory::all, {}, SortOption::nameDescending)), descending);
        EXPECT_EQ(names(repository->files(ids, SortOption::nameAscending)), ascending);
        EXPECT_EQ(names(repository->files(ids, SortOption::nameDescending)), descending);
        // The three share one date and one category, so the preview, newest first, falls back to
        // the name order and must agree with the sorted queries.
        EXPECT_EQ(names(repository->shelfPreviews(3)[FileCategory::documents]), ascending);
    }
}

// The order of the ranked list itself counts, not just membership in it: the second query swaps
// the two ids and expects them swapped.
TEST_F(FileRepositoryQueryTest, RankedIdsComeFirstThenTheSortOrder)
{
    const auto x = addRecord(file("x", 1));
    const auto y = addRecord(file("y", 2));
    addRecord(file("a", 3));
    addRecord(file("b", 4));
    const ParsedQuery words = keywords({"a"});
    // x and y are the smallest files and still lead a descending size order; the rest follow by
    // size, b with 4 before a with 3.
    EXPECT_EQ(names(query(FileCategory::all, {}, SortOption::sizeDescending, 100, QList<QUuid>{x->id(), y->id()})),
              (std::vector<std::string>{"x", "y", "b", "a"}));
    EXPECT_EQ(names(query(FileCategory::all, {}, SortOption::nameAscending, 100, QList<QUuid>{y->id(), x->id()})),
              (std::vector<std::string>{"y", "x", "a", "b"}));
    // An empty hit list still means "ranked": no name-match ranking, only the sort order.
    addRecord(file("a b", 5));
    // "ab" is the smallest match and "a" the exact one. With name ranking "a" would lead; with an
    // empty hit list the sizes 0, 3 and 5 decide.
    addRecord(file("ab", 0));
    EXPECT_EQ(names(query(FileCategory::all, words, SortOption::sizeAscending, 100, QList<QUuid>{})),
              (std::vector<std::string>{"ab", "a", "a b"}));
}

// The rank goes before each sort option: a name equal to the keywords, then one that begins with
// them, then one that holds them further in.
TEST_F(FileRepositoryQueryTest, WithoutHitsNamesThatMatchTheKeywordsComeFirst)
{
    // The weakest match is the newest and the largest, so the descending date and size orders
    // would put it first if the rank did not come before them.
    addRecord(file("Old tax 2023.pdf", 900, utc(2024, 3, 1)));
    addRecord(file("Tax 2023 final.pdf", 500, utc(2024, 2, 1)));
    addRecord(file("Tax 2023", 1, utc(2024, 1, 1)));
    addRecord(file("R\u00E9sum\u00E9", 1, utc(2024, 1, 1)));
    // Newer and larger than the exact match, for the same reason; the keyword keeps its accents
    // here, and the exact name must still win.
    addRecord(file("My r\u00E9sum\u00E9", 2, utc(2024, 2, 1)));
    for (const SortOption sort : allCases<SortOption>()) {
        SCOPED_TRACE(caseName(sort).toStdString());
        EXPECT_EQ(names(query(FileCategory::all, keywords({"tax", "2023"}), sort)),
                  (std::vector<std::string>{"Tax 2023", "Tax 2023 final.pdf", "Old tax 2023.pdf"}));
        EXPECT_EQ(names(query(FileCategory::all, keywords({"r\u00E9sum\u00E9"}), sort)),
                  (std::vector<std::string>{"R\u00E9sum\u00E9", "My r\u00E9sum\u00E9"}));
    }
}

TEST_F(FileRepositoryQueryTest, MissingRecordsAreCountedButNeverReturned)
{
    auto gone = file("gone", 1);
    gone.availability = AvailabilityState::missing;
    const auto missing = addRecord(gone);
    const auto here = addRecord(file("here", 1));
    // An availability name that is not known does not hide the record: it is listed among the
    // available ones below.
    addRecord(file("odd", 1))->setAvailabilityRaw(QStringLiteral("sideways"));
    repository->save();

    // The count takes in all three records, the missing one too, while the lists leave it out.
    EXPECT_EQ(repository->fileCount(), 3);
    EXPECT_EQ(names(repository->allAvailableFiles()), (std::vector<std::string>{"here", "odd"}));
    // The request names one record twice and one id that belongs to nothing. The answer holds each
    // available record once and passes over the rest without failing.
    EXPECT_EQ(names(repository->files({missing->id(), here->id(), here->id(), QUuid::createUuid()},
                                      SortOption::nameAscending)),
              std::vector<std::string>{"here"});
    EXPECT_TRUE(repository->files({}, SortOption::nameAscending).isEmpty());
    // A long list, mostly of ids of no record: the same answer.
    QList<QUuid> many{missing->id(), here->id()};
    // Ends with 10,001 ids, of which two belong to records and one of those is missing.
    while (many.size() <= 10'000)
        many.append(QUuid::createUuid());
    EXPECT_EQ(names(repository->files(many, SortOption::nameAscending)), std::vector<std::string>{"here"});
}

TEST_F(FileRepositoryQueryTest, ClearingDerivedContentRemovesEveryRecognisedTextAndSaves)
{
    auto withText = file("scan.png", 1);
    withText.ocrText = QStringLiteral("hello");
    addRecord(withText);
    addRecord(file("plain", 1));
    repository->clearDerivedContent();
    // The method saves by itself; a caller needs no save of its own for the text to be gone.
    EXPECT_FALSE(context().hasChanges());
    // What follows is read from the stored rows, so text cleared just in memory would show up
    // again here.
    reopen();
    for (const auto &record : repository->allAvailableFiles())
        EXPECT_EQ(record->ocrText(), std::nullopt);
    // The search must lose the text as well as the record: the word stood nowhere but in the
    // recognised text.
    EXPECT_TRUE(query(FileCategory::all, keywords({"hello"})).isEmpty());
}

// Begins with the empty library, where each call must give an empty answer of the right shape,
// then checks the sums over records of each availability.
TEST_F(FileRepositoryQueryTest, StatisticsGroupByCategoryWithRecentAndTotals)
{
    EXPECT_EQ(repository->libraryStats(kCutoff), FileRepository::LibraryStats{});
    const auto emptyPreviews = repository->shelfPreviews(4);
    // Each shelf category has its key even when there is nothing to show, so a caller can go
    // through the map without testing for gaps.
    EXPECT_EQ(emptyPreviews.keys(), FileCategories::shelfCategories());
    for (const auto &list : emptyPreviews)
        EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(repository->recentFiles(24, kCutoff).isEmpty());
    EXPECT_TRUE(repository->recentDownloads(8).isEmpty());
    EXPECT_TRUE(repository->downloadSourceGroups().isEmpty());
    EXPECT_TRUE(repository->downloadAgentGroups().isEmpty());

    addRecord(file("a.png", 10, kCutoff, FileCategory::images));
    addRecord(file("b.png", 20, kCutoff.addSecs(-1), FileCategory::images));
    auto cloud = file("c.mp4", 300, utc(2024, 3, 1), FileCategory::videos);
    cloud.availability = AvailabilityState::cloudOnly;
    addRecord(cloud);
    auto away = file("d.txt", 4000, utc(2020, 1, 1));
    away.availability = AvailabilityState::unavailable;
    addRecord(away);
    // Made as an app and then given an unknown stored name; the statistics count it under
    // documents, and no entry for apps appears.
    addRecord(file("e.bin", 50000, utc(2020, 1, 1), FileCategory::apps))->setCategoryRaw(QStringLiteral("gadgets"));
    auto gone = file("f.png", 1'000'000, utc(2024, 3, 1), FileCategory::images);
    gone.availability = AvailabilityState::missing;
    addRecord(gone);
    repository->save();

    // Five of the six records count. Recent holds a.png, dated exactly at the cut-off, and c.mp4;
    // documents holds d.txt and e.bin with 4000 + 50000 bytes. With 30 for images and 300 for
    // videos the total is 54330. Cloud-only and unavailable files are included, the missing one is
    // not.
    FileRepository::LibraryStats expected;
    expected.counts = {{FileCategory::all, 5},
                       {FileCategory::recent, 2},
                       {FileCategory::images, 2},
                       {FileCategory::videos, 1},
                       {FileCategory::documents, 2}};
    // The byte sums are kept per real category: all and recent have counts but no entry here, and
    // the total stands in a field of its own.
    expected.bytes = {{FileCategory::images, 30}, {FileCategory::videos, 300}, {FileCategory::documents, 54000}};
    expected.totalBytes = 54330;
    const auto stats = repository->libraryStats(kCutoff);
    EXPECT_EQ(stats.counts, expected.counts);
    EXPECT_EQ(stats.bytes, expected.bytes);
    EXPECT_EQ(stats.totalBytes, expected.totalBytes);

    // Newest first, with the limit applied after the order: a limit of 1 leaves c.mp4.
    EXPECT_EQ(names(repository->recentFiles(24, kCutoff)), (std::vector<std::string>{"c.mp4", "a.png"}));
    EXPECT_EQ(names(repository->recentFiles(1, kCutoff)), std::vector<std::string>{"c.mp4"});
    EXPECT_TRUE(repository->recentFiles(0, kCutoff).isEmpty());
}

// Three things could spoil a shelf and are planted here: a tie in date, a stored category that is
// not known, and a missing record newer than the rest.
TEST_F(FileRepositoryQueryTest, ShelfPreviewsAreTheNewestOfEachCategory)
{
    const QDateTime day = utc(2024, 1, 1);
    // Six images a day apart for a limit of 4, so images 0 and 1, the oldest, must drop out.
    for (int i = 0; i < 6; ++i)
        addRecord(file(QStringLiteral("img %1.png").arg(i), 1, day.addDays(i), FileCategory::images));
    // Inserted in the reverse of the name order, so the expected "same a" before "same b" cannot
    // come from insertion.
    addRecord(file("same b", 1, day.addDays(10)));
    addRecord(file("same a", 1, day.addDays(10)));
    // The newest of the documents by date, yet absent from the expected shelf: the capital letter
    // makes the stored name a different one, and the previews do not take it for documents as the
    // filtered lists do.
    addRecord(file("odd", 1, day.addDays(20)))->setCategoryRaw(QStringLiteral("Documents"));
    auto gone = file("gone.png", 1, day.addDays(30), FileCategory::images);
    gone.availability = AvailabilityState::missing;
    addRecord(gone);
    repository->save();

    const auto previews = repository->shelfPreviews(4);
    EXPECT_EQ(previews.keys(), FileCategories::shelfCategories());
    EXPECT_EQ(names(previews[FileCategory::images]),
              (std::vector<std::string>{"img 5.png", "img 4.png", "img 3.png", "img 2.png"}));
    EXPECT_EQ(names(previews[FileCategory::documents]), (std::vector<std::string>{"same a", "same b"}));
    EXPECT_TRUE(previews[FileCategory::apps].isEmpty());
    for (const auto &list : repository->shelfPreviews(0))
        EXPECT_TRUE(list.isEmpty());
}

// The three views use different fields: recent downloads and source groups need a source that is
// not empty, while an agent group needs just the agent.
TEST_F(FileRepositoryQueryTest, DownloadsByDateSourceAndAgent)
{
    const auto download = [&](const QString &name, const std::optional<QString> &source,
                              const std::optional<QString> &agent, qint64 size, const QDateTime &created) {
        auto v = file(name, size);
        v.downloadSource = source;
        v.downloadAgent = agent;
        v.createdAt = created;
        return addRecord(v)->id();
    };
    const QDateTime day = utc(2024, 1, 1);
    // The ids are kept because the groups are checked by them. Insertion order and date order
    // differ on purpose: s1 is made first, but s2 has the later creation date.
    const QUuid s1 = download("s1", "safari.example", "Safari", 10, day.addDays(1));
    const QUuid c1 = download("c1", "chrome.example", "Google Chrome", 1, day.addDays(5));
    const QUuid s2 = download("s2", "safari.example", "Safari", 20, day.addDays(3));
    const QUuid c2 = download("c2", "chrome.example", "Google Chrome", 2, day.addDays(3));
    const QUuid s3 = download("s3", "safari.example", "Safari", 30, day);
    const QUuid c3 = download("c3", "chrome.example", "Google Chrome", 3, day);
    const QUuid z = download("z", "zed.example", "\u00C9clair", 7, day.addDays(9));
    // This one and the next have the latest dates of all, so they would head the recent downloads
    // if an empty or absent source were accepted.
    download("empty source", QString(""), QStringLiteral("Firefox"), 1, day.addDays(20));
    download("no source", std::nullopt, std::nullopt, 1, day.addDays(20));
    auto gone = file("gone");
    gone.downloadSource = QStringLiteral("zed.example");
    gone.downloadAgent = QStringLiteral("Firefox");
    gone.availability = AvailabilityState::missing;
    addRecord(gone);

    // Newest creation first; equal dates keep the store's order.
    EXPECT_EQ(names(repository->recentDownloads(8)),
              (std::vector<std::string>{"z", "c1", "s2", "c2", "s1", "s3", "c3"}));
    EXPECT_EQ(repository->recentDownloads(2).size(), 2);
    EXPECT_TRUE(repository->recentDownloads(0).isEmpty());

    // Two hosts tie at three files, and the test leaves their order open by looking them up in a
    // map; the position is checked just for zed.example, which has one file and comes last.
    const auto sources = repository->downloadSourceGroups();
    ASSERT_EQ(sources.size(), 3);
    QMap<QString, FileRepository::DownloadSourceGroup> byHost;
    for (const auto &group : sources)
        byHost.insert(group.id(), group);
    EXPECT_EQ(sources[2].host, QStringLiteral("zed.example"));
    // Three files of 10, 20 and 30 bytes make 60. The ids stand in the order the records were
    // added, not by creation date.
    EXPECT_EQ(byHost[QStringLiteral("safari.example")],
              (FileRepository::DownloadSourceGroup{QStringLiteral("safari.example"), 3, 60, {s1, s2, s3}}));
    EXPECT_EQ(byHost[QStringLiteral("chrome.example")],
              (FileRepository::DownloadSourceGroup{QStringLiteral("chrome.example"), 3, 6, {c1, c2, c3}}));

    // Equal counts by the agent's name in code-point order; Firefox has only an empty source.
    const auto agents = repository->downloadAgentGroups();
    ASSERT_EQ(agents.size(), 4);
    EXPECT_EQ(agents[0], (FileRepository::DownloadAgentGroup{QStringLiteral("Google Chrome"), {c1, c2, c3}, {}}));
    EXPECT_EQ(agents[1], (FileRepository::DownloadAgentGroup{QStringLiteral("Safari"), {s1, s2, s3}, {}}));
    EXPECT_EQ(agents[1].count(), 3);
    // Both remaining agents have one file. F is U+0046 and É is U+00C9, so Firefox comes first by
    // code point, where a language's alphabet would put Éclair ahead.
    EXPECT_EQ(agents[2].agent, QStringLiteral("Firefox"));
    EXPECT_EQ(agents[3].fileIDs, QList<QUuid>{z});
}

// Most files on Linux record a site but no application: those are grouped by their site, each
// file in one group only, so that the groups never claim a file twice.
TEST_F(FileRepositoryQueryTest, DownloadsWithoutAnApplicationAreGroupedBySite)
{
    const auto download = [&](const QString &name, const std::optional<QString> &source,
                              const std::optional<QString> &agent) {
        auto v = file(name, 10);
        v.downloadSource = source;
        v.downloadAgent = agent;
        return addRecord(v)->id();
    };
    const QUuid g1 = download("g1", "github.com", std::nullopt);
    const QUuid g2 = download("g2", "github.com", std::nullopt);
    const QUuid a1 = download("a1", "archive.org", std::nullopt);
    // Has both a site and an application: it belongs to Firefox and must not be counted again
    // under github.com. The next record has no site at all and still joins Firefox.
    const QUuid f1 = download("f1", "github.com", "Firefox");
    const QUuid f2 = download("f2", std::nullopt, "Firefox");
    download("plain", std::nullopt, std::nullopt);

    using Group = FileRepository::DownloadAgentGroup;
    // Firefox and github.com have two files each, so the application goes first; archive.org
    // follows with one. The file with neither a site nor an application is in no group.
    const auto groups = repository->downloadAgentGroups();
    // Equal counts: applications before sites, then by name.
    EXPECT_EQ(groups, (QList<Group>{Group{QStringLiteral("Firefox"), {f1, f2}, {}},
                                    Group{{}, {g1, g2}, QStringLiteral("github.com")},
                                    Group{{}, {a1}, QStringLiteral("archive.org")}}));
    EXPECT_FALSE(groups[0].isHost());
    EXPECT_TRUE(groups[1].isHost());
    // A site group has an empty agent, so its id comes from the host.
    EXPECT_EQ(groups[1].id(), QStringLiteral("github.com"));
}

// The queries answer from a catalogue of every record that follows the context: unsaved
// inserts, changes and deletions count as soon as they are made, records written and then let
// go of keep what was written, and a store opened anew reads the same answers from its rows.
TEST_F(FileRepositoryQueryTest, QueriesAndStatisticsFollowPendingWorkAndReleasedRecords)
{
    auto downloaded = file("b report.pdf", 300, utc(2024, 3, 1));
    downloaded.downloadSource = QStringLiteral("example.com");
    downloaded.downloadAgent = QStringLiteral("Firefox");
    downloaded.createdAt = utc(2024, 3, 1);
    // Only the id is kept here and on the next line, so the test itself does not hold these two
    // records alive; the third is held because it is removed through its pointer.
    const QUuid downloadedID = addRecord(downloaded)->id();
    const QUuid renamedID = addRecord(file("a notes.txt", 200, utc(2024, 2, 28)))->id();
    const auto removed = addRecord(file("c old.txt", 100, utc(2024, 1, 5)));
    const auto everything = [this] { return names(query(FileCategory::all, {}, SortOption::modifiedDescending)); };
    EXPECT_EQ(everything(), (std::vector<std::string>{"b report.pdf", "a notes.txt", "c old.txt"}));

    // Pending work, unsaved.
    context().insert(std::make_shared<FileRecord>(file("d new.png", 50, utc(2024, 3, 2), FileCategory::images)));
    // The new name gains the word "report", and the keyword search below must find it before any
    // save.
    repository->file(renamedID)->setDisplayName(QStringLiteral("z renamed report.txt"));
    context().remove(removed);
    EXPECT_EQ(everything(), (std::vector<std::string>{"d new.png", "b report.pdf", "z renamed report.txt"}));
    EXPECT_EQ(names(query(FileCategory::all, keywords({"report"}), SortOption::nameAscending)),
              (std::vector<std::string>{"b report.pdf", "z renamed report.txt"}));
    FileRepository::LibraryStats stats = repository->libraryStats(kCutoff);
    // The deleted file is gone from the sums and the new one is in them: 300 + 200 + 50 bytes make
    // 550, and all three dates lie after the cut-off of 25 February.
    EXPECT_EQ(stats.counts.value(FileCategory::all), 3);
    EXPECT_EQ(stats.counts.value(FileCategory::recent), 3);
    EXPECT_EQ(stats.counts.value(FileCategory::images), 1);
    EXPECT_EQ(stats.totalBytes, 550);
    EXPECT_EQ(names(repository->shelfPreviews(4).value(FileCategory::images)), std::vector<std::string>{"d new.png"});

    // Saved, and nobody holds the changed records any more.
    repository->save();
    // The record is fetched afresh for each of the two changes and not held in between, so the
    // first change must survive until the save although the test has let the record go.
    repository->file(downloadedID)->setByteSize(1000);
    repository->file(downloadedID)->setDownloadSource(std::nullopt);
    repository->save();
    // 1000 bytes for the changed file, with 200 and 50 for the others.
    EXPECT_EQ(repository->libraryStats(kCutoff).totalBytes, 1250);
    EXPECT_TRUE(repository->downloadSourceGroups().isEmpty());
    // Removing the source took the file out of the source groups and recent downloads, but its
    // agent is still set and keeps its group.
    EXPECT_EQ(repository->downloadAgentGroups().size(), 1);
    EXPECT_TRUE(repository->recentDownloads(8).isEmpty());
    EXPECT_EQ(names(query(FileCategory::all, {}, SortOption::sizeDescending)),
              (std::vector<std::string>{"b report.pdf", "z renamed report.txt", "d new.png"}));

    // Deleted through the repository, then reopened: the rows give the same answers.
    repository->deleteFile(repository->file(downloadedID));
    // Taken before the store is reopened, so the answer that followed the changes in memory can be
    // compared with the one built from the rows.
    const auto before = everything();
    EXPECT_EQ(before, (std::vector<std::string>{"d new.png", "z renamed report.txt"}));
    reopen();
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(repository->libraryStats(kCutoff).totalBytes, 250);
}

// The records a query returns read their values when first used; they read what the store
// holds at that moment, are the instances that later writes go through, and keep their values
// when deleted or when the store is closed while they are held.
TEST_F(FileRepositoryQueryTest, ResultRecordsReadTheStoredValuesWhenUsed)
{
    auto downloaded = file("b report.pdf", 300, utc(2024, 3, 1));
    downloaded.downloadSource = QStringLiteral("example.com");
    downloaded.ocrText = QStringLiteral("Quarterly");
    addRecord(downloaded);
    addRecord(file("a notes.txt", 200, utc(2024, 2, 28)));
    addRecord(file("c old.txt", 100, utc(2024, 1, 5)));
    // Without this the records inserted above could still be in memory with their values, and the
    // check for unread ones would say nothing.
    reopen();

    const Records result = query(FileCategory::all, {}, SortOption::modifiedDescending);
    ASSERT_EQ(result.size(), 3);
    // The query sorted by date and still left the records unread, so the order does not come from
    // reading each record.
    for (const auto &record : result)
        EXPECT_TRUE(record->isFault());
    const auto stored = context().objects<FileRecord>({result[0]->id()});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0], result[0]) << "one instance per stored record";
    EXPECT_EQ(result[0]->downloadSource(), QStringLiteral("example.com"));
    EXPECT_EQ(result[0]->ocrText(), QStringLiteral("Quarterly"));
    EXPECT_EQ(result[0]->modifiedAt(), utc(2024, 3, 1));

    // A scan's update goes through the held instance (read with its neighbour above).
    const QUuid rootID = addRoot(QStringLiteral("/lib"))->id();
    // The scan names the path of a stored file with a new size. It must update that record, not
    // add a second one, and hand back the very instance the earlier query returned.
    IndexedFile rescanned = scanned(QStringLiteral("/lib/a notes.txt"), QStringLiteral("/lib"));
    rescanned.byteSize = 250;
    const Records upserted = repository->upsert(batch(rootID, 1, {rescanned}));
    ASSERT_EQ(upserted.size(), 1);
    EXPECT_EQ(upserted[0], result[1]);
    EXPECT_EQ(result[1]->byteSize(), 250);

    // The test still holds this record; its name has to stay readable after the row is gone.
    repository->deleteFiles({result[2]});
    EXPECT_EQ(result[2]->displayName(), QStringLiteral("c old.txt"));

    reopen();
    const Records held = query(FileCategory::all, {}, SortOption::sizeAscending);
    ASSERT_EQ(held.size(), 2);
    EXPECT_TRUE(held[0]->isFault());
    // The repository was built over the container, so it goes first and the store after it.
    repository.reset();
    opened = {};
    // Unread until now, as checked above, and the store it came from is closed: the values must
    // have been secured before the close.
    EXPECT_EQ(held[0]->displayName(), QStringLiteral("a notes.txt"));
    EXPECT_EQ(held[1]->byteSize(), 300);
}

// Names are searched in one text of every folded name; renames and removals leave old names
// behind in it until it is written anew. Matches follow the current names through all of that.
TEST_F(FileRepositoryQueryTest, KeywordMatchesFollowRenamesRemovalsAndCompaction)
{
    Records records;
    for (int i = 0; i < 3000; ++i) {
        // The size is the record's number, so an ascending size order lists the records in the
        // order they were made. The accent in the name makes the plain keyword "file" depend on
        // folding.
        auto record = std::make_shared<FileRecord>(file(QStringLiteral("Fïle %1.txt").arg(i), i));
        context().insert(record);
        records.append(record);
    }
    repository->save();
    const auto matching = [this](const QString &keyword) {
        return query(FileCategory::all, keywords({keyword}), SortOption::sizeAscending).size();
    };
    EXPECT_EQ(matching(QStringLiteral("file 1")), 1111); // 1, 10-19, 100-199, 1000-1999
    EXPECT_EQ(matching(QStringLiteral("txt")), 3000);
    // Folded names end in "t" and begin with "f", so a text that joins them could match here
    // across the seam although no single name holds this keyword.
    EXPECT_EQ(matching(QStringLiteral("t") + QChar(0) + QStringLiteral("f")), 0) << "no match across two names";

    // Renamed in rounds (the catalogue follows each save); every round leaves the old names
    // behind, until the text is written anew.
    for (int round = 0; round < 4; ++round) {
        // The first 2000 records are renamed in each round; the other 1000 keep their first name,
        // which is the count the last check of the round expects.
        for (int i = 0; i < 2000; ++i)
            records[i]->setDisplayName(QStringLiteral("Round %1 item %2 long enough name.dat").arg(round).arg(i));
        repository->save();
        EXPECT_EQ(matching(QStringLiteral("round %1 item").arg(round)), 2000) << round;
        // The names of the round before must give nothing, even while their old text may still lie
        // in the searched one. In round 0 this asks for "round -1 item", which no name ever held.
        EXPECT_EQ(matching(QStringLiteral("round %1 item").arg(round - 1)), 0) << round;
        EXPECT_EQ(matching(QStringLiteral("fïle")), 1000) << round;
    }
    // The last three keywords repeat earlier ones and do not narrow the result. "17" also matches
    // inside longer numbers, so the smallest three are items 17, 117 and 170, and the size order
    // puts 17 first.
    const Records exact =
        query(FileCategory::all,
              keywords({QStringLiteral("round"), QStringLiteral("3"), QStringLiteral("item"), QStringLiteral("17"),
                        QStringLiteral("long"), QStringLiteral("enough"), QStringLiteral("name.dat"),
                        QStringLiteral("round"), QStringLiteral("3"), QStringLiteral("item")}),
              SortOption::sizeAscending, 3);
    ASSERT_EQ(exact.size(), 3) << "ten keywords: the last ones are tested name by name";
    EXPECT_EQ(exact[0]->displayName(), QStringLiteral("Round 3 item 17 long enough name.dat"));

    // Most records removed: their slots and names go.
    Records removed(records.begin(), records.begin() + 2500);
    repository->deleteFiles(removed);
    EXPECT_EQ(matching(QStringLiteral("round")), 0);
    EXPECT_EQ(matching(QStringLiteral("file 2")), 500);
    // The last record made must still be found under its own name after most of those before it
    // have gone.
    EXPECT_EQ(names(query(FileCategory::all, keywords({QStringLiteral("file 2999.txt")}), SortOption::nameAscending)),
              std::vector<std::string>{"Fïle 2999.txt"});
}

// Records with the same date and name are ordered by their ids' upper-case texts, which for
// time-ordered ids is the order they were made in; the limit cuts that order.
TEST_F(FileRepositoryQueryTest, TiesOfDateAndNameFallToTheIdTexts)
{
    QList<QUuid> ids;
    // Inserted out of order, and one id is written in small letters: the comparison goes by the
    // id's upper-case text, not by the way it was typed.
    for (const char *id : {"0000000A-0000-7000-8000-000000000000", "00000009-FFFF-7000-8000-000000000000",
                           "0000000A-0000-7000-8000-00000000000B", "0000000a-0000-7000-8000-00000000000a"}) {
        auto v = file("same.txt");
        v.id = QUuid::fromString(QLatin1String(id));
        // The four records share a name, so the id goes into the path to keep the paths apart.
        v.normalizedPath = QStringLiteral("/lib/") + QLatin1String(id);
        ids.append(addRecord(v)->id());
    }
    // 00000009 comes before 0000000A, and among the other three the last digits 0, A and B decide.
    // The descending orders expect the same list, so the direction does not turn the ids round.
    const QList<QUuid> expected{ids[1], ids[0], ids[3], ids[2]};
    for (const SortOption sort : {SortOption::modifiedDescending, SortOption::nameAscending, SortOption::nameDescending,
                                  SortOption::sizeAscending}) {
        QList<QUuid> found;
        for (const auto &record : query(FileCategory::all, {}, sort))
            found.append(record->id());
        EXPECT_EQ(found, expected) << caseName(sort).toStdString();
        found.clear();
        // A limit of 2 falls inside the tie, so the cut must use the ids too and not take the
        // first two it meets.
        for (const auto &record : query(FileCategory::all, {}, sort, 2))
            found.append(record->id());
        EXPECT_EQ(found, expected.mid(0, 2)) << caseName(sort).toStdString();
    }
}

// Sizes that a double cannot tell apart still order by their exact values.
TEST_F(FileRepositoryQueryTest, SizesBeyondADoublesPrecisionStillOrderExactly)
{
    // A double holds 2^53 exactly, but 2^53 + 1 rounds to the same value. Compared as doubles the
    // two would tie and go by name, which puts "a smaller" first in the descending order as well;
    // that is the check that would fail.
    constexpr qint64 large = qint64(1) << 53;
    addRecord(file("a smaller", large));
    addRecord(file("b larger", large + 1));
    EXPECT_EQ(names(query(FileCategory::all, {}, SortOption::sizeDescending)),
              (std::vector<std::string>{"b larger", "a smaller"}));
    EXPECT_EQ(names(query(FileCategory::all, {}, SortOption::sizeAscending)),
              (std::vector<std::string>{"a smaller", "b larger"}));
}

// A large catalogue is passed in parts on several threads: every query gives the same records
// in the same order as one pass, with ties of date, size and name, ranked ids, name-match
// ranks and limits that cut through the ties.
TEST_F(FileRepositoryQueryTest, APassInPartsGivesWhatOnePassGives)
{
    QList<QUuid> all;
    for (int i = 0; i < 60; ++i) {
        // Each seventh record has the plain name and ranks differently for the two keywords; the
        // others repeat nine numbered names. With five sizes and four dates, ties turn up under
        // each sort option.
        const QString name = i % 7 == 0 ? QStringLiteral("Tax report") : QStringLiteral("tax %1 report.pdf").arg(i % 9);
        auto v = file(name, 10 * (i % 5), utc(2024, 1, 1 + i % 4),
                      i % 3 == 0 ? FileCategory::images : FileCategory::documents);
        if (i % 11 == 0)
            v.availability = AvailabilityState::missing;
        all.append(addRecord(v)->id());
    }
    // One id is listed twice, so a repeated hit has to give the same result whether or not the
    // pass is split.
    const QList<QUuid> ranked{all[40], all[3], all[17], all[3], all[59]};
    const size_t onePass = FileRepository::queryPartSize;
    // The part size is shared by all repositories, and a failed assertion below leaves the test at
    // once. The guard puts the old value back on that way out too, so later tests are not run with
    // tiny parts.
    const auto restore = qScopeGuard([onePass] { FileRepository::queryPartSize = onePass; });
    for (const SortOption sort : allCases<SortOption>()) {
        // 7 cuts through the ties, while 1000 is more than the library holds and compares the
        // complete order.
        for (const qint64 limit : {qint64(7), qint64(1000)}) {
            for (const ParsedQuery &parsed : {ParsedQuery{}, keywords({"tax", "report"}), keywords({"4"})}) {
                for (const bool withRanks : {false, true}) {
                    SCOPED_TRACE(caseName(sort).toStdString() + " limit " + std::to_string(limit) + " "
                                 + parsed.keywords.join(u' ').toStdString() + (withRanks ? " ranked" : ""));
                    const auto ranks = withRanks ? std::optional(ranked) : std::nullopt;
                    FileRepository::queryPartSize = onePass;
                    const QList<QUuid> expected = idsOf(query(FileCategory::all, parsed, sort, limit, ranks));
                    const QList<QUuid> images = idsOf(query(FileCategory::images, parsed, sort, limit, ranks));
                    // Guards against comparing nothing with nothing. The image list has no such
                    // check because it may rightly be empty: the name with a 4 needs i % 9 == 4,
                    // which makes i % 3 == 1, and images have i % 3 == 0.
                    ASSERT_FALSE(expected.isEmpty());
                    // Both sizes are well below the 60 records, so the pass is divided, coarsely
                    // and then finely.
                    for (const size_t part : {size_t(20), size_t(5)}) {
                        FileRepository::queryPartSize = part;
                        EXPECT_EQ(idsOf(query(FileCategory::all, parsed, sort, limit, ranks)), expected);
                        EXPECT_EQ(idsOf(query(FileCategory::images, parsed, sort, limit, ranks)), images);
                    }
                }
            }
        }
    }
}

// A limited query keeps only the best records as they come and drops any that cannot beat the
// last of them: whatever the order records come in (dates rising and falling through the
// catalogue, ties of date, size and name), with ranked ids and name-match ranks, in one pass or
// in parts, the records are the front of the whole order, in that order.
TEST_F(FileRepositoryQueryTest, ALimitGivesTheFrontOfTheWholeOrder)
{
    constexpr int count = 1200;
    // "Tax report" stands twice, so two records in each run of five share both name and date.
    // "b.txt" is the one name without the keyword, which gives the filter something to drop
    // between matches.
    const QStringList names{QStringLiteral("Tax report"), QStringLiteral("tax.pdf"), QStringLiteral("b.txt"),
                            QStringLiteral("Tax report"), QStringLiteral("a tax note")};
    QList<QUuid> all;
    Records made;
    for (int i = 0; i < count; ++i) {
        // The first half newer and newer as they come, the rest older and older; runs of five
        // share a date, and sizes repeat.
        const int minutes = i < count / 2 ? i / 5 : count - i / 5;
        auto v = file(names[i % names.size()], 10 * (i % 23), utc(2024, 1, 1).addSecs(60 * minutes),
                      i % 3 == 0 ? FileCategory::images : FileCategory::documents);
        v.normalizedPath = QStringLiteral("/lib/%1").arg(i);
        if (i % 13 == 0)
            v.availability = AvailabilityState::missing;
        auto record = std::make_shared<FileRecord>(v);
        context().insert(record);
        made.append(record);
        all.append(record->id());
    }
    repository->save();
    // After the save the test needs only the ids, and lets its own hold on the records go.
    made.clear();
    // Records 13 and 650 are multiples of 13 and so missing, and record 3 is named twice: neither
    // may use up a place within the limit.
    const QList<QUuid> ranked{all[900], all[3], all[17], all[3], all[1199], all[13], all[650]};
    const size_t onePass = FileRepository::queryPartSize;
    const auto restore = qScopeGuard([onePass] { FileRepository::queryPartSize = onePass; });
    for (const SortOption sort : allCases<SortOption>()) {
        for (const ParsedQuery &parsed : {ParsedQuery{}, keywords({"tax"})}) {
            for (const bool withRanks : {false, true}) {
                const auto ranks = withRanks ? std::optional(ranked) : std::nullopt;
                FileRepository::queryPartSize = onePass;
                // The reference asks for 5000, more than the 1200 records, so nothing is cut and
                // its front can be compared with each limited list.
                const QList<QUuid> whole = idsOf(query(FileCategory::all, parsed, sort, 5000, ranks));
                // The largest limit below is 700; a whole list no longer than that would make the
                // comparison pass without any cut. Unranked, 1107 records are available and 885 of
                // them match "tax".
                ASSERT_GT(whole.size(), 700);
                // With a part size of 300, a limit of 300 equals a full part and 700 is more than
                // one such part holds, so the front has to be put together from several.
                for (const qint64 limit : {1, 7, 255, 256, 300, 700}) {
                    for (const size_t part : {onePass, size_t(300)}) {
                        SCOPED_TRACE(caseName(sort).toStdString() + " limit " + std::to_string(limit) + " "
                                     + parsed.keywords.join(u' ').toStdString() + (withRanks ? " ranked" : "")
                                     + " part " + std::to_string(part));
                        FileRepository::queryPartSize = part;
                        // Compared position by position with the front of the uncut list, so a
                        // record dropped too early shows as well as one out of place.
                        EXPECT_EQ(idsOf(query(FileCategory::all, parsed, sort, limit, ranks)), whole.mid(0, limit));
                    }
                }
            }
        }
    }
}
