#include <gtest/gtest.h>

#include "platform/desktop/FileIcons.h"

// Every type gets an icon that can be drawn, known and unknown alike, and a type's icon is
// looked up once.
TEST(FileIconsTest, EveryTypeGetsACachedIcon)
{
    for (const char *type : {"application/pdf", "image/png", "inode/directory", "application/x-no-such-type", ""}) {
        SCOPED_TRACE(type);
        const QIcon icon = FileIcons::icon(QString::fromLatin1(type));
        ASSERT_FALSE(icon.isNull());
        EXPECT_FALSE(icon.pixmap(32).isNull());
        EXPECT_EQ(FileIcons::icon(QString::fromLatin1(type)).cacheKey(), icon.cacheKey());
    }
    // Known types come from the icon theme, offscreen too.
    EXPECT_EQ(FileIcons::icon(QStringLiteral("image/png")).name(), QStringLiteral("image-x-generic"));
    EXPECT_EQ(FileIcons::icon(QStringLiteral("inode/directory")).name(), QStringLiteral("inode-directory"));
}
