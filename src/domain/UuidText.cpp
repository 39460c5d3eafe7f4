#include "domain/UuidText.h"

namespace {

// Reads the 8-4-4-4-12 form straight into the id's bytes, digit pair by digit pair.
template <typename Char>
std::optional<QUuid> parseCharacters(const Char *text, qsizetype size)
{
    if (size != 36)
        return std::nullopt;
    char bytes[16];
    int at = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != Char('-'))
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = UuidText::hexDigitValue(char16_t(text[i]));
        const int low = UuidText::hexDigitValue(char16_t(text[i + 1]));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[at++] = char(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

} // namespace

namespace UuidText {

QString toString(const QUuid &uuid)
{
    // Written digit by digit: ids are turned into text for every stored row and bound value.
    const QByteArray bytes = uuid.toRfc4122();
    QString text(36, Qt::Uninitialized);
    QChar *out = text.data();
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        const auto byte = static_cast<unsigned char>(bytes[i]);
        *out++ = digits[byte >> 4];
        *out++ = digits[byte & 0x0F];
    }
    return text;
}

std::optional<QUuid> parse(const QString &text)
{
    return parseCharacters(text.utf16(), text.size());
}

std::optional<QUuid> parse(QByteArrayView text)
{
    // Bytes of multi-byte UTF-8 sequences are never hex digits or dashes.
    return parseCharacters(reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

} // namespace UuidText
