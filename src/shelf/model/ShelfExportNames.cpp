/*
 * Turns custom names, snippet texts and dates into file names, and moves finished outputs to the
 * names users gave them. Custom names pass through safeName() before they reach a path, and
 * applyName() calls it itself. Snippet names and stamps do their own replacing of characters that
 * a file name should not hold. Free names come from ShelfCache, so callers look one up just before
 * they write to it.
 */
#include "shelf/model/ShelfExportNames.h"

#include "platform/core/PathRules.h"
#include "shelf/model/ShelfCache.h"
#include "shelf/model/ShelfExportError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// Control characters (NUL among them), which zip archives refuse, taken out of a name.
QString withoutControls(const QString &name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        if (c.category() != QChar::Other_Control)
            cleaned.append(c);
    }
    return cleaned;
}

} // namespace

// A custom name as it may become part of an output path: "/", backslashes and control
// characters dropped, so that a name read back from a damaged shelf file can't point outside
// the export folder, nor outside an archive's folder when a Windows extractor reads "\" as a
// separator.
std::optional<QString> ShelfExportNames::safeName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    // Removal comes before the test for "." and "..", so that a name which only becomes one of
    // them is caught too: "./." turns into ".." and gives none, while "a/b" gives "ab".
    QString cleaned = withoutControls(*name);
    cleaned.remove(QLatin1Char('/'));
    cleaned.remove(QLatin1Char('\\'));
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return std::nullopt;
    return cleaned;
}

QString ShelfExportNames::fileNameForSnippet(const QString &text)
{
    // Trimmed first, so that blank lines at the start of the text don't count as its first line.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size()) {
        const char16_t c = trimmed.at(end).unicode();
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
            break;
        ++end;
    }
    const QString line = trimmed.left(end);
    QStringList words;
    QString word;
    // Splits by hand at any white space, so runs of tabs and spaces count as one gap and make no
    // empty words. The last word has no space after it and is added after the loop.
    for (const QChar c : line) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    QString name = words.mid(0, 6).join(QLatin1Char(' '));
    for (const QChar c : QStringLiteral("/:\\?%*|\"<>"))
        name.remove(c);
    name = withoutControls(name);
    qsizetype first = 0;
    qsizetype last = name.size();
    const auto isEdge = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
    // Runs after the character removal, which can bare new edges: "?.notes" first becomes ".notes"
    // and then "notes". Both loops stop where they meet, so a name of only dots ends up empty and
    // becomes "Text".
    while (first < last && isEdge(name.at(first)))
        ++first;
    while (last > first && isEdge(name.at(last - 1)))
        --last;
    name = name.mid(first, last - first);
    return name.isEmpty() ? QStringLiteral("Text") : name.left(60);
}

QString ShelfExportNames::freeURL(const QString &name, const QString &folder)
{
    return ShelfCache::freeURL(name, folder);
}

// Renames on disk and returns the new path. The custom name "Cover.png" on the output "photo.jpg"
// gives "Cover.jpg", since the content has the output's format whatever the user typed.
QString ShelfExportNames::applyName(const std::optional<QString> &name, const QString &output)
{
    const std::optional<QString> cleaned = safeName(name);
    if (!cleaned)
        return output;
    QString base = *cleaned;
    const QString ownExt = PathRules::pathExtension(base);
    if (!ownExt.isEmpty())
        base.chop(ownExt.size() + 1);
    const QString outputExt = PathRules::pathExtension(output);
    if (!outputExt.isEmpty())
        base += QLatin1Char('.') + outputExt;
    const QFileInfo info(output);
    const QString target = freeURL(base, info.path());
    // QFile::rename does not overwrite, so this also fails when another file has taken the target
    // since the lookup.
    if (!QFile::rename(output, target))
        throw ShelfExportError(ShelfExportError::Kind::cannotWrite, base);
    return target;
}

QString ShelfExportNames::stamp(const QDateTime &at, const QTimeZone &zone, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    // ICU calls do nothing when handed a failed status, so without this reset a language tag that
    // can't be converted would also keep the generator from being made.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    QString text;
    if (U_SUCCESS(status) && generator) {
        // The skeleton names only the wanted fields; the generator puts them in the locale's
        // order, and "j" takes its usual 12 or 24 hour clock.
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMddjm"), status);
        icu::SimpleDateFormat format(pattern, icuLocale, status);
        std::unique_ptr<icu::TimeZone> icuZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id().toStdString())));
        // ICU answers an id it doesn't know with its "unknown" zone; the formatter then keeps its
        // default zone. setTimeZone copies, so icuZone stays the owner.
        if (icuZone && *icuZone != icu::TimeZone::getUnknown())
            format.setTimeZone(*icuZone);
        // One check covers the pattern and the formatter, as the status is handed through both.
        if (U_SUCCESS(status)) {
            icu::UnicodeString formatted;
            format.format(static_cast<UDate>(at.toMSecsSinceEpoch()), formatted);
            std::string utf8;
            formatted.toUTF8String(utf8);
            text = QString::fromStdString(utf8);
        }
    }
    // Reached when ICU failed at any step: a fixed pattern that needs no locale data.
    if (text.isEmpty())
        text = at.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH.mm"));
    // Locales put narrow or no-break spaces (U+202F before "AM") and direction marks into dates:
    // a file name gets plain spaces and no invisible characters, so that it can be typed.
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if (c.category() == QChar::Separator_Space)
            plain += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Format)
            plain += c;
    }
    text = plain;
    // A slash would split the path the stamp becomes part of; a time such as 9:05 becomes 9.05.
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    text.replace(QLatin1Char(':'), QLatin1Char('.'));
    return text;
}

QString ShelfExportNames::stamp()
{
    return stamp(QDateTime::currentDateTime(), QTimeZone::systemTimeZone(), QLocale());
}
