#pragma once

#include <QString>
#include <QStringView>

// What a view lays out of a text that can be of any length: its beginning only. Shaping,
// eliding and measuring cost as much as the text is long, so a view clips a text to what it can
// show before it does any of them, and a note of megabytes costs what a short one does.
namespace ShownText {

// More than one line of a card or a row, a tile's title or a tool tip can show.
inline constexpr qsizetype lineLength = 500;

// The first `maxLength` UTF-16 units of `text`, one fewer where the cut would split a
// surrogate pair; the whole text when it is no longer.
QString clipped(QStringView text, qsizetype maxLength = lineLength);

// The first line of the text once it is trimmed (of white space and line breaks), clipped.
QString firstLine(QStringView text, qsizetype maxLength = lineLength);

} // namespace ShownText
