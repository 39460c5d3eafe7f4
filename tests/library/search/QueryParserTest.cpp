/*
 * Pins the exact queries and chips that given texts produce, mostly through tables of text and
 * expected value. The texts are parsed at one fixed moment in one fixed calendar, so date bounds
 * can be written as constants. The tables compare whole ParsedQuery values, with raw filled in
 * from the text just before each comparison, while separate tests cover single sizes, the length
 * limit, chip labels and equality. The two PrintTo overloads make failures readable; they stand
 * outside the unnamed namespace so that GoogleTest finds them by argument-dependent lookup.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "domain/FilterChip.h"
#include "library/search/DateRangeFormat.h"
#include "library/search/QueryParser.h"
#include "support/PinnedLocale.h"

// The case tables name only the fields that differ from the empty query.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Midnight UTC is also where a day starts in the calendar below, so these values can be compared
// directly with parsed bounds.
QDateTime utcDate(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc());
}

// Wednesday 15 January 2025, 14:30 UTC, in a UTC calendar whose weeks start on Sunday:
// today starts on the 15th, this week on Sunday the 12th.
const QDateTime fixedNow(QDate(2025, 1, 15), QTime(14, 30), QTimeZone::utc());

// Sets both fields explicitly, so the expected dates don't depend on a new Calendar's defaults.
// With weeks starting on Monday, "this week" would begin on the 13th instead of the 12th.
Calendar utcCalendar()
{
    Calendar calendar;
    calendar.timeZone = QTimeZone::utc();
    calendar.firstWeekday = Qt::Sunday;
    return calendar;
}

// Goes through the fixed moment and calendar; a test that called the parser with the real time
// would have bounds that change daily.
ParsedQuery parse(const QString &text)
{
    return QueryParser::parse(text, fixedNow, utcCalendar());
}

// Gives the complete sentence with its closing quote, so a table row pins which word the parser
// complained about, not merely that it did.
QString warning(const QString &word)
{
    return QStringLiteral("Couldn\u2019t read size \u201C") + word + QStringLiteral("\u201D.");
}

} // namespace

// Prints every field, because equality also covers raw and the warnings and a mismatch may lie in
// those alone.
void PrintTo(const ParsedQuery &query, std::ostream *os)
{
    // A missing bound prints as "-", while an invalid date would print as nothing, so the two can
    // be told apart. Converting to UTC first makes bounds from different zones comparable by eye.
    auto date = [](const std::optional<QDateTime> &d) {
        return d ? d->toUTC().toString(Qt::ISODate).toStdString() : std::string("-");
    };
    *os << "{keywords=[" << query.keywords.join(u'|').toStdString()
        << "] category=" << (query.category ? caseName(*query.category).toStdString() : "-")
        << " zipOnly=" << query.zipOnly << " min=" << (query.minBytes ? std::to_string(*query.minBytes) : "-")
        << " max=" << (query.maxBytes ? std::to_string(*query.maxBytes) : "-") << " after=" << date(query.modifiedAfter)
        << " before=" << date(query.modifiedBefore) << " warnings=[" << query.warnings.join(u'|').toStdString()
        << "] raw=\"" << query.raw.toStdString() << "\"}";
}

// Shows the kind as its index in the variant, without its value. Byte counts and keywords are
// readable from the id, but every range has the id "mod", so its dates appear only in the label.
void PrintTo(const FilterChip &chip, std::ostream *os)
{
    *os << "{" << chip.id.toStdString() << ", kind " << chip.kind.index() << ", \"" << chip.label.toStdString()
        << "\"}";
}

// Reads one word as a whole: digits, an optional fraction and an optional unit in any case. Commas
// are dropped before reading, so "1,5mb" is 15 MB, not 1.5. Units with an "i" count in 1024s and
// the others in 1000s, and a fraction of a byte is cut off: 0.1 kib is 102.4, which gives 102.
TEST(QueryParser, ParseSize)
{
    // Results must stay below 2^63, judged on a double. 8589934592 gib is 2^33 times 2^30, exactly
    // 2^63, and is refused, while one gib less is accepted. 99999999999 gb is about 10^20 and far
    // too large. The adjacent literals of nines form a single number.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"5mb", 5'000'000},
        {"5MB", 5'000'000},
        {"5m", 5'000'000},
        {"1.5kb", 1'500},
        {"0.1kib", 102},
        {"2gib", 2'147'483'648},
        {"3MiB", 3'145'728},
        {"2g", 2'000'000'000},
        {"500b", 500},
        {"500", 500},
        {"1.9", 1},
        {"0", 0},
        {"1,000", 1'000},
        {"1,5mb", 15'000'000},
        {"9223372036854774784", 9'223'372'036'854'774'784}, // 2^63 - 1024, the largest double below 2^63
        {"8589934591gib", 9'223'372'035'781'033'984},       // 2^63 - 2^30
        {"8589934592gib", std::nullopt},                    // 2^63
        {"9223372036854775807", std::nullopt},              // reads as 2^63 as a double
        {"99999999999gb", std::nullopt},
        {"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999",
         std::nullopt},
        {".5mb", std::nullopt},
        {"5.mb", std::nullopt},
        {"-5mb", std::nullopt},
        {"+5mb", std::nullopt},
        {"5 mb", std::nullopt},
        {" 5mb", std::nullopt},
        {"5mb ", std::nullopt},
        {"5tb", std::nullopt},
        {"5kbs", std::nullopt},
        {"mb", std::nullopt},
        {"1e5", std::nullopt},
        {"0x10", std::nullopt},
        {"\u0665mb", std::nullopt}, // an Arabic-Indic digit five
        {"\uFF15mb", std::nullopt}, // a full-width digit five
        {",,,", std::nullopt},
        {"", std::nullopt},
    };
    // A size of zero and no size are different results: "0" must give a value that holds 0, and an
    // unreadable word must give an empty optional.
    for (const auto &[text, bytes] : cases)
        EXPECT_EQ(QueryParser::parseSize(QString::fromUtf8(text)), bytes) << text;
}

// Words are taken from left to right, and a phrase that cannot be completed gives back its first
// word as a keyword before reading goes on with the next. In "under over 5 mb", "over" is no size,
// so "under" becomes a keyword with a warning, and "over 5 mb" is then read normally. A comparator
// with no word left to read as its size, as in "over than", gives no warning. In "over 3 days",
// the 3 counts as bytes, so the minimum is 4 and "days" is a keyword.
TEST(QueryParser, Parse)
{
    // Ranges end at the start of the following day: "today" runs from the 15th to the 16th. "last
    // 7 days" starts seven days before today, on the 8th, and also includes today, so it spans
    // eight calendar days.
    const QDateTime today = utcDate(2025, 1, 15);
    const QDateTime tomorrow = utcDate(2025, 1, 16);
    const QDateTime yesterday = utcDate(2025, 1, 14);
    const QDateTime thisWeek = utcDate(2025, 1, 12);
    // The full week before the current one, from Sunday the 5th up to the 12th, where "this week"
    // begins.
    const QDateTime lastWeek = utcDate(2025, 1, 5);
    using Words = QStringList;
    struct Case
    {
        QString text;
        // Designated initializers must follow the order in which ParsedQuery declares its members,
        // or the row does not compile.
        ParsedQuery expected; // raw is the text
    };
    // Later phrases overwrite just the bounds they set. "older than" sets the upper one, so after
    // "last week" the lower bound survives, while in the opposite order "last week" replaces both.
    // A count that fits 64 bits but leads to no computable date still uses up its phrase and
    // clears its bound: "today older than 100000000 months" keeps the start of today and loses the
    // end. The count 9223372036854775808 doesn't fit, so its phrase stays as three keywords.
    const Case cases[] = {
        // Empty and blank text, keywords.
        {QString(), {}},
        {QStringLiteral(" \t\n\u00A0\u2003 "), {}},
        {QStringLiteral("  Tax  Return\n2024 "), {.keywords = Words{"tax", "return", "2024"}}},
        {QStringLiteral("report report"), {.keywords = Words{"report", "report"}}},
        {QStringLiteral("\u0424\u043E\u0442\u043E \u5199\u771F Caf\u00C9"),
         {.keywords = Words{"\u0444\u043E\u0442\u043E", "\u5199\u771F", "caf\u00E9"}}},
        // Type words: the last decides the category; a zip keeps zipOnly.
        {QStringLiteral("PDFs"), {.category = FileCategory::documents}},
        {QStringLiteral("pdf"), {.category = FileCategory::documents}},
        {QStringLiteral("songs music"), {.category = FileCategory::audio}},
        {QStringLiteral("zip images"), {.category = FileCategory::images, .zipOnly = true}},
        {QStringLiteral("images ZIPS"), {.category = FileCategory::archives, .zipOnly = true}},
        {QStringLiteral("photo of cat"), {.keywords = Words{"of", "cat"}, .category = FileCategory::images}},
        {QStringLiteral("zipper apps2"), {.keywords = Words{"zipper", "apps2"}}},
        // Sizes: strict bounds, "than", units as a separate word, the later bound of a side wins.
        {QStringLiteral("over 5 mb"), {.minBytes = 5'000'001}},
        {QStringLiteral("larger than 2 gib"), {.minBytes = 2'147'483'649}},
        {QStringLiteral("above 1.5kb"), {.minBytes = 1'501}},
        {QStringLiteral("under 5mb"), {.maxBytes = 4'999'999}},
        {QStringLiteral("under 0"), {.maxBytes = 0}},
        {QStringLiteral("smaller than 1"), {.maxBytes = 0}},
        {QStringLiteral("below 10 b"), {.maxBytes = 9}},
        {QStringLiteral("under 5mb over 1kb"), {.minBytes = 1'001, .maxBytes = 4'999'999}},
        {QStringLiteral("over 1 mb bigger 2 mb"), {.minBytes = 2'000'001}},
        {QStringLiteral("over zip 5 mb"), {.category = FileCategory::archives, .zipOnly = true, .minBytes = 5'000'001}},
        {QStringLiteral("over 3 days"), {.keywords = Words{"days"}, .minBytes = 4}},
        {QStringLiteral("over 5 mb mb"), {.keywords = Words{"mb"}, .minBytes = 5'000'001}},
        {QStringLiteral("over 9223372036854774784"), {.minBytes = 9'223'372'036'854'774'785}},
        // Unreadable sizes: the comparator and what follows stay keywords.
        {QStringLiteral("bigger foo"), {.keywords = Words{"bigger", "foo"}, .warnings = Words{warning("foo")}}},
        {QStringLiteral("over"), {.keywords = Words{"over"}}},
        {QStringLiteral("over than"), {.keywords = Words{"over", "than"}}},
        {QStringLiteral("over than foo"),
         {.keywords = Words{"over", "than", "foo"}, .warnings = Words{warning("foo")}}},
        {QStringLiteral("over 99999999999 gb"),
         {.keywords = Words{"over", "99999999999", "gb"}, .warnings = Words{warning("99999999999")}}},
        {QStringLiteral("under over 5 mb"),
         {.keywords = Words{"under"}, .minBytes = 5'000'001, .warnings = Words{warning("over")}}},
        {QStringLiteral("over -5mb"), {.keywords = Words{"over", "-5mb"}, .warnings = Words{warning("-5mb")}}},
        // Date phrases.
        {QStringLiteral("today"), {.modifiedAfter = today, .modifiedBefore = tomorrow}},
        {QStringLiteral("today yesterday"), {.modifiedAfter = yesterday, .modifiedBefore = today}},
        {QStringLiteral("from today"), {.modifiedAfter = today, .modifiedBefore = tomorrow}},
        {QStringLiteral("in yesterday"), {.modifiedAfter = yesterday, .modifiedBefore = today}},
        {QStringLiteral("this week"), {.modifiedAfter = thisWeek, .modifiedBefore = tomorrow}},
        {QStringLiteral("in this week"), {.modifiedAfter = thisWeek, .modifiedBefore = tomorrow}},
        {QStringLiteral("last week"), {.modifiedAfter = lastWeek, .modifiedBefore = thisWeek}},
        {QStringLiteral("from last week"), {.modifiedAfter = lastWeek, .modifiedBefore = thisWeek}},
        {QStringLiteral("last 7 days"), {.modifiedAfter = utcDate(2025, 1, 8), .modifiedBefore = tomorrow}},
        {QStringLiteral("in last +1 day"), {.modifiedAfter = yesterday, .modifiedBefore = tomorrow}},
        {QStringLiteral("last 3 dayz"), {.modifiedAfter = utcDate(2025, 1, 12), .modifiedBefore = tomorrow}},
        {QStringLiteral("last -2 days"), {.modifiedAfter = utcDate(2025, 1, 17), .modifiedBefore = tomorrow}},
        {QStringLiteral("last 0 days"), {.modifiedAfter = today, .modifiedBefore = tomorrow}},
        {QStringLiteral("older than 6 months"), {.modifiedBefore = utcDate(2024, 7, 15)}},
        {QStringLiteral("older 2 monthly"), {.modifiedBefore = utcDate(2024, 11, 15)}},
        {QStringLiteral("last week older than 1 month"),
         {.modifiedAfter = lastWeek, .modifiedBefore = utcDate(2024, 12, 15)}},
        {QStringLiteral("older than 1 month last week"), {.modifiedAfter = lastWeek, .modifiedBefore = thisWeek}},
        {QStringLiteral("from from today"),
         {.keywords = Words{"from"}, .modifiedAfter = today, .modifiedBefore = tomorrow}},
        {QStringLiteral("from last 3 months"), {.keywords = Words{"from", "last", "3", "months"}}},
        {QStringLiteral("last two days"), {.keywords = Words{"last", "two", "days"}}},
        {QStringLiteral("last 1.5 days"), {.keywords = Words{"last", "1.5", "days"}}},
        {QStringLiteral("older than 6"), {.keywords = Words{"older", "than", "6"}}},
        {QStringLiteral("this month"), {.keywords = Words{"this", "month"}}},
        {QStringLiteral("last \uFF13 days"), {.keywords = Words{"last", "\uFF13", "days"}}},
        // Counts beyond what can be computed: the phrase is read, the bound cannot be computed.
        {QStringLiteral("last -9223372036854775808 days"), {.modifiedBefore = tomorrow}},
        {QStringLiteral("last 9223372036854775807 days"), {.modifiedBefore = tomorrow}},
        {QStringLiteral("last -9223372036854775807 days"), {.modifiedBefore = tomorrow}},
        {QStringLiteral("today older than -9223372036854775808 months"), {.modifiedAfter = today}},
        {QStringLiteral("today older than 100000000 months"), {.modifiedAfter = today}},
        {QStringLiteral("last 9223372036854775808 days"), {.keywords = Words{"last", "9223372036854775808", "days"}}},
        // Everything at once, in any case and spacing.
        {QStringLiteral("  Invoices PDFS in LAST week   under 2 MB acme "),
         {.keywords = Words{"invoices", "acme"},
          .category = FileCategory::documents,
          .maxBytes = 1'999'999,
          .modifiedAfter = lastWeek,
          .modifiedBefore = thisWeek}},
    };
    for (const Case &c : cases) {
        // The table is const and its rows leave raw unset, so it is filled in on a copy; without
        // it every row with text would differ.
        ParsedQuery expected = c.expected;
        expected.raw = c.text;
        EXPECT_EQ(parse(c.text), expected) << c.text.toStdString();
    }
}

TEST(QueryParser, OnlyTheFirstThousandCharactersAreRead)
{
    // Stops the test if the limit changes, because the filler lengths below are worked out for
    // exactly 1000.
    ASSERT_EQ(QueryParser::maxParsedLength, 1000);
    // A run of one letter without spaces is a single keyword, so it takes up room before the limit
    // without adding criteria.
    auto filler = [](qsizetype length) { return QString(length, u'q'); };
    using Words = QStringList;
    // 994 letters and " songs" make exactly 1000, so the type word is whole; with 995 it is cut to
    // "song", which is a plain keyword. After 992 letters, " over 5 " reaches the limit and "mb"
    // is lost, so the 5 is read as bytes and the minimum is 6. Lengths count UTF-16 units: after
    // 999 letters just half of the emoji's surrogate pair would fit, and that half is dropped
    // instead of being left in the keyword.
    const struct
    {
        const char *name;
        QString text;
        ParsedQuery expected; // raw is the text
    } cases[] = {
        {"a type word ending on the last character",
         filler(994) + " songs",
         {.keywords = Words{filler(994)}, .category = FileCategory::audio}},
        {"a type word cut", filler(995) + " songs", {.keywords = Words{filler(995), "song"}}},
        {"a type word wholly past it", filler(999) + " songs", {.keywords = Words{filler(999)}}},
        {"a size read whole", filler(990) + " over 5 mb", {.keywords = Words{filler(990)}, .minBytes = 5'000'001}},
        {"a size whose unit is past it", filler(992) + " over 5 mb", {.keywords = Words{filler(992)}, .minBytes = 6}},
        {"a long word cut", "report " + filler(5000), {.keywords = Words{"report", filler(993)}}},
        {"a character pair cut", filler(999) + QString::fromUtf8("\xF0\x9F\x98\x80"), {.keywords = Words{filler(999)}}},
        {"a character pair kept",
         filler(998) + QString::fromUtf8("\xF0\x9F\x98\x80"),
         {.keywords = Words{filler(998) + QString::fromUtf8("\xF0\x9F\x98\x80")}}},
        {"blank start, words after it", QString(1000, u' ') + "invoice today", {}},
    };
    for (const auto &c : cases) {
        ParsedQuery expected = c.expected;
        // The query keeps the text in full, even though the criteria come from its start.
        expected.raw = c.text;
        EXPECT_EQ(parse(c.text), expected) << c.name;
    }
}

TEST(QueryParser, AMegabytePhraseGivesTheCriteriaOfItsStart)
{
    // Words that take every path of the parser, again and again.
    const QString unit = QStringLiteral("invoice over 5 mb pdfs last 3 days older than 2 months over x ");
    // The unit has 62 characters, so the division gives 16129 copies, 999,998 characters; the
    // added copy brings the text to 1,000,060.
    const QString pasted = unit.repeated(1'000'000 / unit.size() + 1);
    ASSERT_GT(pasted.size(), 1'000'000);
    const ParsedQuery query = parse(pasted);
    EXPECT_EQ(query.raw, pasted);
    ParsedQuery start = parse(pasted.left(QueryParser::maxParsedLength));
    // Parsing the cut text stores the cut text as raw, so it must be replaced before the whole
    // queries can be equal.
    start.raw = pasted;
    EXPECT_EQ(query, start);
    // 16 whole units take 992 characters, and the 8 left hold "invoice " once more, which makes
    // 17.
    EXPECT_EQ(query.keywords.count("invoice"), QueryParser::maxParsedLength / unit.size() + 1);
    // Keywords and warnings together must not outnumber the characters read, so a huge text cannot
    // produce a huge query. Here each whole unit leaves the keywords "invoice", "over" and "x" and
    // one warning, 65 entries in all.
    EXPECT_LE(query.keywords.size() + query.warnings.size(), QueryParser::maxParsedLength);
    EXPECT_LE(FilterChip::chips(query, QTimeZone::utc(), QLocale()).size(), QueryParser::maxParsedLength);
}

TEST(QueryParser, PdfsFromLastWeekOverFiveMegabytes)
{
    PinnedLocale locale;
    const QString text = QStringLiteral("pdfs from last week over 5 mb");
    const ParsedQuery query = parse(text);

    ParsedQuery expected;
    expected.category = FileCategory::documents;
    // "over" excludes the size itself, so the smallest match is one byte above 5,000,000.
    expected.minBytes = 5'000'001;
    expected.modifiedAfter = utcDate(2025, 1, 5);
    expected.modifiedBefore = utcDate(2025, 1, 12);
    expected.raw = text;
    EXPECT_EQ(query, expected);
    EXPECT_TRUE(query.keywords.isEmpty());
    EXPECT_TRUE(query.hasFilters());
    EXPECT_FALSE(query.isEmpty());

    // The category chip comes first although the date phrase was typed before the size, because
    // chips follow a fixed order. The id keeps the exact 5000001 bytes while the label shows the
    // rounded size. The range label prints both bounds as stored, so it ends with Jan 12, the
    // first day after that week.
    const QList<FilterChip> expectedChips = {
        {QStringLiteral("cat-documents"), FilterChip::Category{FileCategory::documents}, QStringLiteral("Documents")},
        {QStringLiteral("min-5000001"), FilterChip::MinSize{5'000'001}, QStringLiteral("Over 5 MB")},
        {QStringLiteral("mod"), FilterChip::ModifiedRange{utcDate(2025, 1, 5), utcDate(2025, 1, 12)},
         QStringLiteral("Modified Jan 5, 2025 \u2013 Jan 12, 2025")},
    };
    EXPECT_EQ(FilterChip::chips(query, QTimeZone::utc(), QLocale()), expectedChips);
}

TEST(FilterChip, ChipsInOrderWithTheirIdsAndLabels)
{
    PinnedLocale locale;
    const QTimeZone utc = QTimeZone::utc();
    using Chips = QList<FilterChip>;
    struct Case
    {
        QString text;
        Chips chips;
    };
    // Chips keep their order however the text is arranged: in the "draft" case the minimum
    // precedes the maximum, then come the range and the keywords. Labels round, ids don't: 2501
    // bytes shows as 3 KB, and 1499999999 as 1.5 GB. A maximum of 0 still has a chip, and a range
    // whose start could not be computed is labelled by its end alone.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("zip images"), {{QStringLiteral("zip"), FilterChip::Zip{}, QStringLiteral("ZIP")}}},
        {QStringLiteral("screenshots"),
         {{QStringLiteral("cat-images"), FilterChip::Category{FileCategory::images}, QStringLiteral("Images")}}},
        {QStringLiteral("apps under 0"),
         {{QStringLiteral("cat-apps"), FilterChip::Category{FileCategory::apps}, QStringLiteral("Apps")},
          {QStringLiteral("max-0"), FilterChip::MaxSize{0}, QStringLiteral("Under Zero KB")}}},
        {QStringLiteral("draft under 1.5 gb over 2500 today draft"),
         {{QStringLiteral("min-2501"), FilterChip::MinSize{2'501}, QStringLiteral("Over 3 KB")},
          {QStringLiteral("max-1499999999"), FilterChip::MaxSize{1'499'999'999}, QStringLiteral("Under 1.5 GB")},
          {QStringLiteral("mod"), FilterChip::ModifiedRange{utcDate(2025, 1, 15), utcDate(2025, 1, 16)},
           QStringLiteral("Modified Jan 15, 2025 \u2013 Jan 16, 2025")},
          {QStringLiteral("kw-draft"), FilterChip::Keyword{QStringLiteral("draft")}, QStringLiteral("Name: draft")},
          {QStringLiteral("kw-draft"), FilterChip::Keyword{QStringLiteral("draft")}, QStringLiteral("Name: draft")}}},
        {QStringLiteral("older than 1 month"),
         {{QStringLiteral("mod"), FilterChip::ModifiedRange{std::nullopt, utcDate(2024, 12, 15)},
           QStringLiteral("Modified before Dec 15, 2024")}}},
        {QStringLiteral("last 9223372036854775807 days"),
         {{QStringLiteral("mod"), FilterChip::ModifiedRange{std::nullopt, utcDate(2025, 1, 16)},
           QStringLiteral("Modified before Jan 16, 2025")}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FilterChip::chips(parse(c.text), utc, QLocale()), c.chips) << c.text.toStdString();

    // A range with only a lower bound, and none at all, cannot come from a phrase but can be stored.
    ParsedQuery afterOnly;
    afterOnly.modifiedAfter = utcDate(2025, 1, 5);
    // value(0) returns a default chip when the list is empty, so a missing chip fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(FilterChip::chips(afterOnly, utc, QLocale()).value(0).label,
              QStringLiteral("Modified after Jan 5, 2025"));
    // Calls the formatter directly, because a query without either bound is not expected to have a
    // range chip.
    EXPECT_EQ(DateRangeFormat::label(std::nullopt, std::nullopt, utc, QLocale()), QStringLiteral("Modified"));
    // Dates are shown in the zone given: midnight UTC is still the 4th in New York.
    const QTimeZone newYork("America/New_York");
    // On a system without time zone data the zone is invalid, and this check is skipped.
    if (newYork.isValid()) {
        // New York is five hours behind UTC in January, so midnight on the 5th is 19:00 on the 4th
        // there.
        EXPECT_EQ(FilterChip::chips(afterOnly, newYork, QLocale()).value(0).label,
                  QStringLiteral("Modified after Jan 4, 2025"));
    }

    // Chips are values: equal chips hash alike, and a keyword typed twice gives one chip id twice.
    const QList<FilterChip> twice = FilterChip::chips(parse(QStringLiteral("draft draft")), utc, QLocale());
    // The set merges the two chips only if both their hashes and their values are equal.
    EXPECT_EQ(QSet<FilterChip>(twice.begin(), twice.end()).size(), 1);
}

TEST(ParsedQuery, EmptinessFiltersAndEquality)
{
    // The text is blank, so there are no criteria. Its raw still holds the three spaces, which
    // shows that raw doesn't count when a query is judged empty.
    const ParsedQuery warningsOnly = parse(QStringLiteral("   "));
    EXPECT_TRUE(warningsOnly.isEmpty());
    EXPECT_FALSE(warningsOnly.hasFilters());

    const ParsedQuery keywordsOnly = parse(QStringLiteral("report"));
    EXPECT_FALSE(keywordsOnly.isEmpty());
    // Keywords make a query non-empty but are not filters; callers that treat the two as opposites
    // would misjudge a plain word search.
    EXPECT_FALSE(keywordsOnly.hasFilters());

    // One text for each criterion that counts as a filter. "under 1" gives a maximum of 0, so the
    // test must be whether a bound is present, not whether it is non-zero, and "older than 1
    // month" sets the upper date bound alone.
    for (const char *text : {"zip", "pdf", "over 1", "under 1", "today", "older than 1 month"}) {
        const ParsedQuery query = parse(QString::fromUtf8(text));
        EXPECT_TRUE(query.hasFilters()) << text;
        EXPECT_FALSE(query.isEmpty()) << text;
    }

    // Same criteria, different wording: different queries.
    EXPECT_NE(parse(QStringLiteral("pdfs")), parse(QStringLiteral("PDFs")));
    // Both texts give a minimum of 5,000,001 and differ by one space in raw, which equality
    // includes. Code that wants to know whether the criteria changed cannot rely on comparing
    // whole queries.
    EXPECT_NE(parse(QStringLiteral("over 5 mb")), parse(QStringLiteral("over  5 mb")));
}
