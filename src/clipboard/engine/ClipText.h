#pragma once

#include <QString>
#include <QStringList>

// The text rules the clip model, classifier and factory share: what a line break is, what
// white space is, and counting user-perceived characters (extended grapheme clusters).
namespace ClipText {

// Line feed, vertical tab, form feed, carriage return, U+0085, U+2028 and U+2029.
bool isLineBreak(QChar c);
// Space separators (Zs) and tab: white space that is not a line break.
bool isBlank(QChar c);

// The text without blanks (not line breaks) at either end.
QString trimBlanks(const QString &text);
// The text without white space and line breaks at either end.
QString trimmed(const QString &text);

// The pieces between line-break characters; "\r\n" gives an empty piece between the two.
QStringList lines(const QString &text);

// The first line that is not blank, without its blanks; empty when there is none.
QString firstLine(const QString &text);

// Number of user-perceived characters.
int characterCount(const QString &text);
// The first count user-perceived characters.
QString leftCharacters(const QString &text, int count);

} // namespace ClipText
