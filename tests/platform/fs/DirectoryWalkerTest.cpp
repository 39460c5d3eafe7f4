#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/fs/DirectoryWalker.h"
#include "support/QtPrinters.h"

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// "relative path:kind" for every entry, in walk order.
QStringList walk(const QString &root,
                 const std::function<void(DirectoryWalker &, const DirectoryWalker::Entry &)> &onEntry = {})
{
    QStringList seen;
    DirectoryWalker walker(root);
    EXPECT_TRUE(walker.open());
    DirectoryWalker::Entry entry;
    while (walker.next(entry)) {
        const char *kind = entry.kind == DirectoryWalker::Kind::directory ? "dir"
            : entry.kind == DirectoryWalker::Kind::regularFile            ? "file"
            : entry.kind == DirectoryWalker::Kind::symbolicLink           ? "link"
                                                                          : "other";
        seen.append(entry.path.mid(root.size() + 1) + QLatin1Char(':') + QLatin1String(kind));
        if (onEntry)
            onEntry(walker, entry);
    }
    return seen;
}

} // namespace

TEST(DirectoryWalker, WalksDepthFirstInByteOrderWithoutFollowingLinksOrShowingHiddenEntries)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char *name : {"b/z.txt", "b/a/inner.txt", "B.txt", "a.txt", "é.txt", "e.txt", ".hidden/x.txt", ".dot"})
        touch(root + QLatin1Char('/') + QString::fromUtf8(name));
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/loop")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe")).constData(), 0600), 0);

    EXPECT_EQ(walk(root),
              (QStringList{"B.txt:file", "a.txt:file", "b:dir", "b/a:dir", "b/a/inner.txt:file", "b/z.txt:file",
                           "e.txt:file", "loop:link", "pipe:other", "é.txt:file"}));
    // A root given with a trailing "/" walks the same paths.
    EXPECT_EQ(walk(root + QStringLiteral("/")).size(), 10);
}

TEST(DirectoryWalker, GivesEachNameExactlyAsItIsOnDisk)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // A leading byte order mark is an ordinary character of a name; without it the path
    // would name another file, here one that is also there.
    const QString bom = QStringLiteral("\uFEFF");
    touch(root + QStringLiteral("/") + bom + QStringLiteral("notes.txt"));
    touch(root + QStringLiteral("/notes.txt"));
    touch(root + QStringLiteral("/") + bom + QStringLiteral("folder/") + bom + QStringLiteral("inner.txt"));
    touch(root + QStringLiteral("/mid") + bom + QStringLiteral("dle.txt"));

    EXPECT_EQ(walk(root),
              (QStringList{QStringLiteral("mid") + bom + QStringLiteral("dle.txt:file"),
                           QStringLiteral("notes.txt:file"), bom + QStringLiteral("folder:dir"),
                           bom + QStringLiteral("folder/") + bom + QStringLiteral("inner.txt:file"),
                           bom + QStringLiteral("notes.txt:file")}));
}

TEST(DirectoryWalker, ReportsSizeTimesAndIdentity)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4321, 'x'));
    }
    const timespec times[2] = {{1600000000, 999999999}, {-1, 5}}; // one before the epoch too
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);

    DirectoryWalker walker(dir.path());
    ASSERT_TRUE(walker.open());
    DirectoryWalker::Entry entry;
    ASSERT_TRUE(walker.next(entry));
    EXPECT_EQ(entry.path, path);
    EXPECT_EQ(entry.name, QStringLiteral("f.bin"));
    EXPECT_EQ(entry.byteSize, 4321);
    EXPECT_EQ(entry.modifiedAt, QDateTime::fromMSecsSinceEpoch(-1000, Qt::UTC)); // -1 s + 5 ns, towards the past
    EXPECT_EQ(entry.resourceIdentifier, QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino)));
    EXPECT_FALSE(walker.next(entry));
}

TEST(DirectoryWalker, AnswersForTheFolderJustReturnedAndItsSiblings)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    touch(root + QStringLiteral("/proj/package.json"));
    touch(root + QStringLiteral("/proj/.git/HEAD"));
    touch(root + QStringLiteral("/proj/src/main.js"));
    touch(root + QStringLiteral("/Page.html"));
    touch(root + QStringLiteral("/skipped/inside.txt"));

    QStringList answers;
    const QStringList seen = walk(root, [&](DirectoryWalker &walker, const DirectoryWalker::Entry &entry) {
        if (entry.name == QLatin1String("proj")) {
            answers << QStringLiteral("proj has package.json: %1").arg(walker.hasChild(QStringLiteral("package.json")))
                    << QStringLiteral("proj has .git: %1").arg(walker.hasChild(QStringLiteral(".git")))
                    << QStringLiteral("proj has Makefile: %1").arg(walker.hasChild(QStringLiteral("Makefile")))
                    << QStringLiteral("proj beside Page.html: %1").arg(walker.hasSibling(QStringLiteral("Page.html")))
                    << QStringLiteral("proj beside Page.htm: %1").arg(walker.hasSibling(QStringLiteral("Page.htm")));
        }
        if (entry.name == QLatin1String("skipped"))
            walker.skipDescendants();
    });
    EXPECT_EQ(answers,
              (QStringList{"proj has package.json: 1", "proj has .git: 1", "proj has Makefile: 0",
                           "proj beside Page.html: 1", "proj beside Page.htm: 0"}));
    // Listing a folder early does not change the walk; a skipped folder is not entered.
    EXPECT_EQ(seen,
              (QStringList{"Page.html:file", "proj:dir", "proj/package.json:file", "proj/src:dir",
                           "proj/src/main.js:file", "skipped:dir"}));
}

TEST(DirectoryWalker, ARootThatCannotBeListedHasNoEntries)
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("file")));
    for (const QString &root :
         {dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("file")), QString()}) {
        DirectoryWalker walker(root);
        EXPECT_FALSE(walker.open());
        DirectoryWalker::Entry entry;
        EXPECT_FALSE(walker.next(entry));
    }
}
