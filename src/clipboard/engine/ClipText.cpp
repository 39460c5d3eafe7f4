/*
 * Splits, trims and counts text for the rest of the clipboard code. Two notions of white space are
 * kept apart: trimBlanks strips spaces and tabs within a line, while trimmed also strips line
 * breaks. Lengths are in user-perceived characters, not UTF-16 code units.
 */
#include "clipboard/engine/ClipText.h"

#include <QTextBoundaryFinder>

namespace ClipText {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString trimmed(const QString &text)
{
    // QChar::isSpace covers the separators (Zs, Zl, Zp), tab, LF, VT, FF, CR and U+0085.
    return text.trimmed();
}

// CR LF counts as two breaks, so it leaves an empty piece between the lines. An empty text gives
// one empty piece, and a final break gives an empty last one.
QStringList lines(const QString &text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

// Blank lines are passed over; a text with nothing else gives an empty string.
QString firstLine(const QString &text)
{
    // Walks the pieces in place, so a huge text is not split up just to find its first line.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text.at(i))) {
            const QString piece = trimBlanks(QStringView(text).mid(start, i - start).toString());
            if (!piece.isEmpty())
                return piece;
            start = i + 1;
        }
    }
    return {};
}

// A letter followed by a combining accent is one character, though two code units.
int characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Cuts only between whole characters: for "e", a combining accent and "x", a count of 1 keeps the
// first two code units.
QString leftCharacters(const QString &text, int count)
{
    if (text.size() <= count)
        return text; // never more clusters than code units
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace ClipText
