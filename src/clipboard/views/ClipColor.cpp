/*
 * Reads a colour out of hex text and picks the colour value out of a clip's detections, which
 * hexOf() returns unchecked.
 */
#include "clipboard/views/ClipColor.h"

namespace ClipColor {

std::optional<QColor> fromHex(const QString &hex)
{
    qsizetype start = 0;
    qsizetype end = hex.size();
    while (start < end && hex.at(start) == u'#')
        ++start;
    while (end > start && hex.at(end - 1) == u'#')
        --end;
    // Guarantees that the loop below stays within the text: it reads exactly six characters from
    // `start`.
    if (end - start < 6)
        return std::nullopt;
    uint value = 0;
    for (qsizetype i = start; i < start + 6; ++i) {
        const char16_t c = hex.at(i).unicode();
        uint digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = uint(c - u'0');
        else if (c >= u'a' && c <= u'f')
            digit = uint(c - u'a' + 10);
        else if (c >= u'A' && c <= u'F')
            digit = uint(c - u'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    // "#3366CC" becomes the value 0x3366CC, whose bytes from the top are 51, 102 and 204.
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

std::optional<QString> hexOf(const Clip &clip)
{
    for (const ClipDetection &detection : clip.detections) {
        if (detection.kind == ClipDetectionKind::color)
            return detection.value;
    }
    return std::nullopt;
}

} // namespace ClipColor
