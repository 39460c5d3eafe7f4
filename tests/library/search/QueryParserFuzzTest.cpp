/*
 * Checks rules that must hold for every parsed text instead of exact results, over 3000 seeded
 * random texts and a list of hand-picked extreme ones. Both tests hand each text to expectSound,
 * which parses it, checks the query by itself and then makes its chips. expectChipsMatch rebuilds
 * a query from those chips and compares it with the parsed one, so a criterion lost, added or
 * altered on the way to the chips fails the test. Failure messages carry the text that caused
 * them.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "domain/FilterChip.h"
#include "library/search/QueryParser.h"
#include "support/PinnedLocale.h"

namespace {

// Words the parser knows, numbers at and beyond every limit, and text from other scripts.
const QStringList vocabulary = {
    QStringLiteral("pdf"),
    QStringLiteral("PDFs"),
    QStringLiteral("zip"),
    QStringLiteral("zips"),
    QStringLiteral("images"),
    QStringLiteral("songs"),
    QStringLiteral("apps"),
    QStringLiteral("over"),
    QStringLiteral("under"),
    QStringLiteral("larger"),
    QStringLiteral("below"),
    QStringLiteral("than"),
    QStringLiteral("kb"),
    QStringLiteral("MB"),
    QStringLiteral("gib"),
    QStringLiteral("b"),
    QStringLiteral("k"),
    QStringLiteral("5"),
    QStringLiteral("0"),
    QStringLiteral("-1"),
    QStringLiteral("+7"),
    QStringLiteral("1.5"),
    QStringLiteral("1,5mb"),
    QStringLiteral(".5"),
    QStringLiteral("5."),
    QStringLiteral("2gib"),
    QStringLiteral("9223372036854775807"),
    QStringLiteral("-9223372036854775808"),
    QStringLiteral("9223372036854775808"),
    QStringLiteral("-9223372036854775809"),
    QStringLiteral("99999999999"),
    QStringLiteral("8589934591gib"),
    QStringLiteral("100000000"),
    QStringLiteral("1e308"),
    QStringLiteral("today"),
    QStringLiteral("yesterday"),
    QStringLiteral("from"),
    QStringLiteral("in"),
    QStringLiteral("this"),
    QStringLiteral("last"),
    QStringLiteral("week"),
    QStringLiteral("older"),
    QStringLiteral("days"),
    QStringLiteral("day"),
    QStringLiteral("months"),
    QStringLiteral("month"),
    QStringLiteral("report"),
    QStringLiteral("\u0444\u043E\u0442\u043E"),
    QStringLiteral("\u5199\u771F"),
    QStringLiteral("\u0645\u0644\u0641"),
    QStringLiteral("\U0001F600"),
    QStringLiteral("\u0130stanbul"),
    QStringLiteral("Stra\u00DFe"),
    QStringLiteral("e\u0301"),
    QStringLiteral("\u200F"),
    QStringLiteral("\uFEFF"),
    QStringLiteral("\u212Ab"),
    QStringLiteral("\uFF15mb"),
    QStringLiteral("kw-"),
    QStringLiteral("%1"),
    QStringLiteral(";"),
    QStringLiteral("\u201C"),
};

// The last entry adds no characters, so neighbouring words can fuse: "5" followed by "MB" becomes
// the single word "5MB". The others are all white space to QChar::isSpace, which the keyword check
// in expectSound relies on.
const QStringList separators = {
    QStringLiteral(" "),      QStringLiteral("  "),     QStringLiteral("\t"),     QStringLiteral("\n"),
    QStringLiteral("\u00A0"), QStringLiteral("\u2028"), QStringLiteral("\u3000"), QString(),
};

// Draws 0 to 11 words, since bounded() excludes its upper limit, so an empty text is possible.
// Each word is followed by a separator, the last one too, which also gives texts with trailing
// space.
QString randomPhrase(QRandomGenerator &random)
{
    QString text;
    const int words = random.bounded(12);
    for (int w = 0; w < words; ++w) {
        text += vocabulary.at(random.bounded(vocabulary.size()));
        text += separators.at(random.bounded(separators.size()));
    }
    return text;
}

// Arbitrary UTF-16 code units: lone surrogates, NUL, controls, digits and separators.
QString randomCodeUnits(QRandomGenerator &random)
{
    // An array of code units, not a string, so that the NUL in the middle counts as an element and
    // std::size covers the whole pool.
    static const char16_t pool[] = {u'0',  u'9',  u'.',   u',',   u'-',   u'+',   u'm',   u'B',   u' ',
                                    u'\t', u'\0', 0x0085, 0xD800, 0xDC00, 0xFFFF, 0x0301, 0x2029, 0x0660};
    QString text;
    const int length = random.bounded(24);
    for (int k = 0; k < length; ++k) {
        // One unit in three comes from the full 16-bit range and the rest from the pool. Units are
        // appended singly, so a surrogate pair arises by chance and most surrogates stand alone.
        text += random.bounded(3) == 0 ? QChar(char16_t(random.bounded(0x10000)))
                                       : QChar(pool[random.bounded(int(std::size(pool)))]);
    }
    return text;
}

// Checks that the chips say exactly what the query holds, in chip order.
void expectChipsMatch(const ParsedQuery &query, const QList<FilterChip> &chips, const QString &text)
{
    // Starts as the empty query and gains a field for each chip seen.
    ParsedQuery fromChips;
    int lastOrder = -1;
    for (const FilterChip &chip : chips) {
        // The first two alternatives of the kind share place 0 and the later ones move down by
        // one: index 2 gives 1, index 5 gives 4. A query can thus have a chip of one of the first
        // two kinds, but not of both.
        const int order = chip.kind.index() <= 1 ? 0 : int(chip.kind.index()) - 1;
        EXPECT_GE(order, lastOrder) << text.toStdString();
        // Below place 4 the order must rise strictly, so a second chip for the same place fails.
        // Place 4 may repeat, because every keyword has its own chip. Starting lastOrder at -1
        // lets a first chip at place 0 pass.
        EXPECT_TRUE(order == 4 || order > lastOrder) << "one chip per criterion: " << text.toStdString();
        lastOrder = order;
        EXPECT_FALSE(chip.label.isEmpty()) << text.toStdString();
        if (std::holds_alternative<FilterChip::Zip>(chip.kind)) {
            fromChips.zipOnly = true;
            EXPECT_EQ(chip.id, QStringLiteral("zip"));
        } else if (const auto *kind = std::get_if<FilterChip::Category>(&chip.kind)) {
            fromChips.category = kind->category;
            EXPECT_EQ(chip.id, QStringLiteral("cat-") + caseName(kind->category));
        } else if (const auto *kind = std::get_if<FilterChip::MinSize>(&chip.kind)) {
            fromChips.minBytes = kind->bytes;
            EXPECT_EQ(chip.id, QStringLiteral("min-%1").arg(kind->bytes));
        } else if (const auto *kind = std::get_if<FilterChip::MaxSize>(&chip.kind)) {
            fromChips.maxBytes = kind->bytes;
            EXPECT_EQ(chip.id, QStringLiteral("max-%1").arg(kind->bytes));
        } else if (const auto *kind = std::get_if<FilterChip::ModifiedRange>(&chip.kind)) {
            fromChips.modifiedAfter = kind->after;
            fromChips.modifiedBefore = kind->before;
            // A range chip without bounds would leave the rebuilt query unchanged, so the
            // comparisons after the loop could not notice it.
            EXPECT_TRUE(kind->after || kind->before) << text.toStdString();
            EXPECT_EQ(chip.id, QStringLiteral("mod"));
        } else if (const auto *kind = std::get_if<FilterChip::Keyword>(&chip.kind)) {
            fromChips.keywords.append(kind->text);
            EXPECT_EQ(chip.id, QStringLiteral("kw-") + kind->text);
        }
    }
    // Fields are compared one by one because no chip carries the raw text or the warnings.
    // Keywords must agree in order and in number, repeated words included.
    EXPECT_EQ(fromChips.keywords, query.keywords) << text.toStdString();
    EXPECT_EQ(fromChips.zipOnly, query.zipOnly) << text.toStdString();
    // A query limited to zips also has a category, but its chips don't show it: "zip images" gives
    // the category images and a single zip chip, so the rebuilt category stays unset.
    if (!query.zipOnly) {
        EXPECT_EQ(fromChips.category, query.category) << text.toStdString();
    }
    EXPECT_EQ(fromChips.minBytes, query.minBytes) << text.toStdString();
    EXPECT_EQ(fromChips.maxBytes, query.maxBytes) << text.toStdString();
    EXPECT_EQ(fromChips.modifiedAfter, query.modifiedAfter) << text.toStdString();
    EXPECT_EQ(fromChips.modifiedBefore, query.modifiedBefore) << text.toStdString();
}

// Accepts an invalid now as well; the date bounds must then still be either valid or absent.
void expectSound(const QString &text, const QDateTime &now, const Calendar &calendar)
{
    const ParsedQuery query = QueryParser::parse(text, now, calendar);
    EXPECT_EQ(query.raw, text);
    // A second parse must equal the first in every field that equality covers, so state kept
    // between calls would show here.
    EXPECT_EQ(QueryParser::parse(text, now, calendar), query) << "parsing is a function of its input";
    for (const QString &keyword : query.keywords) {
        EXPECT_FALSE(keyword.isEmpty()) << text.toStdString();
        EXPECT_FALSE(std::any_of(keyword.begin(), keyword.end(), [](QChar c) { return c.isSpace(); }))
            << text.toStdString();
    }
    if (query.minBytes) {
        // "over" is strict and stored as the size plus one, so "over 0" gives the smallest
        // possible value, 1.
        EXPECT_GE(*query.minBytes, 1) << text.toStdString();
    }
    if (query.maxBytes) {
        // "under" stores the size minus one but stops at zero: "under 1" and "under 0" both give
        // 0.
        EXPECT_GE(*query.maxBytes, 0) << text.toStdString();
    }
    if (query.zipOnly) {
        // A zip word sets the flag together with a category. A later type word replaces the
        // category and leaves the flag, so the flag without a category is impossible.
        EXPECT_TRUE(query.category.has_value()) << text.toStdString();
    }
    // A bound that cannot be computed has to be left out; a stored but invalid date would pass as
    // a bound in later code.
    for (const std::optional<QDateTime> &bound : {query.modifiedAfter, query.modifiedBefore}) {
        if (bound) {
            EXPECT_TRUE(bound->isValid()) << text.toStdString();
        }
    }
    for (const QString &warning : query.warnings)
        EXPECT_TRUE(warning.startsWith(QStringLiteral("Couldn\u2019t read size \u201C"))) << text.toStdString();
    expectChipsMatch(query, FilterChip::chips(query, calendar.timeZone, QLocale()), text);
}

} // namespace

TEST(QueryParserFuzz, AnyTextGivesAQueryThatItsChipsAgreeWith)
{
    PinnedLocale locale;
    Calendar utc;
    Calendar newYork;
    newYork.timeZone = QTimeZone("America/New_York");
    newYork.firstWeekday = Qt::Monday;
    // At 07:30 UTC New York is half an hour past its jump from 02:00 to 03:00, within a local day
    // of 23 hours.
    const struct
    {
        QDateTime now;
        Calendar calendar;
    } settings[] = {
        {QDateTime(QDate(2025, 1, 15), QTime(14, 30), QTimeZone::utc()), utc},
        {QDateTime(QDate(2024, 3, 10), QTime(7, 30), QTimeZone::utc()), newYork}, // the day clocks go forward
        {QDateTime(QDate(199'999, 12, 31), QTime(23, 0), QTimeZone::utc()), utc}, // at the end of the range
        {QDateTime(), utc},                                                       // no valid "now"
    };

    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(20250115);
    for (int round = 0; round < 3000; ++round) {
        // Every third round uses raw code units and the settings repeat every four rounds. As 3
        // and 4 share no factor, each 12 rounds pair both kinds of text with all four settings.
        const QString text = round % 3 == 2 ? randomCodeUnits(random) : randomPhrase(random);
        const auto &setting = settings[round % std::size(settings)];
        expectSound(text, setting.now, setting.calendar);
        // Stops at the first failing text, which keeps the report to one input.
        if (HasFailure())
            break;
    }
}

TEST(QueryParserFuzz, AdversarialTexts)
{
    PinnedLocale locale;
    const QDateTime now(QDate(2025, 1, 15), QTime(14, 30), QTimeZone::utc());
    const QStringList texts = {
        QString(),
        QStringLiteral(" "),
        QString(QChar(u'\0')),
        QStringLiteral("last -9223372036854775808 days"),
        QStringLiteral("in last -9223372036854775808 days older than -9223372036854775808 months"),
        QStringLiteral("last 9223372036854775807 days older 9223372036854775807 months"),
        QStringLiteral("over 9223372036854775807 under 9223372036854775807 gib"),
        QStringLiteral("over ") + QString(5000, u'9') + QStringLiteral(" mb"),
        QStringLiteral("under ") + QString(5000, u'9') + QStringLiteral(".") + QString(5000, u'9'),
        QStringLiteral("over 1") + QString(400, u'0') + QStringLiteral("b"),
        QStringLiteral("over than than than 5"),
        QStringLiteral("last last last week week"),
        QStringLiteral("older than older than 1 month"),
        QString(QChar(0xD800)) + QStringLiteral(" over ") + QString(QChar(0xDC00)),
        QStringLiteral("pdf\u0000zip over\u00005mb"),
        QStringLiteral("\u05D3\u05D5\u05D7 over 5 mb \u0627\u0644\u062A\u0642\u0631\u064A\u0631 today"),
        QString(20000, u'a') + QStringLiteral(" over 1 mb"),
        QStringLiteral("over 1 ").repeated(2000),
    };
    for (const QString &text : texts)
        expectSound(text, now, Calendar());
}
