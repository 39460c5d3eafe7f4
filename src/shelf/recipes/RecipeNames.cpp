/*
 * Builds the file names of recipe runs from patterns. A pattern first has its placeholders filled
 * in and is then sanitized, which may leave nothing. The two callers of that expansion each supply
 * their own fallback, so an empty result has to stay distinguishable from a usable name.
 */
#include "shelf/recipes/RecipeNames.h"

#include "platform/core/PathRules.h"

namespace RecipeNames {

namespace {

bool isSpaceOrBreak(QChar c)
{
    const char16_t u = c.unicode();
    return c.isSpace() || (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Moves both ends inward while isEdge holds. The first < last bounds stop the scans when all the
// text is edge, which gives an empty string.
template <typename Edge>
QString trimmed(const QString &text, Edge isEdge)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isEdge(text.at(first)))
        ++first;
    while (last > first && isEdge(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

} // namespace

QString sanitize(const QString &text)
{
    // The order matters: " ../a:b. " becomes " ..-a-b. ", then "..-a-b." and finally "-a-b". The
    // dots at the ends are reached only once the white space around them is gone.
    QString name = text;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    name = trimmed(name, isSpaceOrBreak);
    name = trimmed(name, [](QChar c) { return c == QLatin1Char('.'); });
    // Only white space left (" . . "): no name at all, so that callers take their fallback.
    return trimmed(name, isSpaceOrBreak).isEmpty() ? QString() : name;
}

QString withoutExtension(const QString &name)
{
    const QString ext = PathRules::pathExtension(name);
    // The extra 1 is the dot: "photo.png" has a 3-character extension and loses 4.
    return ext.isEmpty() ? name : name.chopped(ext.size() + 1);
}

QString baseName(const QString &path)
{
    return withoutExtension(PathRules::lastComponent(path));
}

QString extension(const QString &path)
{
    return PathRules::pathExtension(PathRules::lastComponent(path));
}

QString dayStamp(const QDateTime &date, const QTimeZone &zone)
{
    // The zone is applied before the day is taken: 23:30 UTC on 17 May is stamped as 18 May in
    // UTC+2.
    return date.toTimeZone(zone).date().toString(Qt::ISODate);
}

QString expand(const QString &pattern, const QString &name, int index, const QDateTime &date, const QTimeZone &zone)
{
    QString text = pattern;
    // Later replacements also see text inserted by earlier ones: a file named "a{n}" with index 2
    // comes out of "{name}" as "a2". Sanitizing last covers inserted names as well as the pattern.
    text.replace(QStringLiteral("{name}"), name);
    text.replace(QStringLiteral("{n}"), QString::number(index));
    text.replace(QStringLiteral("{date}"), dayStamp(date, zone));
    return sanitize(text);
}

QString renamedBase(const QString &pattern, const QString &original, int index, const QDateTime &date,
                    const QTimeZone &zone)
{
    const QString expanded = expand(pattern, original, index, date, zone);
    // A pattern such as " . " expands to nothing. The original is then returned as given, without
    // being sanitized.
    return expanded.isEmpty() ? original : expanded;
}

QString zipName(const QString &pattern, const QDateTime &date, const QTimeZone &zone)
{
    const QString expanded = expand(pattern, QStringLiteral("Shelf"), 1, date, zone);
    // The fallback pattern contains the word "Shelf", so it can't come out empty in its turn.
    return expanded.isEmpty() ? expand(QStringLiteral("Shelf {date}"), QStringLiteral("Shelf"), 1, date, zone)
                              : expanded;
}

QString fileCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 file") : QString::number(count) + QStringLiteral(" files");
}

} // namespace RecipeNames

