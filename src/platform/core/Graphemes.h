#pragma once

#include <QString>

#include <optional>

// Lengths of a text as a person counts them: in user-perceived characters (grapheme clusters),
// not UTF-16 units or bytes.
namespace Graphemes {

// Where the first `limit` characters of the text end (a UTF-16 index), when it has more than
// that; nothing when it has no more. Looks no further into the text than the limit.
std::optional<qsizetype> endOfFirst(const QString &text, qsizetype limit);

// True when the text has more than `limit` characters.
bool longerThan(const QString &text, qsizetype limit);

} // namespace Graphemes
