/*
 * Works on temporary folders to check two parts of the trash code: choosing the trash folder of a
 * mount, and forgetting an item that has left the trash. The choice is tested with a table of
 * starting states, each in a fresh top folder. Forgetting goes by path alone, so the tests never
 * create the trashed items; they only check what becomes of the info file and of the line in
 * directorysizes. Calls that could block on a FIFO run on a second thread with a time limit.
 */
#include <gtest/gtest.h>

#include "platform/fs/FileSystemError.h"
#include "platform/fs/Trash.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

TEST(TrashTest, AMountsTrashIsTheSharedStickyFolderOrTheUsersOwn)
{
    // For uid 1000 the two candidates are /.Trash-1000 and /.Trash/1000 below the top folder.
    const uint uid = ::getuid();
    const QString own = QStringLiteral("/.Trash-%1").arg(uid);
    const QString shared = QStringLiteral("/.Trash/%1").arg(uid);
    struct Case
    {
        const char *name;
        // A failed ASSERT in one of these returns from the lambda only. The case is marked as
        // failed, but the loop still goes on to call topdirTrash.
        std::function<void(const QString &top)> setUp;
        QString expected; // relative to the top folder
    };
    const Case cases[] = {
        {"sticky .Trash",
         [](const QString &top) {
             ASSERT_EQ(::mkdir(native(top + QStringLiteral("/.Trash")).constData(), 0777), 0);
             // The mode given to mkdir is reduced by the umask, so chmod sets the sticky bit and
             // the full permissions explicitly.
             ASSERT_EQ(::chmod(native(top + QStringLiteral("/.Trash")).constData(), 01777), 0);
         },
         shared},
        {"no .Trash", [](const QString &) {}, own},
        {".Trash without the sticky bit",
         [](const QString &top) { ASSERT_EQ(::mkdir(native(top + QStringLiteral("/.Trash")).constData(), 0777), 0); },
         own},
        {".Trash is a link to a sticky folder",
         [](const QString &top) {
             ASSERT_EQ(::mkdir(native(top + QStringLiteral("/elsewhere")).constData(), 0777), 0);
             ASSERT_EQ(::chmod(native(top + QStringLiteral("/elsewhere")).constData(), 01777), 0);
             // The target itself would qualify, being a sticky folder. Only a check of the link
             // itself, without following it, leads to the user's own folder.
             ASSERT_EQ(::symlink("elsewhere", native(top + QStringLiteral("/.Trash")).constData()), 0);
         },
         own},
        {".Trash is a file",
         [](const QString &top) {
             QFile file(top + QStringLiteral("/.Trash"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         own},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir top;
        c.setUp(top.path());
        const QString trash = Trash::topdirTrash(top.path(), uid);
        EXPECT_EQ(trash, top.path() + c.expected);
        struct stat st;
        // The setups never create the expected folder, so topdirTrash must have made it. Using
        // lstat makes sure it is a real folder and not a link to one.
        ASSERT_EQ(::lstat(native(trash).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Only the owner may enter the trash, whichever of the two places was chosen.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }

    // Neither can be used.
    QTemporaryDir top;
    // With no .Trash present the user's own folder is the remaining choice, and a plain file
    // already occupies its name.
    QFile blocker(top.path() + own);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(Trash::topdirTrash(top.path(), uid), FileSystemError);
}

TEST(TrashTest, ForgetLeavesPathsOutsideATrashAlone)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/Trash/info"));
    QDir().mkpath(dir.path() + QStringLiteral("/Trash/elsewhere"));
    QFile info(dir.path() + QStringLiteral("/Trash/info/a.txt.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.close();

    // The item has the same name as the one with an info file, but its parent is not the files
    // folder, so nothing may be removed.
    Trash::forget(dir.path() + QStringLiteral("/Trash/elsewhere/a.txt"));
    EXPECT_TRUE(info.exists());
    // The info file is found from the path: files/a.txt leads to info/a.txt.trashinfo beside it.
    Trash::forget(dir.path() + QStringLiteral("/Trash/files/a.txt"));
    EXPECT_FALSE(info.exists());
}

// directorysizes holds one "size mtime name" line per trashed folder; forgetting a folder
// drops its line. The file is shared with other programs: a FIFO there is never waited on.
TEST(TrashTest, ForgetDropsTheFoldersSizeLineAndNeverWaitsOnAFifo)
{
    QTemporaryDir dir;
    const QString trash = dir.path() + QStringLiteral("/Trash");
    QDir().mkpath(trash + QStringLiteral("/info"));
    QDir().mkpath(trash + QStringLiteral("/files"));
    {
        QFile sizes(trash + QStringLiteral("/directorysizes"));
        ASSERT_TRUE(sizes.open(QIODevice::WriteOnly));
        // Names in this file are percent-encoded, so forgetting "a b" has to match the line that
        // ends in a%20b. The line for c must survive byte for byte.
        sizes.write("10 1700000000 a%20b\n20 1700000001 c\n");
    }
    Trash::forget(trash + QStringLiteral("/files/a b"));
    QFile sizes(trash + QStringLiteral("/directorysizes"));
    ASSERT_TRUE(sizes.open(QIODevice::ReadOnly));
    EXPECT_EQ(sizes.readAll(), "20 1700000001 c\n");
    sizes.close();

    // The FIFO takes the same path, so the regular file has to go first. The QFile still knows its
    // name after the removal.
    ASSERT_TRUE(sizes.remove());
    Fifo fifo(sizes.fileName());
    ASSERT_TRUE(fifo.isValid());
    auto forgotten = std::async(std::launch::async, [&] { Trash::forget(trash + QStringLiteral("/files/c")); });
    const bool prompt = forgotten.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!prompt)
        fifo.release();
    // Waits for the thread and rethrows anything forget threw, so an exception fails the test too.
    forgotten.get();
    EXPECT_TRUE(prompt);
    struct stat st;
    ASSERT_EQ(::stat(native(fifo.path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

// A link in directorysizes' place is read, and the rewrite replaces it: the file it points to
// keeps its bytes.
TEST(TrashTest, ForgetReplacesALinkInPlaceOfTheSizesNeverWritingThroughIt)
{
    QTemporaryDir dir;
    const QString trash = dir.path() + QStringLiteral("/Trash");
    QDir().mkpath(trash + QStringLiteral("/info"));
    QDir().mkpath(trash + QStringLiteral("/files"));
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    {
        QFile someone(elsewhere);
        ASSERT_TRUE(someone.open(QIODevice::WriteOnly));
        someone.write("10 1700000000 a\n20 1700000001 c\n");
    }
    const QString sizes = trash + QStringLiteral("/directorysizes");
    ASSERT_TRUE(QFile::link(elsewhere, sizes));
    // The line for a is found by reading through the link, but the shortened list must go into a
    // new regular file that takes the link's place.
    Trash::forget(trash + QStringLiteral("/files/a"));

    QFile someone(elsewhere);
    ASSERT_TRUE(someone.open(QIODevice::ReadOnly));
    EXPECT_EQ(someone.readAll(), "10 1700000000 a\n20 1700000001 c\n");
    EXPECT_FALSE(QFileInfo(sizes).isSymLink());
    QFile kept(sizes);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "20 1700000001 c\n");
}

} // namespace
