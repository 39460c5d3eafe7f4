/*
 * Bounds how much of a text is laid out: firstLine() finds where the first line ends and leaves
 * the length limit to clipped().
 */
#include "domain/ShownText.h"

namespace ShownText {

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

QString clipped(QStringView text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text.toString();
    qsizetype end = std::max<qsizetype>(maxLength, 0);
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.first(end).toString();
}

QString firstLine(QStringView text, qsizetype maxLength)
{
    const QStringView trimmed = text.trimmed();
    qsizetype end = 0;
    // Only as far as what is shown.
    while (end < trimmed.size() && end <= maxLength && !isLineBreak(trimmed.at(end)))
        ++end;
    // The scan can run one unit past maxLength, so clipped() still sees an over-long line and can
    // inspect both halves of a pair at the cut.
    return clipped(trimmed.first(end), maxLength);
}

} // namespace ShownText
