#include <gtest/gtest.h>

#include "platform/desktop/ShareSpool.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// A runtime folder of its own, with the spool below it, and a folder elsewhere that what is
// planted in the spool's levels points to.
class ShareSpoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtimeDir.isValid() && elsewhereDir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    }

    // Makes the folder `path` and the missing ones above it, each with mode 0700 as the spool's
    // own levels have.
    static void makePrivate(const QString &path)
    {
        if (QFileInfo::exists(path))
            return;
        makePrivate(QFileInfo(path).path());
        ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0) << path.toStdString();
    }

    // A file holding `bytes`, in private folders made on the way.
    static void plant(const QString &path, const QByteArray &bytes)
    {
        makePrivate(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static int modeOf(const QString &path)
    {
        struct stat status;
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    }

    QTemporaryDir runtimeDir;
    QTemporaryDir elsewhereDir;
    const QString runtime = runtimeDir.path();
    const QString elsewhere = elsewhereDir.path();
    ShareSpool spool{runtime + QStringLiteral("/kavvo/pasteboards/app.kavvo.share")};
    const ShareSpool::Item note{{QStringLiteral("text/plain"), "a note"}};
};

TEST_F(ShareSpoolTest, WhatIsWrittenIsTakenInOrderAndTheSpoolGoes)
{
    const ShareSpool::Item link{{QStringLiteral("text/plain"), "the page"},
                                {QStringLiteral("text/uri-list"), "https://example.com/\r\n"}};
    // Left over from a hand-over that was never taken.
    plant(spool.folder() + QStringLiteral("/7/text%2Fplain"), "stale");
    ASSERT_TRUE(spool.write({note, link}));
    for (const QString &level :
         {QStringLiteral("/kavvo"), QStringLiteral("/kavvo/pasteboards"),
          QStringLiteral("/kavvo/pasteboards/app.kavvo.share"), QStringLiteral("/kavvo/pasteboards/app.kavvo.share/0")})
        EXPECT_EQ(modeOf(runtime + level), 0700) << level.toStdString();
    EXPECT_FALSE(QFileInfo::exists(spool.folder() + QStringLiteral("/7")));

    EXPECT_EQ(spool.take(), (QList<ShareSpool::Item>{note, link}));
    EXPECT_FALSE(QFileInfo::exists(spool.folder()));
    EXPECT_TRUE(QFileInfo(runtime + QStringLiteral("/kavvo/pasteboards")).isDir());
    EXPECT_TRUE(spool.take().isEmpty());
}

// A link planted in place of a level leads to a folder elsewhere that looks like the spool:
// nothing there is read, written or removed.
TEST_F(ShareSpoolTest, ALinkInPlaceOfALevelIsNeverFollowed)
{
    const struct
    {
        QString level;
        QString target;
    } cases[] = {
        {QStringLiteral("kavvo"), QStringLiteral("kavvo")},
        {QStringLiteral("kavvo/pasteboards"), QStringLiteral("pasteboards")},
        {QStringLiteral("kavvo/pasteboards/app.kavvo.share"), QStringLiteral("app.kavvo.share")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level.toStdString());
        ASSERT_TRUE(QDir(runtime).removeRecursively() && QDir().mkpath(runtime));
        ASSERT_TRUE(QDir(elsewhere).removeRecursively() && QDir().mkpath(elsewhere));
        // The folder elsewhere holds what the spool would below that level.
        const QString target = elsewhere + QLatin1Char('/') + c.target;
        const QString planted =
            spool.folder().replace(runtime + QLatin1Char('/') + c.level, target) + QStringLiteral("/0/text%2Fplain");
        plant(planted, "not to be read");
        makePrivate(QFileInfo(runtime + QLatin1Char('/') + c.level).path());
        ASSERT_TRUE(QFile::link(target, runtime + QLatin1Char('/') + c.level));

        EXPECT_TRUE(spool.take().isEmpty());
        EXPECT_EQ(contents(planted), "not to be read");

        // Writing makes a folder of its own in the link's place.
        ASSERT_TRUE(spool.write({note}));
        EXPECT_EQ(contents(planted), "not to be read");
        EXPECT_EQ(QDir(QFileInfo(planted).path()).entryList(QDir::Files), QStringList{QStringLiteral("text%2Fplain")});
        EXPECT_FALSE(QFileInfo(runtime + QLatin1Char('/') + c.level).isSymLink());
        EXPECT_EQ(spool.take(), QList<ShareSpool::Item>{note});
        EXPECT_EQ(contents(planted), "not to be read");
    }
}

// A level that others may enter is neither read nor emptied; an item folder that they may enter
// is not read, and goes with the rest of the spool. The next write makes the user's own levels
// private again.
TEST_F(ShareSpoolTest, ALevelOthersMayEnterIsRefused)
{
    const struct
    {
        QString level;
        bool emptied;
    } cases[] = {
        {QStringLiteral("kavvo"), false},
        {QStringLiteral("kavvo/pasteboards"), false},
        {QStringLiteral("kavvo/pasteboards/app.kavvo.share"), false},
        {QStringLiteral("kavvo/pasteboards/app.kavvo.share/0"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level.toStdString());
        ASSERT_TRUE(spool.write({note}));
        ASSERT_EQ(::chmod(QFile::encodeName(runtime + QLatin1Char('/') + c.level).constData(), 0755), 0);
        EXPECT_TRUE(spool.take().isEmpty());
        EXPECT_EQ(QFileInfo::exists(spool.folder() + QStringLiteral("/0/text%2Fplain")), !c.emptied);

        ASSERT_TRUE(spool.write({note}));
        EXPECT_EQ(modeOf(runtime + QLatin1Char('/') + c.level), 0700);
        EXPECT_EQ(spool.take(), QList<ShareSpool::Item>{note});
    }
}

// `--share-text -` reads no further than it takes to know the text is over the limit.
TEST(ShareSpoolText, StandardInputIsReadOnlyAsFarAsTheLimit)
{
    constexpr qsizetype limit = 1000;
    // One user-perceived character of two code points and three bytes.
    const QByteArray accented = QStringLiteral("e\u0301").toUtf8();
    const struct
    {
        const char *name;
        QByteArray input;
        bool whole;
    } cases[] = {
        {"at the limit", QByteArray(limit, 'x'), true},
        {"accented, at the limit", accented.repeated(limit), true},
        {"far over the limit", QByteArray(20'000'000, 'x'), false},
        {"accented, far over the limit", accented.repeated(2'000'000), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer input;
        input.setData(c.input);
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        const QList<ShareSpool::Item> items = ShareSpool::itemsForText(QStringLiteral("-"), input, limit);
        ASSERT_EQ(items.size(), 1);
        ASSERT_EQ(items.front().size(), 1);
        EXPECT_EQ(items.front().front().first, QStringLiteral("text/plain"));
        const QByteArray &bytes = items.front().front().second;
        if (c.whole) {
            EXPECT_EQ(bytes, c.input);
        } else {
            // More than the limit, and no more than one piece past it.
            EXPECT_GT(QString::fromUtf8(bytes).size(), limit);
            EXPECT_LE(input.pos(), 128 * 1024);
            EXPECT_TRUE(c.input.startsWith(bytes));
        }
    }
    QBuffer unused;
    EXPECT_EQ(ShareSpool::itemsForText(QStringLiteral("typed"), unused, limit),
              (QList<ShareSpool::Item>{{{QStringLiteral("text/plain"), "typed"}}}));
}

} // namespace
