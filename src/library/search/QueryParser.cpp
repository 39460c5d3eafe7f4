/*
 * Reads free search text into size, date and type criteria and leaves the remaining words as
 * keywords. The text is cut to a maximum length, lower-cased and split at white space, then passes
 * through three stages: type words are taken out, then size phrases, then date phrases. Each stage
 * gets only the words its predecessor left, so their order decides which reading wins. A phrase
 * that cannot be read stays among the words, and when a criterion is given twice the later one
 * replaces the earlier. Date phrases are measured from one moment passed in by the caller.
 */
#include "library/search/QueryParser.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <limits>

namespace QueryParser {
namespace {

// Words that name a category. "zip" and "zips" are handled apart: they also set zipOnly.
const QHash<QStringView, FileCategory> &typeAliases()
{
    // The keys are views of string literals, which live as long as the program, so the static
    // table can hold them without copies. They must be lower case, because words are lower-cased
    // before the lookup.
    static const QHash<QStringView, FileCategory> aliases = {
        {u"pdf", FileCategory::documents},      {u"pdfs", FileCategory::documents},
        {u"doc", FileCategory::documents},      {u"docs", FileCategory::documents},
        {u"document", FileCategory::documents}, {u"documents", FileCategory::documents},
        {u"image", FileCategory::images},       {u"images", FileCategory::images},
        {u"photo", FileCategory::images},       {u"photos", FileCategory::images},
        {u"picture", FileCategory::images},     {u"pictures", FileCategory::images},
        {u"screenshot", FileCategory::images},  {u"screenshots", FileCategory::images},
        {u"video", FileCategory::videos},       {u"videos", FileCategory::videos},
        {u"movie", FileCategory::videos},       {u"movies", FileCategory::videos},
        {u"audio", FileCategory::audio},        {u"music", FileCategory::audio},
        {u"songs", FileCategory::audio},        {u"archive", FileCategory::archives},
        {u"archives", FileCategory::archives},  {u"app", FileCategory::apps},
        {u"apps", FileCategory::apps},          {u"application", FileCategory::apps},
        {u"applications", FileCategory::apps},
    };
    return aliases;
}

constexpr std::array<QStringView, 4> lowerBoundWords = {u"over", u"larger", u"above", u"bigger"};
constexpr std::array<QStringView, 3> upperBoundWords = {u"under", u"smaller", u"below"};

struct SizeUnit
{
    QStringView word;
    qint64 multiplier;
};

constexpr std::array<SizeUnit, 10> sizeUnits = {{
    {u"kb", 1'000},
    {u"mb", 1'000'000},
    {u"gb", 1'000'000'000},
    {u"kib", 1'024},
    {u"mib", 1'048'576},
    {u"gib", 1'073'741'824},
    {u"k", 1'000},
    {u"m", 1'000'000},
    {u"g", 1'000'000'000},
    {u"b", 1},
}};

// 2^63: the first byte count that does not fit in qint64. Exact as a double.
constexpr double int64Limit = 9223372036854775808.0;

bool contains(const auto &table, QStringView word)
{
    return std::find(table.begin(), table.end(), word) != table.end();
}

// Bytes per unit, or nothing for an unknown unit. An empty unit means plain bytes, so "500" is
// 500. The unit must already be in lower case.
std::optional<qint64> unitMultiplier(QStringView unit)
{
    if (unit.isEmpty())
        return 1;
    for (const SizeUnit &entry : sizeUnits) {
        if (entry.word == unit)
            return entry.multiplier;
    }
    return std::nullopt;
}

// The empty word is ruled out first, since unitMultiplier would accept it as plain bytes.
bool isSizeUnit(const QString &word)
{
    return !word.isEmpty() && unitMultiplier(word.toLower()).has_value();
}

// Looks for any letter, not for a known unit; readSize asks only after parseSize has accepted the
// word, when a letter can only belong to a unit. Going through UCS-4 tests whole code points
// rather than surrogate halves.
bool hasExplicitUnit(const QString &word)
{
    for (const char32_t c : word.toUcs4()) {
        if (QChar::isLetter(c))
            return true;
    }
    return false;
}

QStringList tokenize(QStringView text)
{
    const QString lower = text.trimmed().toString().toLower();
    QStringList words;
    qsizetype start = -1;
    // The loop runs one step past the last character so that a word ending the text is closed too.
    // In "a bc" the first word closes at index 1 and the second at index 4, the size.
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool space = i == lower.size() || lower.at(i).isSpace();
        if (space && start >= 0) {
            words.append(lower.sliced(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

struct SizeReading
{
    qint64 bytes;
    qsizetype nextIndex;
};

// Reads a size at word j and tells where reading goes on. The word joined with a following unit is
// tried first: "5", "mb" becomes "5mb", 5000000 bytes, and both words are used up. If the joined
// form fails, a word with its own unit still counts alone: in "5mb k" only "5mb" is taken.
std::optional<SizeReading> readSize(const QStringList &words, qsizetype j)
{
    if (j >= words.size())
        return std::nullopt;
    const bool unitFollows = j + 1 < words.size() && isSizeUnit(words.at(j + 1));
    if (unitFollows) {
        if (const std::optional<qint64> bytes = parseSize(words.at(j) + words.at(j + 1)))
            return SizeReading{*bytes, j + 2};
    }
    const std::optional<qint64> bytes = parseSize(words.at(j));
    if (!bytes)
        return std::nullopt;
    if (hasExplicitUnit(words.at(j)))
        return SizeReading{*bytes, j + 1};
    // A bare number whose unit made it unreadable is not taken as bytes either.
    if (unitFollows)
        return std::nullopt;
    return SizeReading{*bytes, j + 1};
}

// Takes out phrases such as "over 5 mb" or "smaller than 2gb" and returns the other words in
// order. The wording is strict while the stored bounds are inclusive, hence the shift by one byte:
// "over 5 mb" gives minBytes 5000001 and "under 5 mb" gives maxBytes 4999999. "under 0" stays at 0
// so that the bound does not go negative.
QStringList consumeSizes(const QStringList &words, ParsedQuery &query)
{
    QStringList kept;
    qsizetype i = 0;
    while (i < words.size()) {
        const QString &word = words.at(i);
        const bool lower = contains(lowerBoundWords, word);
        const bool upper = !lower && contains(upperBoundWords, word);
        if (!lower && !upper) {
            kept.append(word);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        if (j < words.size() && words.at(j) == u"than")
            j = i + 2;
        if (const std::optional<SizeReading> size = readSize(words, j)) {
            // parseSize keeps counts below 2^63 as doubles, so at most 2^63 - 1024: +1 fits.
            if (lower)
                query.minBytes = size->bytes + 1;
            else
                query.maxBytes = size->bytes == 0 ? 0 : size->bytes - 1;
            i = size->nextIndex;
            continue;
        }
        // A bound word at the very end of the text has nothing to quote, so it brings no warning.
        if (j < words.size())
            query.warnings.append(QStringLiteral("Couldn\u2019t read size \u201C") + words.at(j)
                                  + QStringLiteral("\u201D."));
        // Only the bound word is passed over, so the words after it are looked at again. "over
        // last week" warns about "last" and keeps "over", yet leaves "last week" for the date
        // stage.
        kept.append(word);
        ++i;
    }
    return kept;
}

// A whole number of the qint64 range: an optional sign and ASCII digits, nothing else.
std::optional<qint64> readCount(const QString &word)
{
    const qsizetype digitsFrom = word.startsWith(u'+') || word.startsWith(u'-') ? 1 : 0;
    if (word.size() <= digitsFrom)
        return std::nullopt;
    for (qsizetype k = digitsFrom; k < word.size(); ++k) {
        const QChar c = word.at(k);
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // The digits may still exceed the 64-bit range; ok is then false and the word is no count.
    bool ok = false;
    const qint64 count = word.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return count;
}

// -count, or nothing when the most negative count has no negation.
std::optional<qint64> negated(qint64 count)
{
    if (count == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -count;
}

struct DateRange
{
    std::optional<QDateTime> after;
    std::optional<QDateTime> before;
};

struct DatePhrase
{
    DateRange range;
    qsizetype length;
};

// The dates the phrases are measured from, computed once per parse.
class DateAnchors
{
public:
    // Each anchor may end up empty when the calendar cannot compute it, and an empty one later
    // means no bound. Without a start of day, today, tomorrow and yesterday are all empty, and the
    // week falls back on what is left. If the start of last week is missing, it equals this week's
    // start, which makes last week an empty range.
    DateAnchors(const QDateTime &now, const Calendar &calendar) : m_calendar(calendar)
    {
        const QDateTime startOfDay = calendar.startOfDay(now);
        if (startOfDay.isValid())
            m_today = startOfDay;
        m_weekStart = calendar.startOfWeek(now);
        if (!m_weekStart)
            m_weekStart = m_today;
        m_tomorrow = addDays(m_today, 1);
        m_yesterday = addDays(m_today, -1);
        m_thisWeekEnd = m_tomorrow;
        if (!m_thisWeekEnd && now.isValid())
            m_thisWeekEnd = now;
        if (m_weekStart) {
            m_lastWeekStart = m_calendar.addWeeks(*m_weekStart, -1);
            if (!m_lastWeekStart)
                m_lastWeekStart = m_weekStart;
        }
    }

    DateRange today() const { return {m_today, m_tomorrow}; }
    DateRange yesterday() const { return {m_yesterday, m_today}; }
    // Ends with today, not with the calendar week: on a Wednesday, with weeks starting on Monday,
    // it covers Monday up to but excluding Thursday.
    DateRange thisWeek() const { return {m_weekStart, m_thisWeekEnd}; }
    DateRange lastWeek() const { return {m_lastWeekStart, m_weekStart}; }

    // Counts back from the start of today and still includes today: on the 15th, "last 7 days"
    // runs from the 8th up to but excluding the 16th.
    DateRange lastDays(qint64 count) const
    {
        const std::optional<qint64> back = negated(count);
        return {back ? addDays(m_today, *back) : std::nullopt, m_tomorrow};
    }

    std::optional<QDateTime> monthsAgo(qint64 count) const
    {
        const std::optional<qint64> back = negated(count);
        if (!back || !m_today)
            return std::nullopt;
        return m_calendar.addMonths(*m_today, *back);
    }

private:
    std::optional<QDateTime> addDays(const std::optional<QDateTime> &date, qint64 days) const
    {
        return date ? m_calendar.addDays(*date, days) : std::nullopt;
    }

    // Held by reference, so the calendar must outlive the anchors; consumeDates keeps them only
    // for the length of its call.
    const Calendar &m_calendar;
    std::optional<QDateTime> m_today;
    std::optional<QDateTime> m_tomorrow;
    std::optional<QDateTime> m_yesterday;
    std::optional<QDateTime> m_weekStart;
    std::optional<QDateTime> m_thisWeekEnd;
    std::optional<QDateTime> m_lastWeekStart;
};

// Past the end the view is null, which equals none of the phrase words, so callers can look ahead
// without checking the size. The view points into the list, which must stay unchanged while it is
// used.
QStringView wordAt(const QStringList &words, qsizetype index)
{
    return index < words.size() ? QStringView(words.at(index)) : QStringView();
}

// The phrases that may also follow "from" or "in": today, yesterday, this week, last week,
// last N days.
std::optional<DatePhrase> matchRangePhrase(const QStringList &words, qsizetype i, const DateAnchors &anchors)
{
    const QStringView first = wordAt(words, i);
    const QStringView second = wordAt(words, i + 1);
    if (first == u"today")
        return DatePhrase{anchors.today(), 1};
    if (first == u"yesterday")
        return DatePhrase{anchors.yesterday(), 1};
    if (first == u"this" && second == u"week")
        return DatePhrase{anchors.thisWeek(), 2};
    if (first == u"last" && second == u"week")
        return DatePhrase{anchors.lastWeek(), 2};
    // The size is checked here because words.at(i + 1) needs a valid index. Any third word
    // beginning with "day" will do, so "day" and "days" both match.
    if (first == u"last" && i + 2 < words.size() && wordAt(words, i + 2).startsWith(u"day")) {
        if (const std::optional<qint64> count = readCount(words.at(i + 1)))
            return DatePhrase{anchors.lastDays(*count), 3};
    }
    return std::nullopt;
}

// "older N month…" or "older than N month…": the upper bound only.
std::optional<std::pair<std::optional<QDateTime>, qsizetype>> matchOlderPhrase(const QStringList &words, qsizetype i,
                                                                               const DateAnchors &anchors)
{
    if (wordAt(words, i) != u"older")
        return std::nullopt;
    const qsizetype countAt = wordAt(words, i + 1) == u"than" ? i + 2 : i + 1;
    if (countAt + 1 >= words.size() || !wordAt(words, countAt + 1).startsWith(u"month"))
        return std::nullopt;
    const std::optional<qint64> count = readCount(words.at(countAt));
    if (!count)
        return std::nullopt;
    // The second value is the number of words used: 4 for "older than 6 months", 3 for "older 6
    // months". The date inside may be empty although the phrase matched; the words are then
    // consumed without setting a bound.
    return std::pair(anchors.monthsAgo(*count), countAt + 2 - i);
}

QStringList consumeDates(const QStringList &words, ParsedQuery &query, const QDateTime &now, const Calendar &calendar)
{
    const DateAnchors anchors(now, calendar);
    QStringList kept;
    qsizetype i = 0;
    while (i < words.size()) {
        const QStringView word = words.at(i);
        std::optional<DatePhrase> phrase;
        // A leading "from" or "in" is consumed only together with a range phrase after it, hence
        // the extra word in the length; otherwise it stays as a keyword.
        if (word == u"from" || word == u"in") {
            phrase = matchRangePhrase(words, i + 1, anchors);
            if (phrase)
                ++phrase->length;
        } else {
            phrase = matchRangePhrase(words, i, anchors);
        }
        if (phrase) {
            // A range phrase replaces both bounds, whereas an "older" phrase replaces only the
            // upper one and leaves an earlier lower bound in place.
            query.modifiedAfter = phrase->range.after;
            query.modifiedBefore = phrase->range.before;
            i += phrase->length;
            continue;
        }
        if (const auto older = matchOlderPhrase(words, i, anchors)) {
            query.modifiedBefore = older->first;
            i += older->second;
            continue;
        }
        kept.append(words.at(i));
        ++i;
    }
    return kept;
}

} // namespace

// Accepts digits with an optional fraction and unit, in any case, and drops commas first:
// "1,500kb" is 1500000. Fractions of a byte are cut off, so "1.5" is 1.
std::optional<qint64> parseSize(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"([0-9]+(?:\\.[0-9]+)?)(kib|mib|gib|kb|mb|gb|k|m|g|b)?"),
        QRegularExpression::CaseInsensitiveOption);
    QString size = text;
    size.remove(u',');
    const QRegularExpressionMatch match = pattern.match(size);
    if (!match.hasMatch())
        return std::nullopt;

    bool ok = false;
    const double value = match.capturedView(1).toDouble(&ok);
    if (!ok || !(value >= 0) || !(value < int64Limit))
        return std::nullopt;
    const std::optional<qint64> multiplier = unitMultiplier(match.captured(2).toLower());
    if (!multiplier)
        return std::nullopt;
    const double bytes = value * double(*multiplier);
    // Tested again after multiplying, because a number that fits may not fit in its unit, and
    // converting a double beyond the qint64 range is undefined.
    if (!(bytes < int64Limit))
        return std::nullopt;
    return qint64(bytes);
}

ParsedQuery parse(const QString &text, const QDateTime &now, const Calendar &calendar)
{
    ParsedQuery query;
    query.raw = text;
    QStringView read = QStringView(text).left(maxParsedLength);
    // The cut may fall inside a surrogate pair; the half left at the end is dropped.
    if (read.size() < text.size() && read.back().isHighSurrogate())
        read.chop(1);
    if (read.trimmed().isEmpty())
        return query;

    QStringList words;
    for (const QString &word : tokenize(read)) {
        // Type words are removed wherever they stand, even within another phrase: "over pdf 5 mb"
        // still reads as "over 5 mb". The last one decides the category, but zipOnly stays set
        // once "zip" was seen.
        if (word == u"zip" || word == u"zips") {
            query.category = FileCategory::archives;
            query.zipOnly = true;
        } else if (const auto alias = typeAliases().constFind(word); alias != typeAliases().cend()) {
            query.category = *alias;
        } else {
            words.append(word);
        }
    }
    words = consumeSizes(words, query);
    words = consumeDates(words, query, now, calendar);

    for (const QString &word : std::as_const(words)) {
        const QString keyword = word.trimmed();
        if (!keyword.isEmpty())
            query.keywords.append(keyword);
    }
    return query;
}

ParsedQuery parse(const QString &text)
{
    // The clock is read once, so all date phrases of a text share the same today.
    return parse(text, QDateTime::currentDateTimeUtc(), Calendar::current());
}

} // namespace QueryParser
