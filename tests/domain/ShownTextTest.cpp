/*
 * Checks how text is shortened for display: clipping to a length, and taking the first line. Each
 * test runs a table of cases, where SCOPED_TRACE names the failing row, and then checks the length
 * argument separately. Inputs of millions of characters stand beside the short ones.
 */
#include "domain/ShownText.h"

#include <gtest/gtest.h>

TEST(ShownText, ClipsToTheLengthWithoutSplittingACharacter)
{
    // One character beyond the Basic Multilingual Plane: two UTF-16 units.
    const QString face = QString::fromUtf8("\U0001F600");
    // Lengths count UTF-16 units. "abcd" plus the pair is 6 units, so a cut at 5 would fall
    // between its halves and only 4 units remain; "abc" plus the pair is exactly 5 and stays
    // whole.
    const struct
    {
        const char *name;
        QString text;
        qsizetype maxLength;
        QString shown;
    } cases[] = {
        {"shorter", QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {"exactly as long", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {"longer", QStringLiteral("abcdef"), 5, QStringLiteral("abcde")},
        {"a pair across the cut", QStringLiteral("abcd") + face, 5, QStringLiteral("abcd")},
        {"a pair before the cut", QStringLiteral("abc") + face + QStringLiteral("x"), 5, QStringLiteral("abc") + face},
        {"nothing shown", QStringLiteral("abc"), 0, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownText::clipped(c.text, c.maxLength), c.shown);
    }
    // With no length given, the limit is ShownText::lineLength.
    const QString megabytes(5'000'000, u'x');
    EXPECT_EQ(ShownText::clipped(megabytes), QString(ShownText::lineLength, u'x'));
}

TEST(ShownText, FirstLineOfTheTrimmedText)
{
    // Trimming touches only the ends of the whole text, so "indented line  " keeps the two spaces
    // before its line break.
    const struct
    {
        const char *name;
        QString text;
        QString shown;
    } cases[] = {
        {"trimmed first", QStringLiteral("\n\n   indented line  \nfurther"), QStringLiteral("indented line  ")},
        {"line separator", QStringLiteral("one\u2028two"), QStringLiteral("one")},
        {"carriage return", QStringLiteral("one\r\ntwo"), QStringLiteral("one")},
        {"blank", QStringLiteral(" \n\t "), QString()},
        {"a long first line", QString(3'000'000, u'y') + QStringLiteral("\nz"), QString(ShownText::lineLength, u'y')},
        {"after a long blank", QString(3'000'000, u' ') + QStringLiteral("word"), QStringLiteral("word")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownText::firstLine(c.text), c.shown);
    }
    EXPECT_EQ(ShownText::firstLine(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
}
