/*
 * Real trees are built in temporary folders and DirectoryWalker is run over them, to pin down the
 * order, names and metadata it gives and the entries it leaves out. A walk is open(), then next()
 * until it returns false; questions about children or siblings, and skipDescendants(), refer to
 * the entry next() has just given. Most tests go through walk(), which turns the entries into
 * short strings and lets a callback ask those questions at the right moment. With a deferred
 * status, entries are collected first and completed by readStatus() after the walker is gone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs/DirectoryWalker.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

namespace {

// Missing parent folders are made on the way, and an existing file is emptied. A failed ASSERT
// here returns from this helper only; the calling test goes on.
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
        // Cuts off the root and one slash: with root "/tmp/r", "/tmp/r/b/a" becomes "b/a". A root
        // that already ends in a slash would lose one character more, so for such a root only the
        // number of entries can be compared.
        seen.append(entry.path.mid(root.size() + 1) + QLatin1Char(':') + QLatin1String(kind));
        // Runs before the next call to next(), while the walker still stands at this entry.
        if (onEntry)
            onEntry(walker, entry);
    }
    return seen;
}

// Removes a tree that may be too deep to name by path, going down through descriptors.
void removeTree(int parentFd, const char *name)
{
    // O_NOFOLLOW keeps the removal inside the tree: a link is not opened as a folder. If the open
    // fails, only the final unlinkat is tried.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // On success the stream owns fd and closedir() closes it; only when fdopendir() fails is
        // fd still this function's to close.
        if (DIR *dir = ::fdopendir(fd)) {
            // Names are gathered before anything is removed, since readdir() need not give a
            // reliable listing of a folder that changes under it.
            std::vector<std::string> names;
            while (const dirent *entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name);
            }
            for (const std::string &child : names) {
                // Without AT_REMOVEDIR, unlinkat() removes files and links but fails on a folder,
                // and that failure is what sends the function one level down. Each level keeps its
                // descriptor open until its children are gone.
                if (::unlinkat(::dirfd(dir), child.c_str(), 0) != 0)
                    removeTree(::dirfd(dir), child.c_str());
            }
            ::closedir(dir);
        } else {
            ::close(fd);
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

} // namespace

TEST(DirectoryWalker, WalksDepthFirstInByteOrderWithoutFollowingLinksOrShowingHiddenEntries)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Byte order puts "B" (0x42) before "a" (0x61), and "é", whose UTF-8 form starts with 0xC3,
    // after all the ASCII names. An order by locale would likely put "é" next to "e".
    for (const char *name : {"b/z.txt", "b/a/inner.txt", "B.txt", "a.txt", "é.txt", "e.txt", ".hidden/x.txt", ".dot"})
        touch(root + QLatin1Char('/') + QString::fromUtf8(name));
    // The link points at the root itself, so a walk that followed links would go round in it.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/loop")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe")).constData(), 0600), 0);

    EXPECT_EQ(walk(root),
              (QStringList{"B.txt:file", "a.txt:file", "b:dir", "b/a:dir", "b/a/inner.txt:file", "b/z.txt:file",
                           "e.txt:file", "loop:link", "pipe:other", "é.txt:file"}));
    // A root given with a trailing "/" walks the same paths.
    EXPECT_EQ(walk(root + QStringLiteral("/")).size(), 10);
}

// A folder whose listing takes the system several reads: every name comes, once, in order, and
// a folder's own lookups see all of them.
TEST(DirectoryWalker, ListsAFolderTooLargeForOneReadWhole)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString padding(60, QLatin1Char('n')); // some 80 bytes a name: 3,000 names pass 200 KB
    QStringList expected;
    // Files are made from the highest number down, so a listing in order of creation would not
    // match. Prepending still leaves `expected` ascending.
    for (int i = 2999; i >= 0; --i) {
        // Padding to four digits makes byte order and number order agree: 7 becomes "0007", which
        // sorts before "0010".
        const QString name = QStringLiteral("%1 %2.txt").arg(i, 4, 10, QLatin1Char('0')).arg(padding);
        touch(root + QStringLiteral("/many/") + name);
        expected.prepend(QStringLiteral("many/") + name + QStringLiteral(":file"));
    }
    // "zz" sorts after every name that starts with a digit, so the subfolder has to come last,
    // after the whole long listing.
    touch(root + QStringLiteral("/many/zz/inner.txt"));
    expected.prepend(QStringLiteral("many:dir"));
    expected << QStringLiteral("many/zz:dir") << QStringLiteral("many/zz/inner.txt:file");

    const QString first = QStringLiteral("0000 %1.txt").arg(padding);
    const QString last = QStringLiteral("2999 %1.txt").arg(padding);
    bool foundBoth = false;
    EXPECT_EQ(walk(root,
                   [&](DirectoryWalker &walker, const DirectoryWalker::Entry &entry) {
                       // Asked when "many" is returned, before any of its files are. The first and
                       // last names must be found and the one just past the end must not, so a
                       // partly read listing fails here.
                       if (entry.name == QLatin1String("many"))
                           foundBoth = walker.hasChild(first) && walker.hasChild(last)
                               && !walker.hasChild(QStringLiteral("3000 %1.txt").arg(padding));
                   }),
              expected);
    EXPECT_TRUE(foundBoth);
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

    // The mark is EF BB BF in UTF-8, so names that start with it sort after "mid" and "notes.txt".
    // Inside a name it is kept as well.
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
        // The block closes the file before the times are set; bytes flushed later would move the
        // modification time again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4321, 'x'));
    }
    // The first value is the access time, the second the modification time. They differ widely, so
    // mixing them up would show.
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
    // -1 s + 5 ns is -999.999995 ms. Rounding towards zero would give -999, rounding down gives
    // -1000.
    EXPECT_EQ(entry.modifiedAt, QDateTime::fromMSecsSinceEpoch(-1000, Qt::UTC)); // -1 s + 5 ns, towards the past
    // Device and inode number together, since an inode number is unique only within its file
    // system.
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
        // The children are looked up before the walk enters "proj". ".git" is found although
        // hidden entries are left out of the walk, and "Page.html" is found although it was
        // already returned, because "P" sorts before "p".
        if (entry.name == QLatin1String("proj")) {
            answers << QStringLiteral("proj has package.json: %1").arg(walker.hasChild(QStringLiteral("package.json")))
                    << QStringLiteral("proj has .git: %1").arg(walker.hasChild(QStringLiteral(".git")))
                    << QStringLiteral("proj has Makefile: %1").arg(walker.hasChild(QStringLiteral("Makefile")))
                    << QStringLiteral("proj beside Page.html: %1").arg(walker.hasSibling(QStringLiteral("Page.html")))
                    << QStringLiteral("proj beside Page.htm: %1").arg(walker.hasSibling(QStringLiteral("Page.htm")));
        }
        // Has to be called while "skipped" is the latest entry; the folder itself is still listed,
        // and only "inside.txt" is missing from the result.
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
    // Three ways to fail: no such path, a file where a folder is needed, and a null string. After
    // a failed open(), next() may still be called and reports the end at once.
    for (const QString &root :
         {dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("file")), QString()}) {
        DirectoryWalker walker(root);
        EXPECT_FALSE(walker.open());
        DirectoryWalker::Entry entry;
        EXPECT_FALSE(walker.next(entry));
    }
}

// The walk goes down through folder descriptors and could reach any depth, but a path of
// PATH_MAX bytes or more (PATH_MAX counts the final NUL) cannot be handed to the system, so
// nothing could act on such an entry.
TEST(DirectoryWalker, PassesOverEntriesWhosePathsAreTooLongToUse)
{
    QTemporaryDir dir;
    const QByteArray top = QFile::encodeName(dir.path());
    // Declared after `dir`, so it runs first, while the temporary folder still exists. The tree
    // holds paths too long to use, which is why it is taken down through descriptors before
    // QTemporaryDir removes the rest.
    const auto cleanup = qScopeGuard([&] { removeTree(AT_FDCWD, (top + "/deep").constData()); });

    // A chain of folders that ends where one more name of `room` bytes makes a path of
    // PATH_MAX - 1 bytes, the longest the system takes.
    int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    qsizetype length = top.size();
    // The first folder has a fixed name so that the cleanup can find the top of the chain.
    std::string component = "deep";
    qsizetype folders = 0;
    for (;;) {
        ++folders;
        // Made relative to the parent's descriptor, so the length of the full path doesn't matter.
        // Only the deepest folder is kept open.
        ASSERT_EQ(::mkdirat(fd, component.c_str(), 0700), 0);
        const int child = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(child, 0);
        fd = child;
        length += 1 + qsizetype(component.size());
        // What remains for one more name after its slash, if the whole path is to have PATH_MAX -
        // 1 bytes.
        const qsizetype left = PATH_MAX - 1 - length - 1;
        // The tests below use names of up to room + 1 bytes, so stopping at 250 keeps them at 251
        // or less, within the usual 255-byte limit for one name.
        if (left <= 250)
            break;
        // Holding back 100 bytes keeps the last step from using up the space. With 280 left the
        // name gets 180, and with its slash that leaves 280 - 181 = 99. With 500 left it gets 200,
        // leaving 299 for another round.
        component = std::string(std::min<qsizetype>(200, left - 100), 'd');
    }
    const std::size_t room = std::size_t(PATH_MAX - 1 - length - 1);
    const auto file = [&](int at, const std::string &name) {
        const int made = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(made, 0) << name.size();
        ::close(made);
    };
    // The caller must close the descriptor this returns. EXPECT is used because ASSERT can't be
    // used in a function that returns a value.
    const auto folder = [&](const std::string &name) {
        EXPECT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
        return ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    };
    file(fd, std::string(room, 'k'));                       // PATH_MAX - 1 bytes: kept
    file(fd, std::string(room + 1, 's'));                   // PATH_MAX bytes: passed over
    const int tooLong = folder(std::string(room + 1, 't')); // passed over with its contents
    file(tooLong, "x");
    ::close(tooLong);
    // "/m" adds 2 bytes, then a slash and room - 1 bytes follow: length + 2 + room, which is
    // exactly PATH_MAX and so one byte too long.
    const int shortFolder = folder("m"); // kept, its long file passed over
    file(shortFolder, std::string(room - 1, 'f'));
    ::close(shortFolder);
    ::close(fd);

    // Each pass has a new walker and a new log, so a message given only once per process would
    // fail the second pass. Three entries are passed over in each walk, yet one message is
    // expected.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        LogCapture log("app.kavvo.Platform");
        DirectoryWalker walker(dir.path());
        ASSERT_TRUE(walker.open());
        QList<QByteArray> kept;
        DirectoryWalker::Entry entry;
        while (walker.next(entry)) {
            const QByteArray path = QFile::encodeName(entry.path);
            EXPECT_LT(path.size(), PATH_MAX);
            struct stat st;
            EXPECT_EQ(::lstat(path.constData(), &st), 0) << "every entry can be named by its path";
            // The first letter of the last name plus the length of the path, such as "m" followed
            // by length + 2, which keeps failures readable when names run to hundreds of bytes.
            kept.append(path.mid(path.lastIndexOf('/') + 1).left(1) + QByteArray::number(path.size()));
        }
        // The chain's folders come first, as the walk goes down one branch; after them only "k"
        // and "m" remain at the bottom.
        ASSERT_EQ(kept.size(), folders + 2);
        EXPECT_EQ(kept.mid(folders),
                  (QList<QByteArray>{"k" + QByteArray::number(PATH_MAX - 1), "m" + QByteArray::number(length + 2)}));
        EXPECT_EQ(log.messages().size(), 1) << "logged once per walk";
    }
}

// A walk that defers the status gives the same entries; each file's status, read later on any
// thread, is what a walk that reads at once gives, even after the walker is gone.
TEST(DirectoryWalker, ADeferredStatusIsReadLaterAsTheWalkWouldHaveReadIt)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char *name : {"a.txt", "b/c.bin", "b/d/e.md", "é.txt"})
        touch(root + QLatin1Char('/') + QString::fromUtf8(name));
    {
        // Gives one file a size other than zero, so that a status that was never read can't pass
        // for a correct one.
        QFile file(root + QStringLiteral("/b/c.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(777, 'x'));
    }
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/a.txt"), root + QStringLiteral("/link")));

    // The walker ends with this call, so whatever a deferred entry still needs must be held by the
    // entry itself.
    const auto collect = [&](DirectoryWalker::Status status) {
        std::vector<DirectoryWalker::Entry> entries;
        DirectoryWalker walker(root, status);
        EXPECT_TRUE(walker.open());
        DirectoryWalker::Entry entry;
        while (walker.next(entry))
            entries.push_back(entry);
        return entries;
    };
    const std::vector<DirectoryWalker::Entry> atOnce = collect(DirectoryWalker::Status::readAtOnce);
    std::vector<DirectoryWalker::Entry> deferred = collect(DirectoryWalker::Status::deferred);
    ASSERT_EQ(deferred.size(), atOnce.size());
    for (std::size_t i = 0; i < atOnce.size(); ++i) {
        SCOPED_TRACE(atOnce[i].path.toStdString());
        EXPECT_EQ(deferred[i].path, atOnce[i].path);
        EXPECT_EQ(deferred[i].kind, atOnce[i].kind);
        EXPECT_FALSE(atOnce[i].folder);
        // Only regular files have something left to read, so only their entries hold on to the
        // folder.
        EXPECT_EQ(bool(deferred[i].folder), atOnce[i].kind == DirectoryWalker::Kind::regularFile);
        // Must succeed for folders and links too, where nothing was deferred, so callers need not
        // check the kind first.
        EXPECT_TRUE(DirectoryWalker::readStatus(deferred[i]));
        EXPECT_FALSE(deferred[i].folder) << "the folder is let go once read";
        if (atOnce[i].kind != DirectoryWalker::Kind::regularFile)
            continue;
        EXPECT_EQ(deferred[i].byteSize, atOnce[i].byteSize);
        EXPECT_EQ(deferred[i].modifiedAt, atOnce[i].modifiedAt);
        EXPECT_EQ(deferred[i].createdAt, atOnce[i].createdAt);
        EXPECT_EQ(deferred[i].resourceIdentifier, atOnce[i].resourceIdentifier);
        EXPECT_EQ(deferred[i].volumeIdentifier, atOnce[i].volumeIdentifier);
    }
}

// Between the walk and the status read a file can go, or another kind of entry can take its name.
TEST(DirectoryWalker, ADeferredStatusIsNotReadForAFileThatIsNoLongerThere)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char *name : {"gone.txt", "kept.txt", "now a folder", "now a link"})
        touch(root + QLatin1Char('/') + QLatin1String(name));
    std::vector<DirectoryWalker::Entry> entries;
    {
        // The walk is finished and the walker gone before the tree changes, so the entries
        // describe the files as they were.
        DirectoryWalker walker(root, DirectoryWalker::Status::deferred);
        ASSERT_TRUE(walker.open());
        DirectoryWalker::Entry entry;
        while (walker.next(entry))
            entries.push_back(entry);
    }
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/gone.txt")));
    // The name stays but now belongs to a folder, so finding something under that name is not
    // enough.
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/now a folder")));
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("now a folder")));
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/now a link")));
    // The link leads to a regular file that exists. A status read that followed links would
    // succeed here and report kept.txt's data under the wrong name.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/kept.txt"), root + QStringLiteral("/now a link")));

    QStringList read;
    for (DirectoryWalker::Entry &entry : entries) {
        if (DirectoryWalker::readStatus(entry))
            read.append(entry.name);
    }
    EXPECT_EQ(read, QStringList{QStringLiteral("kept.txt")});
}
