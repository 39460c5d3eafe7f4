/*
 * Checks the folding that lets a search ignore case and accents. The first test compares folded
 * text with its exact result, and the second searches with text that needs folding on either side.
 */
#include <gtest/gtest.h>

#include "domain/TextFolding.h"
#include "support/QtPrinters.h"

TEST(TextFolding, FoldsCaseAndAccents)
{
    // Folding can change the length: "Straße" has 6 letters and its folded form has 7, so
    // positions in the folded text don't match those in the original.
    const struct
    {
        const char *text;
        const char *folded;
    } cases[] = {
        {"Résumé", "resume"},     {"STRASSE", "strasse"},
        {"Straße", "strasse"},    {"ẞ", "ss"},
        {"Ångström", "angstrom"}, {"e\u0301", "e"}, // decomposed input
        {"İstanbul", "istanbul"},                   // the dot above is a mark
        {"ΣΊΣΥΦΟΣ", "σισυφοσ"},                     // final sigma folds to σ
        {"ﬁle", "file"},                            // the ligature folds to its letters
        {"한국어", "한국어"},                       // Hangul decomposes to jamo and composes again
        {"日本語", "日本語"},     {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextFolding::fold(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

TEST(TextFolding, ContainsFoldsBothSides)
{
    EXPECT_TRUE(TextFolding::contains("My Résumé 2024.pdf", "resume"));
    EXPECT_TRUE(TextFolding::contains("resume", QString::fromUtf8("RÉSUMÉ")));
    EXPECT_TRUE(TextFolding::contains(QString::fromUtf8("Straße"), "STRASSE"));
    EXPECT_TRUE(TextFolding::contains("STRASSE", QString::fromUtf8("straße")));
    // An empty search text is found in any text, even an empty one.
    EXPECT_TRUE(TextFolding::contains("anything", ""));
    EXPECT_TRUE(TextFolding::contains("", ""));
    EXPECT_FALSE(TextFolding::contains("", "a"));
    EXPECT_FALSE(TextFolding::contains("resume", "resumes"));
}
