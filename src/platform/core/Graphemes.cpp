/*
 * Counts grapheme clusters by stepping a boundary finder, and stops at the first one past the
 * limit.
 */
#include "platform/core/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

std::optional<qsizetype> endOfFirst(const QString &text, qsizetype limit)
{
    // Every character is at least one UTF-16 unit.
    if (text.size() <= limit)
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype end = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        // With limit 2 and "abc", the third boundary makes the count 3 while `end` is still 2,
        // just after "b".
        if (++count > limit)
            return end;
        end = next;
    }
    return std::nullopt;
}

bool longerThan(const QString &text, qsizetype limit)
{
    return endOfFirst(text, limit).has_value();
}

} // namespace Graphemes
