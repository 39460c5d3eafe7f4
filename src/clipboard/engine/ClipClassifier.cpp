/*
 * Tests one text against several rules and reports what it is recognised as. detections trims the
 * text for the e-mail, one-time code, phone and colour tests, but hands the line-based source-code
 * test the original text, because indentation counts there. The order of the tests matters once: a
 * text taken as a one-time code is not tried as a phone number. The patterns and word tables are
 * function-local statics, built on first use and shared by later calls, so the functions keep no
 * other state.
 */
#include "clipboard/engine/ClipClassifier.h"

#include "clipboard/engine/ClipText.h"

#include <QRegularExpression>

#include <optional>

namespace {

// \d, \s and \w match any Unicode digit, space and word character, as ICU's do.
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

// The domain needs at least one dot, its labels may not begin or end with a hyphen, and the last
// label is two or more letters: a domain of "b.co" passes, "b" and "-b.co" do not.
const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^[A-Z0-9._%+\-]+@[A-Z0-9](?:[A-Z0-9\-]*[A-Z0-9])?(?:\.[A-Z0-9](?:[A-Z0-9\-]*[A-Z0-9])?)*\.[A-Z]{2,}$)"),
        kUnicode | QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Exactly one separator is required: "123-456" matches, while "123456" is left to the plain digit
// count in oneTimeCode.
const QRegularExpression &groupedCodePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{3}[ \-]\d{3}$)"), kUnicode);
    return pattern;
}

// Tests the shape alone, not the calendar, so "2024-99-99" counts as a date too.
const QRegularExpression &isoDatePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"), kUnicode);
    return pattern;
}

// The three channels are captured but the optional alpha is not: it must be well formed, yet has
// no effect on the resulting colour. A channel may be any number of up to three digits, so 999
// matches here and is turned down in rgbColor.
const QRegularExpression &rgbPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*(?:0|1|0?\.\d+|\d{1,3}%)\s*)?\)$)"),
        kUnicode | QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The name may be dotted, and the call must fill the line: "list.add(x);" matches, "x = add(1)"
// does not, since a space and "=" cannot be part of the name.
const QRegularExpression &callPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[A-Za-z_][\w.]*\(.*\);?$)"), kUnicode);
    return pattern;
}

// A match of the whole string. The patterns are anchored; $ must not accept a trailing line
// break, so the match has to end where the text ends.
bool matchesWhole(const QRegularExpression &pattern, const QString &text)
{
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() && match.capturedEnd() == text.size();
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<QString> oneTimeCode(const QString &trimmed)
{
    // An empty text also gives true here; the minimum length in the next test is what rejects it.
    const bool allDigits = std::all_of(trimmed.begin(), trimmed.end(), isAsciiDigit);
    const bool plain = allDigits && trimmed.size() >= ClipClassifier::oneTimeCodeDigitMin
        && trimmed.size() <= ClipClassifier::oneTimeCodeDigitMax;
    if (!plain && !matchesWhole(groupedCodePattern(), trimmed))
        return std::nullopt;
    // Drops the separator of a grouped code, so "123-456" gives "123456".
    QString digits;
    for (QChar c : trimmed) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

// Rules texts out one by one, then counts digits. "+1 (555) 010-9999" holds only allowed
// characters, has its single plus in front and no dot, and its 11 digits lie within 7 to 15, so it
// is a phone number.
bool isPhone(const QString &trimmed)
{
    const QStringView allowed(ClipClassifier::phoneCharacters);
    for (QChar c : trimmed) {
        if (!allowed.contains(c))
            return false;
    }
    // A date such as "2024-05-17" uses only allowed characters and has eight digits, so it would
    // pass the count below.
    if (matchesWhole(isoDatePattern(), trimmed))
        return false;
    const qsizetype plusCount = trimmed.count(QLatin1Char('+'));
    if (plusCount > 1 || (plusCount == 1 && !trimmed.startsWith(QLatin1Char('+'))))
        return false;
    // A single dot reads as a decimal point: "1234567.89" has nine digits and would otherwise
    // pass. Two or more dots are accepted as separators, as in "555.010.9999".
    if (trimmed.count(QLatin1Char('.')) == 1)
        return false;
    // front() below requires a non-empty string.
    if (trimmed.isEmpty())
        return false;
    const QChar first = trimmed.front();
    if (!isAsciiDigit(first) && first != QLatin1Char('+') && first != QLatin1Char('('))
        return false;
    const auto digits = std::count_if(trimmed.begin(), trimmed.end(), isAsciiDigit);
    return digits >= ClipClassifier::phoneDigitMin && digits <= ClipClassifier::phoneDigitMax;
}

// A hexadecimal digit, ASCII or full-width, as its upper-case ASCII form; nothing otherwise.
std::optional<QChar> hexDigit(QChar c)
{
    char16_t u = c.unicode();
    if (u >= 0xFF10 && u <= 0xFF5E) // full-width forms of the ASCII characters
        u = char16_t(u - 0xFEE0);
    if (u >= u'0' && u <= u'9')
        return QChar(u);
    if (u >= u'a' && u <= u'f')
        return QChar(char16_t(u - 0x20));
    if (u >= u'A' && u <= u'F')
        return QChar(u);
    return std::nullopt;
}

// Takes what follows the "#". The result is upper case because hexDigit returns upper-case digits,
// and a length other than 3, 6 or 8 gives nothing.
std::optional<QString> hexColor(QStringView rest)
{
    if (rest.isEmpty())
        return std::nullopt;
    QString digits;
    for (QChar c : rest) {
        const std::optional<QChar> digit = hexDigit(c);
        if (!digit)
            return std::nullopt;
        digits.append(*digit);
    }
    const QString hash = QStringLiteral("#");
    switch (digits.size()) {
    // The last two digits are taken as alpha and dropped: "11223380" becomes "#112233".
    case 8:
        return hash + digits.left(6);
    case 6:
        return hash + digits;
    // Short form, each digit doubled: "0af" becomes "#00AAFF".
    case 3: {
        QString doubled = hash;
        for (QChar c : digits)
            doubled.append(c).append(c);
        return doubled;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> rgbColor(const QString &trimmed)
{
    const QRegularExpressionMatch match = rgbPattern().match(trimmed);
    if (!match.hasMatch() || match.capturedEnd() != trimmed.size())
        return std::nullopt;
    QList<int> values;
    for (int group = 1; group <= 3; ++group) {
        // \d also matched other scripts' digits; only an ASCII number is read, others are skipped.
        const QString captured = match.captured(group);
        bool ok = !captured.isEmpty() && std::all_of(captured.begin(), captured.end(), isAsciiDigit);
        const int value = ok ? captured.toInt(&ok) : 0;
        if (ok)
            values.append(value);
    }
    // Fewer than three values means a channel was skipped above, and 256 to 999 fit the pattern
    // but not two hexadecimal digits.
    if (values.size() != 3 || std::any_of(values.begin(), values.end(), [](int v) { return v > 255; }))
        return std::nullopt;
    // Each channel is padded to two digits, so 5, 128 and 255 give "#0580FF".
    return QStringLiteral("#%1%2%3")
        .arg(values[0], 2, 16, QLatin1Char('0'))
        .arg(values[1], 2, 16, QLatin1Char('0'))
        .arg(values[2], 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool startsIndented(const QString &line)
{
    return line.startsWith(QLatin1Char('\t')) || line.startsWith(QLatin1String("  "));
}

// Expects non-blank lines. A first line that is itself indented rules the text out, so a block
// shifted to the right as a whole does not count as nested.
bool hasNestedIndentation(const QStringList &lines)
{
    if (lines.isEmpty() || startsIndented(lines.first()))
        return false;
    QStringList indented;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (startsIndented(lines.at(i)))
            indented.append(lines.at(i));
    }
    // At least half of the lines after the first must be indented: of five lines, two indented
    // ones are enough (4 against 4), one is not (2 against 4).
    if (indented.isEmpty() || indented.size() * 2 < lines.size() - 1)
        return false;
    // A single indented bullet is enough to treat the text as an outline, not code.
    for (const QString &line : indented) {
        const QString bare = ClipText::trimBlanks(line);
        if (bare.startsWith(QLatin1String("- ")) || bare.startsWith(QStringLiteral("\u2022 ")))
            return false;
    }
    return true;
}

// A line counts once however many marks it carries: "if (x) {" has both a keyword and an ending
// but is one signal. Blanks are trimmed first, so indentation cannot hide a keyword, nor trailing
// spaces an ending.
bool isSignalLine(const QString &line)
{
    const QString bare = ClipText::trimBlanks(line);
    for (const QString &ending : ClipClassifier::codeLineEndings()) {
        if (bare.endsWith(ending))
            return true;
    }
    for (const QString &keyword : ClipClassifier::codeKeywords()) {
        if (bare.startsWith(keyword))
            return true;
    }
    return bare.contains(QLatin1String("=>")) || matchesWhole(callPattern(), bare);
}

} // namespace

namespace ClipClassifier {

// The trailing spaces are part of the entries: "let " does not match a line beginning with
// "letter".
const QStringList &codeKeywords()
{
    static const QStringList keywords{
        QStringLiteral("func "),    QStringLiteral("def "),    QStringLiteral("class "),   QStringLiteral("import "),
        QStringLiteral("const "),   QStringLiteral("let "),    QStringLiteral("var "),     QStringLiteral("return "),
        QStringLiteral("if ("),     QStringLiteral("for ("),   QStringLiteral("#include"), QStringLiteral("public "),
        QStringLiteral("private "), QStringLiteral("struct "), QStringLiteral("enum "),
    };
    return keywords;
}

const QStringList &codeLineEndings()
{
    static const QStringList endings{
        QStringLiteral("{"),  QStringLiteral("}"),   QStringLiteral(";"),  QStringLiteral("};"),
        QStringLiteral("})"), QStringLiteral("]);"), QStringLiteral("):"),
    };
    return endings;
}

QList<ClipDetection> detections(const QString &text)
{
    const QString trimmed = ClipText::trimmed(text);
    if (trimmed.isEmpty())
        return {};

    QList<ClipDetection> found;
    if (matchesWhole(emailPattern(), trimmed))
        found.append(ClipDetection::email(trimmed));
    const std::optional<QString> code = oneTimeCode(trimmed);
    if (code)
        found.append(ClipDetection::oneTimeCode(*code));
    // Seven or eight plain digits fit both ranges, so without this check "12345678" would be
    // reported as a code and a phone number.
    if (!code && isPhone(trimmed))
        found.append(ClipDetection::phone(trimmed));
    const std::optional<QString> color =
        trimmed.startsWith(QLatin1Char('#')) ? hexColor(QStringView(trimmed).mid(1)) : rgbColor(trimmed);
    if (color)
        found.append(ClipDetection::color(*color));
    // Trimming would strip the indentation of the first line only, and a uniformly indented block
    // would then look nested.
    if (looksLikeCode(text))
        found.append(ClipDetection::code());
    return found;
}

bool isOneTimeCode(const QString &text)
{
    return oneTimeCode(ClipText::trimmed(text)).has_value();
}

// "def f(x):" followed by an indented "pass" is code: the first line is one signal and the nesting
// is the second. A single line is never code, whatever it contains.
bool looksLikeCode(const QString &text)
{
    QStringList kept;
    for (const QString &line : ClipText::lines(text)) {
        if (!ClipText::trimBlanks(line).isEmpty())
            kept.append(line);
    }
    if (kept.size() < minimumCodeLines)
        return false;
    // The trailing underscore keeps the name clear of Qt's "signals" macro.
    int signals_ = int(std::count_if(kept.begin(), kept.end(), isSignalLine));
    if (hasNestedIndentation(kept))
        ++signals_;
    return signals_ >= minimumCodeSignals;
}

} // namespace ClipClassifier
