#pragma once

#include <QByteArrayView>
#include <QString>
#include <QUuid>

#include <optional>

// The text form of identifiers in storage, JSON and file names: upper-case 8-4-4-4-12 hex
// digits without braces ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
namespace UuidText {

QString toString(const QUuid &uuid);

// Reads exactly 36 characters in the 8-4-4-4-12 form, hex digits in either case; the nil
// UUID is accepted. Anything else (braces, spaces, missing or extra digits) gives nullopt.
std::optional<QUuid> parse(const QString &text);
// The same for text in 8-bit form (ASCII, Latin-1 or UTF-8), as a database hands it out.
std::optional<QUuid> parse(QByteArrayView text);

// The value of one hex digit in either case, or -1 for any other character.
constexpr int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace UuidText
