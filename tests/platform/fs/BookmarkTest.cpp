/*
 * A bookmark here is a cleaned absolute path as UTF-8 bytes: create() makes one, resolve() turns
 * it back into a path, and both give nullopt for what they can't use. The access calls keep a
 * count for each path, separate from the bookmarks themselves.
 */
#include <gtest/gtest.h>

#include "platform/fs/Bookmark.h"
#include "support/QtPrinters.h"

TEST(Bookmark, IsTheCleanAbsolutePath)
{
    EXPECT_EQ(Bookmark::create(QStringLiteral("/home/u/Downloads/../Docs//x/")), QByteArray("/home/u/Docs/x"));
    EXPECT_EQ(Bookmark::create(QStringLiteral("/home/u/Ünï")), QStringLiteral("/home/u/Ünï").toUtf8());
    EXPECT_EQ(Bookmark::create(QStringLiteral("relative/x")), std::nullopt);
    EXPECT_EQ(Bookmark::create(QString()), std::nullopt);

    struct Case
    {
        QByteArray bookmark;
        std::optional<QString> path;
    };
    // resolve() cleans its input too and accepts file URLs, decoding %20. Bytes that aren't valid
    // UTF-8 are refused, as is an embedded NUL, which needs the explicit length 4 to get into the
    // array.
    const Case cases[] = {
        {"/home/u/Docs", QStringLiteral("/home/u/Docs")},
        {"/home/u/./Docs/", QStringLiteral("/home/u/Docs")},
        {"file:///home/u/My%20Docs", QStringLiteral("/home/u/My Docs")},
        {QStringLiteral("/home/u/Ünï").toUtf8(), QStringLiteral("/home/u/Ünï")},
        {"", std::nullopt},
        {"Docs", std::nullopt},
        {"/home/u/\xff", std::nullopt},
        {"https://example.com/x", std::nullopt},
        {QByteArray("/a\0b", 4), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bookmark.toStdString());
        EXPECT_EQ(Bookmark::resolve(c.bookmark), c.path);
    }
}

TEST(Bookmark, CountsOpenAccessesAndNeverGoesBelowNone)
{
    // The count outlives each call, so the path is one that only this test uses, and the last stop
    // brings it back to zero.
    const QString path = QStringLiteral("/some/folder/counted");
    EXPECT_TRUE(Bookmark::startAccessing(path));
    EXPECT_TRUE(Bookmark::startAccessing(path));
    EXPECT_EQ(Bookmark::openAccessCount(path), 2);
    Bookmark::stopAccessing(path);
    Bookmark::stopAccessing(path);
    // One stop too many: a count of -1 here would make the next start give 0 instead of 1.
    Bookmark::stopAccessing(path);
    EXPECT_EQ(Bookmark::openAccessCount(path), 0);
    EXPECT_TRUE(Bookmark::startAccessing(path));
    EXPECT_EQ(Bookmark::openAccessCount(path), 1);
    Bookmark::stopAccessing(path);
}
