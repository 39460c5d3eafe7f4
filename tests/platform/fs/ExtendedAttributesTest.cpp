/*
 * Reads one extended attribute back through different paths and checks that the exact bytes come
 * back for the file that has it, and nullopt for the others.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/xattr.h>

#include "platform/fs/ExtendedAttributes.h"

TEST(ExtendedAttributes, ReadsTheEntryItselfWithoutFollowingLinks)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file.pdf"));
    const QString link = dir.filePath(QStringLiteral("link.pdf"));
    const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
    for (const QString &path : {file, empty}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(file, link));

    // The explicit size of 23 keeps the NUL and the b after it: 21 characters up to /a, then those
    // two. A value cut at the first NUL would not compare equal.
    const QByteArray value("https://example.com/a\0b", 23);
    if (::setxattr(QFile::encodeName(file).constData(), "user.xdg.origin.url", value.constData(), value.size(), 0)
        != 0) {
        if (errno == EOPNOTSUPP)
            GTEST_SKIP() << "this file system keeps no user attributes";
        FAIL() << "setxattr: " << errno;
    }
    ASSERT_EQ(::setxattr(QFile::encodeName(empty).constData(), "user.xdg.origin.url", "", 0, 0), 0);

    EXPECT_EQ(ExtendedAttributes::read(file, "user.xdg.origin.url"), value);
    EXPECT_EQ(ExtendedAttributes::read(file, "user.xdg.referrer.url"), std::nullopt);
    EXPECT_EQ(ExtendedAttributes::read(link, "user.xdg.origin.url"), std::nullopt); // the link has none itself
    // A value of zero bytes gives the same answer as a missing attribute.
    EXPECT_EQ(ExtendedAttributes::read(empty, "user.xdg.origin.url"), std::nullopt);
    EXPECT_EQ(ExtendedAttributes::read(dir.filePath(QStringLiteral("missing")), "user.xdg.origin.url"), std::nullopt);
    // Up to the NUL this names a file that has the attribute, so a path cut there would wrongly
    // give its value.
    EXPECT_EQ(ExtendedAttributes::read(file + QChar(u'\0') + QStringLiteral("x"), "user.xdg.origin.url"), std::nullopt);
    EXPECT_EQ(ExtendedAttributes::read(QString(), "user.xdg.origin.url"), std::nullopt);
}
