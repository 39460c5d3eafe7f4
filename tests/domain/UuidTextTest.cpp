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
    EXPECT_EQ(UuidText::parse(UuidText::toString(fresh)), fresh);
}

TEST(UuidText, ReadsEitherCaseAndRejectsAnythingElse)
{
    const QUuid id("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
    EXPECT_EQ(UuidText::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), id);
    EXPECT_EQ(UuidText::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), id);
    EXPECT_EQ(UuidText::parse("e621E1F8-c36c-495A-93fc-0C247A3E6E5F"), id);
    EXPECT_EQ(UuidText::parse("00000000-0000-0000-0000-000000000000"), QUuid()) << "the nil UUID is a UUID";

    for (const char *bad : {"", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", " E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5F ", "E621E1F8C36C495A93FC0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC-0C247A3E6E5FA",
                            "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC+0C247A3E6E5F",
                            "E621E1F8-C36C4-95A-93FC-0C247A3E6E5F", "not a uuid"})
        EXPECT_EQ(UuidText::parse(QString::fromLatin1(bad)), std::nullopt) << bad;
    // Full-width digits are digits to Unicode, not to us.
    EXPECT_EQ(UuidText::parse(QString::fromUtf8("\uff10621E1F8-C36C-495A-93FC-0C247A3E6E5F")), std::nullopt);
}
