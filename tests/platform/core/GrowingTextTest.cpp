#include "platform/core/GrowingText.h"

#include <QString>
#include <gtest/gtest.h>
#include <utility>

// Growing far past the first block keeps every character written before, wherever the block
// ends up, and the characters added at each step.
TEST(GrowingTextTest, GrowingKeepsWhatWasWritten)
{
    GrowingText text;
    EXPECT_TRUE(text.view().isEmpty());
    EXPECT_NE(std::as_const(text).data(), nullptr);
    QString expected;
    for (int i = 0; text.size() < 3'000'000; ++i) {
        const QString name = QStringLiteral("name %1 é").arg(i);
        text.append(name);
        text.append(QChar(u'\0'));
        expected += name;
        expected += QChar(u'\0');
    }
    EXPECT_EQ(text.view(), QStringView(expected));
    EXPECT_GE(text.capacity(), text.size());

    // Room made by resize() is written in place, as the catalogue writes lower-cased names.
    const qsizetype at = text.size();
    text.resize(at + 3);
    text.data()[at] = u'a';
    text.data()[at + 1] = u'b';
    text.data()[at + 2] = u'\0';
    EXPECT_EQ(text.view().sliced(at), QStringView(u"ab\0", 3));
    text.resize(2);
    EXPECT_EQ(text.view(), QStringView(u"na"));
}

TEST(GrowingTextTest, MovingHandsTheBlockOver)
{
    GrowingText text;
    text.append(u"kept");
    GrowingText moved(std::move(text));
    EXPECT_EQ(moved.view(), QStringView(u"kept"));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(text.capacity(), 0);

    GrowingText other;
    other.append(u"replaced");
    other = std::move(moved);
    EXPECT_EQ(other.view(), QStringView(u"kept"));
    // What was moved from can be written again.
    moved.append(u"again");
    EXPECT_EQ(moved.view(), QStringView(u"again"));
}
