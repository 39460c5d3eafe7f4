/*
 * Sets real extended attributes on a temporary file and checks that listing names works for the
 * entry itself: the file shows what was set, the symbolic link to it does not show the file's
 * attribute, and a path with no entry gives nullopt.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/xattr.h>

#include "platform/fs/ExtendedAttributeNames.h"

TEST(ExtendedAttributeNames, ListsTheEntrysOwnNames)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file.pdf"));
    const QString link = dir.filePath(QStringLiteral("link.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(file, link));
    const QByteArray encoded = QFile::encodeName(file);
    if (::setxattr(encoded.constData(), "user.xdg.origin.url", "https://a.example", 17, 0) != 0) {
        if (errno == EOPNOTSUPP)
            GTEST_SKIP() << "this file system keeps no user attributes";
        FAIL() << "setxattr: " << errno;
    }
    // More names than the first buffer holds.
    for (int i = 0; i < 30; ++i) {
        // Each name takes 47 or 48 bytes with its closing NUL, so these 30 alone make a list of
        // 1430 bytes.
        const QByteArray name = "user.kavvo.test.a-rather-long-attribute-name-" + QByteArray::number(i);
        ASSERT_EQ(::setxattr(encoded.constData(), name.constData(), "1", 1, 0), 0);
    }

    const std::optional<QByteArrayList> names = ExtendedAttributeNames::list(file);
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->contains("user.xdg.origin.url"));
    EXPECT_TRUE(names->contains("user.kavvo.test.a-rather-long-attribute-name-29"));
    EXPECT_FALSE(names->contains("user.xdg.referrer.url"));

    const std::optional<QByteArrayList> linkNames = ExtendedAttributeNames::list(link); // the link's own
    ASSERT_TRUE(linkNames);
    EXPECT_FALSE(linkNames->contains("user.xdg.origin.url"));
    EXPECT_EQ(ExtendedAttributeNames::list(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}
