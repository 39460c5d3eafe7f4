/*
 * Checks the text form of UUIDs: written in upper case without braces, read in either case, with
 * everything else rejected. Reading takes a string or raw bytes, and most cases go through a
 * helper that demands the same answer from both. A rejected text gives nullopt, which differs from
 * the nil UUID, a valid value.
 */
#include <gtest/gtest.h>

#include <QUuid>

#include "domain/UuidText.h"
#include "support/QtPrinters.h"

TEST(UuidText, WritesUpperCaseWithoutBraces)
{
    const QUuid id("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
    EXPECT_EQ(UuidText::toString(id), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(UuidText::toString(QUuid()), "00000000-0000-0000-0000-000000000000");
    const QUuid fresh = QUuid::createUuid();
    // A random id must survive writing and reading, whatever its digits.
    EXPECT_EQ(UuidText::parse(UuidText::toString(fresh)), fresh);
}

TEST(UuidText, ReadsEitherCaseAndRejectsAnythingElse)
{
    const QUuid id("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
    // The text as a string and as the bytes a database hands out read alike.
    const auto both = [](const char *text) {
        const auto fromString = UuidText::parse(QString::fromUtf8(text));
        EXPECT_EQ(UuidText::parse(QByteArrayView(text)), fromString) << text;
        return fromString;
    };
    EXPECT_EQ(both("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), id);
    EXPECT_EQ(both("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), id);
    EXPECT_EQ(both("e621E1F8-c36c-495A-93fc-0C247A3E6E5F"), id);
    EXPECT_EQ(both("00000000-0000-0000-0000-000000000000"), QUuid()) << "the nil UUID is a UUID";
    EXPECT_EQ(both("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"), QUuid("{ffffffff-ffff-ffff-ffff-ffffffffffff}"));

    // Several of these differ from a valid text by one character just outside the digit ranges:
    // "/" and ":" surround 0 to 9, "@" and "`" come just before "A" and "a", and "g" follows "f".
    // "C36C4-95A" keeps the length of 36 but moves a dash.
    for (const char *bad :
         {"", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", " E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
          "E621E1F8-C36C-495A-93FC-0C247A3E6E5F ", "E621E1F8C36C495A93FC0C247A3E6E5F",
          "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC-0C247A3E6E5FA",
          "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC+0C247A3E6E5F",
          "E621E1F8-C36C4-95A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5g",
          "/621E1F8-C36C-495A-93FC-0C247A3E6E5F", ":621E1F8-C36C-495A-93FC-0C247A3E6E5F",
          "@621E1F8-C36C-495A-93FC-0C247A3E6E5F", "`621E1F8-C36C-495A-93FC-0C247A3E6E5F", "not a uuid"})
        EXPECT_EQ(both(bad), std::nullopt) << bad;
    // Full-width digits are digits to Unicode, not to us; nor is a Latin-1 byte whose low bits
    // would make one.
    EXPECT_EQ(both("\uff10621E1F8-C36C-495A-93FC-0C247A3E6E5F"), std::nullopt);
    // The low byte of U+0130 is 0x30, the code of "0", so cutting the unit to 8 bits would accept
    // it.
    EXPECT_EQ(UuidText::parse(QString::fromUtf16(u"\u0130621E1F8-C36C-495A-93FC-0C247A3E6E5F")), std::nullopt);
    // 0xB0 without its top bit is 0x30, again "0". The literal is split because a hex escape would
    // otherwise swallow the digits after it.
    EXPECT_EQ(UuidText::parse(QByteArrayView("\xb0"
                                             "621E1F8-C36C-495A-93FC-0C247A3E6E5F")),
              std::nullopt);
}
