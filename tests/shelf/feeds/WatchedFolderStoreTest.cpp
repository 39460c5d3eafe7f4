/*
 * Checks how the list of watched folders is written as JSON, kept in the settings, read back and
 * resolved to real paths. A second store built on the same settings stands for the next start of
 * the program, and shows what was really saved. A successful `resolve` opens access to the folder,
 * so the tests pair it with `Bookmark::stopAccessing`. Stored data that cannot be read is copied
 * to a file of its own before the first save replaces it.
 */
#include <gtest/gtest.h>

#include "platform/core/Defaults.h"
#include "platform/core/Settings.h"
#include "platform/fs/Bookmark.h"
#include "platform/fs/BookmarkError.h"
#include "shelf/feeds/WatchedFolderStore.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class WatchedFolderStoreTest : public ::testing::Test
{
protected:
    // Missing parents are created too, and a folder that is already there is no error, so a test
    // can call this again to bring back one it deleted.
    QString folder(const QString &relative)
    {
        const QString path = home.path() + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return path;
    }

    // The settings file lies inside the temporary home, so the home has to be built first and
    // destroyed last.
    TempHome home;
    Defaults defaults{home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf")};
    Settings settings{defaults};
};

// The stored form is compared byte for byte: keys in alphabetical order, the id in upper case
// without braces, the bookmark in Base64. Here `/home/u/D` becomes `L2hvbWUvdS9E`.
TEST_F(WatchedFolderStoreTest, TheJsonForm)
{
    const WatchedFolder one{QUuid(QStringLiteral("{0a1b2c3d-0000-4000-8000-00000000000f}")), QByteArray("/home/u/D"),
                            QStringLiteral("D"), QStringLiteral("/home/u/D")};
    const QByteArray json = WatchedFolderStore::encode({one});
    EXPECT_EQ(json, QByteArray(R"([{"bookmark":"L2hvbWUvdS9E","displayName":"D","id":"0A1B2C3D-0000-4000-8000-00000000000F",)"
                               R"("path":"/home/u/D"}])"));
    EXPECT_EQ(WatchedFolderStore::decode(json), (QList<WatchedFolder>{one}));
    // An empty array is a valid list without folders, unlike the empty input below.
    EXPECT_EQ(WatchedFolderStore::decode("[]"), QList<WatchedFolder>{});

    // One bad entry makes the whole list unreadable. The entries here lack the path, have a
    // malformed id, a bookmark that isn't Base64 or a number as the name, or are no object at all.
    const char *bad[] = {
        "",
        "not json",
        "{}",
        R"([{"id":"0A1B2C3D-0000-4000-8000-00000000000F","bookmark":"","displayName":"D"}])",
        R"([{"id":"nope","bookmark":"","displayName":"D","path":"/D"}])",
        R"([{"id":"0A1B2C3D-0000-4000-8000-00000000000F","bookmark":"%%%","displayName":"D","path":"/D"}])",
        R"([{"id":"0A1B2C3D-0000-4000-8000-00000000000F","bookmark":"","displayName":7,"path":"/D"}])",
        R"([3])",
    };
    // The answer is nullopt and not an empty list, so a caller can tell damaged data from a list
    // with no folders.
    for (const char *json : bad)
        EXPECT_EQ(WatchedFolderStore::decode(json), std::nullopt) << json;
}

// The cleaned path decides whether a folder is already in the list, not its display name. The
// first three adds spell one path in different ways and leave one entry, while the other
// `Downloads` has its own path and gets a second.
TEST_F(WatchedFolderStoreTest, FoldersAreKeptOncePerCleanPathAndSaved)
{
    const QString downloads = folder(QStringLiteral("Downloads"));
    const QString otherDownloads = folder(QStringLiteral("elsewhere/Downloads"));
    {
        WatchedFolderStore store(settings);
        store.add(downloads);
        store.add(downloads + QLatin1Char('/'));
        store.add(home.path() + QStringLiteral("/elsewhere/../Downloads/."));
        store.add(otherDownloads);
        ASSERT_EQ(store.folders().size(), 2);
        EXPECT_EQ(store.folders().at(0).displayName, QStringLiteral("Downloads"));
        EXPECT_EQ(store.folders().at(1).displayName, QStringLiteral("Downloads"));
        EXPECT_EQ(store.folders().at(1).path, otherDownloads);
        EXPECT_EQ(store.resolve(store.folders().at(0)), downloads);
        // Releases the access that the successful resolve above opened.
        Bookmark::stopAccessing(downloads);
        // A refused path throws and must leave the list alone, which the count of two after
        // reloading confirms.
        EXPECT_THROW(store.add(QString()), BookmarkError);
        EXPECT_THROW(store.add(home.path() + QStringLiteral("/missing")), BookmarkError);
    }
    WatchedFolderStore reloaded(settings);
    ASSERT_EQ(reloaded.folders().size(), 2);
    const QUuid first = reloaded.folders().front().id;
    // An id that isn't in the list is ignored, and both folders stay.
    reloaded.remove(QUuid::createUuid());
    EXPECT_EQ(reloaded.folders().size(), 2);
    reloaded.remove(first);
    // A fresh store sees one folder, so the removal was saved and not just made in memory.
    EXPECT_EQ(WatchedFolderStore(settings).folders().size(), 1);
}

TEST_F(WatchedFolderStoreTest, AnUnreadableListIsCopiedAsideOnceBeforeItIsReplaced)
{
    // Cut off in the middle of a value, so it cannot be parsed as JSON.
    defaults.setData(QStringLiteral("shelfWatchedFolders"), "[{\"broken\":");
    const QString aside = home.configHome() + QStringLiteral("/Kavvo/shelfWatchedFolders.corrupt");
    // A link planted where the copy goes points to someone's file, which must keep its bytes.
    const QString elsewhere = folder(QStringLiteral("elsewhere")) + QStringLiteral("/file");
    QFile someone(elsewhere);
    ASSERT_TRUE(someone.open(QIODevice::WriteOnly));
    someone.write("someone else's");
    someone.close();
    // The link needs its folder to exist, and nothing has been saved yet that would have created
    // it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(aside).absolutePath()));
    ASSERT_TRUE(QFile::link(elsewhere, aside));
    // Loading the damaged list gives an empty store but must not touch the disk.
    WatchedFolderStore store(settings);
    EXPECT_TRUE(store.folders().isEmpty());
    EXPECT_TRUE(QFileInfo(aside).isSymLink()) << "nothing written before the first save";

    // The first save. It has to put the damaged bytes aside before it overwrites them, and replace
    // the link instead of writing through it.
    store.add(folder(QStringLiteral("one")));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[{\"broken\":"));
    kept.close();
    EXPECT_FALSE(QFileInfo(aside).isSymLink());
    ASSERT_TRUE(someone.open(QIODevice::ReadOnly));
    EXPECT_EQ(someone.readAll(), QByteArray("someone else's"));
    EXPECT_EQ(WatchedFolderStore(settings).folders().size(), 1);

    // Only once: later saves leave the copy as it was.
    ASSERT_TRUE(QFile::remove(aside));
    store.add(folder(QStringLiteral("two")));
    EXPECT_FALSE(QFile::exists(aside));
}

TEST_F(WatchedFolderStoreTest, AFolderThatNoLongerResolvesStays)
{
    WatchedFolderStore store(settings);
    // The entry is put in directly, with a relative path that names no folder, to show that a
    // failed resolve does not drop it from the list.
    store.setFolders({WatchedFolder{QUuid::createUuid(), QByteArray("relative/path"), QStringLiteral("Gone"),
                                    QStringLiteral("relative/path")}});
    EXPECT_EQ(store.resolve(store.folders().front()), std::nullopt);
    EXPECT_EQ(store.folders().size(), 1);

    // A folder deleted since it was added resolves again once it is back.
    const QString scans = folder(QStringLiteral("Scans"));
    store.add(scans);
    ASSERT_TRUE(QDir(scans).removeRecursively());
    EXPECT_EQ(store.resolve(store.folders().back()), std::nullopt);
    // A resolve that fails must not leave access open, since its caller has no path to release.
    EXPECT_EQ(Bookmark::openAccessCount(scans), 0);
    folder(QStringLiteral("Scans"));
    EXPECT_EQ(store.resolve(store.folders().back()), scans);
    Bookmark::stopAccessing(scans);
}

} // namespace
