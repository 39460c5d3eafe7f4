#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/core/Executors.h"
#include "platform/fs/DirectoryTreeWatch.h"
#include "support/QtPrinters.h"

namespace {

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// `breadth` folders in each of `depth` levels below `root`, `breadth`^depth at the bottom.
void makeTree(const QString &root, int breadth, int depth)
{
    if (depth == 0)
        return;
    for (int i = 0; i < breadth; ++i) {
        const QString folder = root + QStringLiteral("/f%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(folder));
        makeTree(folder, breadth, depth - 1);
    }
}

// The folder and every folder below it.
QStringList foldersOf(const QString &root)
{
    QStringList folders{root};
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    return folders;
}

// Collects what the watch reports.
struct Reports
{
    QSet<QString> paths;

    explicit Reports(DirectoryTreeWatch &watch)
    {
        QObject::connect(&watch, &DirectoryTreeWatch::changed, &watch, [this](const QStringList &changed) {
            for (const QString &path : changed)
                paths.insert(path);
        });
    }

    bool waitFor(const QStringList &expected)
    {
        return QTest::qWaitFor(
            [&] {
                return std::all_of(expected.begin(), expected.end(),
                                   [&](const QString &p) { return paths.contains(p); });
            },
            10'000);
    }
};

// Settled: no work left for the worker and every folder on disk watched.
bool waitUntilWatching(DirectoryTreeWatch &watch, qsizetype folders)
{
    return QTest::qWaitFor([&] { return !watch.isSettingUp() && watch.watchedFolderCount() == folders; }, 10'000);
}

// Writes a file in every folder and waits until each one is reported.
void expectEveryFolderReports(DirectoryTreeWatch &watch, Reports &reports, const QStringList &folders)
{
    QStringList written;
    for (const QString &folder : folders) {
        written.append(folder + QStringLiteral("/written.txt"));
        touch(written.constLast());
    }
    EXPECT_TRUE(reports.waitFor(written)) << watch.watchedFolderCount() << " folders watched";
}

} // namespace

TEST(DirectoryTreeWatch, WatchesEveryFolderIncludingThoseMadeWhileTheWatchesAreAdded)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root, 8, 3); // 585 folders with the root
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/.hidden/inner")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/f1/skipped/inner")));

    Executors executors;
    DirectoryTreeWatch watch([](const QString &name) { return name == QLatin1String("skipped"); }, executors.io());
    ASSERT_TRUE(watch.isValid());
    Reports reports(watch);
    watch.setRoots({root});
    // The root is watched at once.
    EXPECT_GE(watch.watchedFolderCount(), 1);

    // Made while the folders below the root are still being watched: at the top, deep inside,
    // and under folders that may or may not be watched yet.
    const QStringList made = {root + QStringLiteral("/new/a/b"), root + QStringLiteral("/f7/f7/f7/new"),
                              root + QStringLiteral("/f0/f3/later/x"), root + QStringLiteral("/f5/new/y/z")};
    for (const QString &path : made)
        ASSERT_TRUE(QDir().mkpath(path));

    QStringList folders = foldersOf(root);
    folders.removeIf([](const QString &path) {
        return path.contains(QLatin1String("/.hidden")) || path.contains(QLatin1String("/skipped"));
    });
    ASSERT_EQ(folders.size(), 585 + 9);
    ASSERT_TRUE(waitUntilWatching(watch, folders.size())) << watch.watchedFolderCount();
    expectEveryFolderReports(watch, reports, folders);

    // Hidden and skipped folders stay unwatched.
    touch(root + QStringLiteral("/.hidden/inner/no.txt"));
    touch(root + QStringLiteral("/f1/skipped/inner/no.txt"));
    touch(root + QStringLiteral("/marker.txt"));
    ASSERT_TRUE(reports.waitFor({root + QStringLiteral("/marker.txt")}));
    EXPECT_FALSE(reports.paths.contains(root + QStringLiteral("/.hidden/inner/no.txt")));
    EXPECT_FALSE(reports.paths.contains(root + QStringLiteral("/f1/skipped/inner/no.txt")));
}

TEST(DirectoryTreeWatch, ATreeMovedOutWhileBeingWatchedIsForgottenAndWatchedAgainWhenItComesBack)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = dir.path();
    makeTree(root, 6, 3); // 259 folders with the root

    Executors executors;
    DirectoryTreeWatch watch([](const QString &) { return false; }, executors.io());
    Reports reports(watch);
    watch.setRoots({root});
    // Moved out straight away, most likely while its folders are being watched.
    const QString away = outside.filePath(QStringLiteral("f2"));
    ASSERT_TRUE(QFile::rename(root + QStringLiteral("/f2"), away));
    ASSERT_TRUE(reports.waitFor({root + QStringLiteral("/f2")}));
    ASSERT_TRUE(waitUntilWatching(watch, foldersOf(root).size())) << watch.watchedFolderCount();

    touch(away + QStringLiteral("/f0/f0/gone.txt"));
    touch(root + QStringLiteral("/marker.txt"));
    ASSERT_TRUE(reports.waitFor({root + QStringLiteral("/marker.txt")}));
    EXPECT_FALSE(reports.paths.contains(root + QStringLiteral("/f2/f0/f0/gone.txt")));

    // Back in, under another name: every folder of it reports again.
    ASSERT_TRUE(QFile::rename(away, root + QStringLiteral("/back")));
    ASSERT_TRUE(waitUntilWatching(watch, foldersOf(root).size())) << watch.watchedFolderCount();
    expectEveryFolderReports(watch, reports, foldersOf(root + QStringLiteral("/back")));
}

TEST(DirectoryTreeWatch, NestedRootsWatchEachFolderOnceAndAWatchCanGoWhileSettingUp)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root, 5, 3); // 156 folders with the root
    Executors executors;
    {
        DirectoryTreeWatch watch([](const QString &) { return false; }, executors.io());
        Reports reports(watch);
        watch.setRoots({root + QStringLiteral("/f3/"), root});
        ASSERT_TRUE(waitUntilWatching(watch, 156)) << watch.watchedFolderCount();
        expectEveryFolderReports(watch, reports, foldersOf(root));
    }
    // Destroyed at once, with the worker at its first folders.
    for (int i = 0; i < 5; ++i) {
        DirectoryTreeWatch watch([](const QString &) { return false; }, executors.io());
        watch.setRoots({root});
    }
}

TEST(DirectoryTreeWatch, ARootThatGoesAwayIsReportedGoneAndAFolderBelowItIsNot)
{
    const struct
    {
        const char *name;
        bool move; // moved away, else deleted with everything below it
    } cases[] = {{"deleted", false}, {"moved away", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("root"));
        const QString other = dir.filePath(QStringLiteral("other"));
        makeTree(root, 2, 2);
        makeTree(other, 1, 1);
        touch(root + QStringLiteral("/f0/a.txt"));

        Executors executors;
        DirectoryTreeWatch watch([](const QString &) { return false; }, executors.io());
        QSignalSpy gone(&watch, &DirectoryTreeWatch::rootGone);
        watch.setRoots({root, other + QLatin1Char('/')});
        ASSERT_TRUE(waitUntilWatching(watch, foldersOf(root).size() + foldersOf(other).size()));

        // A folder below a root goes: the root is still there.
        ASSERT_TRUE(QDir(root + QStringLiteral("/f1")).removeRecursively());
        touch(root + QStringLiteral("/marker.txt"));
        Reports reports(watch);
        ASSERT_TRUE(reports.waitFor({root + QStringLiteral("/marker.txt")}));
        EXPECT_EQ(gone.size(), 0);

        if (c.move)
            ASSERT_TRUE(QFile::rename(root, dir.filePath(QStringLiteral("elsewhere"))));
        else
            ASSERT_TRUE(QDir(root).removeRecursively());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !gone.isEmpty(); }, 10'000));
        // The other root, given with a trailing slash, goes too: it is told by its own path.
        ASSERT_TRUE(QDir(other).removeRecursively());
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone.size() >= 2; }, 10'000));
        QTest::qWait(50);
        ASSERT_EQ(gone.size(), 2);
        EXPECT_EQ(gone[0][0].toString(), root);
        EXPECT_EQ(gone[1][0].toString(), other);
    }
}
