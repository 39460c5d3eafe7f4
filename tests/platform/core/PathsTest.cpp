/*
 * Checks where the application's folders are, how missing folders are made and how a file is
 * replaced as a whole. The Paths tests change the environment through TempHome and expect the very
 * next call to follow it, so a cached path would fail them. The AtomicFile tests write below
 * folders that don't exist yet, then look at the content, the modes and what is left after a
 * failure.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "platform/core/AtomicFile.h"
#include "platform/core/Paths.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

namespace {

// Gives only the permission bits, without the file type. A path that can't be read gives 0, which
// differs from every mode expected below.
mode_t modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace

TEST(Paths, FollowTheXdgFoldersOfTheMomentAtEveryCall)
{
    TempHome first;
    EXPECT_EQ(Paths::dataDir(), first.dataHome() + "/Kavvo");
    EXPECT_EQ(Paths::cacheDir(), first.cacheHome() + "/Kavvo");
    EXPECT_EQ(Paths::configDir(), first.configHome() + "/Kavvo");
    EXPECT_EQ(Paths::settingsFile(), first.configHome() + "/Kavvo/Kavvo.conf");
    EXPECT_EQ(Paths::runtimeDir(), first.runtimeDir() + "/kavvo");
    {
        // While this second home lives, the same calls must answer with its folders; once its
        // scope ends they must give the first home's again.
        TempHome second;
        EXPECT_EQ(Paths::dataDir(), second.dataHome() + "/Kavvo");
        EXPECT_EQ(Paths::cacheDir(), second.cacheHome() + "/Kavvo");
        EXPECT_EQ(Paths::settingsFile(), second.configHome() + "/Kavvo/Kavvo.conf");
        EXPECT_EQ(Paths::runtimeDir(), second.runtimeDir() + "/kavvo");
    }
    EXPECT_EQ(Paths::dataDir(), first.dataHome() + "/Kavvo");

    // Unset variables fall back to the XDG defaults under HOME.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Paths::dataDir(), first.path() + "/.local/share/Kavvo");
    EXPECT_EQ(Paths::cacheDir(), first.path() + "/.cache/Kavvo");
    EXPECT_EQ(Paths::settingsFile(), first.path() + "/.config/Kavvo/Kavvo.conf");
    EXPECT_TRUE(Paths::downloadsDir().startsWith(first.path()));
    EXPECT_FALSE(Paths::tempDir().isEmpty());
}

TEST(Paths, NothingIsCreatedUntilAskedFor)
{
    TempHome home;
    // The results are ignored on purpose: the point is that asking for a path leaves the disk as
    // it was.
    Paths::dataDir();
    Paths::runtimeDir();
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Kavvo"));
    EXPECT_FALSE(QFileInfo::exists(home.runtimeDir() + "/kavvo"));
}

TEST(Paths, EnsureDirCreatesMissingLevelsPrivately)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("open");
    ASSERT_TRUE(QDir().mkdir(existing));
    // The mode is set explicitly because the one mkdir gives depends on the umask, and the later
    // check needs a known 0755.
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0755), 0);

    const QString deep = existing + "/a/b/c";
    EXPECT_TRUE(Paths::ensureDir(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_EQ(modeOf(existing + "/a"), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);
    EXPECT_EQ(modeOf(existing), 0755u) << "a folder that was there keeps its mode";

    EXPECT_TRUE(Paths::ensureDir(deep)) << "an existing folder is fine";
    EXPECT_TRUE(Paths::ensureDir(deep + "/")) << "trailing slash";

    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file in the way is a failure, both as the folder itself and as a parent of it.
    EXPECT_FALSE(Paths::ensureDir(file.fileName()));
    EXPECT_FALSE(Paths::ensureDir(file.fileName() + "/below"));
    EXPECT_FALSE(Paths::ensureDir(QString()));
}

TEST(AtomicFile, WritesReplacesAndCreatesTheFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x/y/data.json");
    // Starts with text in it to show that a successful write clears the message.
    QString error = "stale";
    ASSERT_TRUE(AtomicFile::write(path, "first", &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(modeOf(dir.filePath("x")), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("x/y")), 0700u);

    // The length is given because the bytes contain a zero, where a plain C string would end: 6
    // letters, the zero and 5 letters make 12.
    ASSERT_TRUE(AtomicFile::write(path, QByteArray("second\0bytes", 12)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second\0bytes", 12));
    EXPECT_EQ(QDir(dir.filePath("x/y")).entryList(QDir::Files), QStringList{"data.json"}) << "no temporary left";

    // Empty content is a valid write and replaces the old bytes with a file of size 0.
    ASSERT_TRUE(AtomicFile::write(path, QByteArray()));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(AtomicFile, ReportsWhatFailedAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath("blocker");
    ASSERT_TRUE(AtomicFile::write(blocker, "keep"));

    QString error;
    EXPECT_FALSE(AtomicFile::write(blocker + "/inside.json", "x", &error)) << "parent is a file";
    EXPECT_FALSE(error.isEmpty());

    // The target is a folder: the rename can't replace it, and nothing changes.
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    // Cleared so that the message checked next can only come from this second failure.
    error.clear();
    EXPECT_FALSE(AtomicFile::write(folder, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    EXPECT_FALSE(AtomicFile::write(QString(), "x"));
    // Read after all the failed writes, so that it covers each of them.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
}
