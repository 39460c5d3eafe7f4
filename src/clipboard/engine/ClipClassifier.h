#pragma once

#include "clipboard/engine/ClipDetection.h"

#include <QList>
#include <QString>
#include <QStringList>

// Recognises what a copied text is: an e-mail address, a one-time code, a phone number, a
// colour or a piece of source code. Pure functions over constant tables.
namespace ClipClassifier {

inline constexpr int phoneDigitMin = 7;
inline constexpr int phoneDigitMax = 15;
inline constexpr int oneTimeCodeDigitMin = 4;
inline constexpr int oneTimeCodeDigitMax = 8;
inline constexpr int minimumCodeLines = 2;
inline constexpr int minimumCodeSignals = 2;
// The only characters a phone number may hold.
inline constexpr char16_t phoneCharacters[] = u"0123456789+()-. ";

// Line beginnings that mark a line as code.
const QStringList &codeKeywords();
// Line endings that mark a line as code.
const QStringList &codeLineEndings();

// What the text is, in the fixed order email, oneTimeCode, phone, color, code, each at most
// once. A blank text has none.
QList<ClipDetection> detections(const QString &text);

// Whether the trimmed text is a one-time code: four to eight ASCII digits, or three digits, a
// space or hyphen, and three digits.
bool isOneTimeCode(const QString &text);

// Whether the text has at least two non-blank lines and at least two code signals.
bool looksLikeCode(const QString &text);

} // namespace ClipClassifier
