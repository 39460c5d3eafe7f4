/*
 * Exercises the actions on files against a temporary home and a real trash folder in it: moving to
 * the trash, putting back, opening, revealing and copying text. A move to the trash needs the size
 * and date that were indexed for the file, so the tests read these from the disk first, and
 * putting back takes the path that the move returned. Opening and revealing go to a fake desktop
 * that records its calls. The failure tests check the exact message and, where files are at stake,
 * that they stay where they were.
 */
#include <gtest/gtest.h>

#include "library/actions/FileActionError.h"
#include "library/actions/FileActionService.h"
#include "platform/core/FileTimes.h"
#include "platform/fs/FileSystemError.h"
#include "support/FakeDesktopServices.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The size and date the scanner would have stored for the entry.
struct Indexed
{
    // Stays -1 for anything that isn't a regular file, such as a folder.
    qint64 size = -1;
    // Seconds as FileTimes::referenceSecondsFromTimespec counts them, with the fraction kept.
    double modifiedAt = 0;
};

// GoogleTest builds a new fixture for each test, so each one starts with its own home and no trash
// entries from another.
class FileActionServiceTest : public ::testing::Test
{
protected:
    // Creates the missing parent folders, replaces a file that is already there and returns the
    // full path. Each file gets the same fixed modification date, so tests can expect that date
    // exactly.
    QString makeFile(const QString &relative, const QByteArray &contents = "contents")
    {
        const QString path = home.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        // Closed before the date is set, since contents flushed later would give the file a new
        // date.
        file.close();
        // A date with nanoseconds, as file systems keep them.
        const timespec times[2] = {{1700000000, 0}, {1700000000, 123456789}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        return path;
    }

    // Reads the values from the disk at the time of the call. A symbolic link is not followed, so
    // the values would be those of the link itself.
    static Indexed indexed(const QString &path)
    {
        struct statx st;
        EXPECT_EQ(::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
                          STATX_TYPE | STATX_SIZE | STATX_MTIME, &st),
                  0);
        return {S_ISREG(st.stx_mode) ? qint64(st.stx_size) : -1,
                FileTimes::referenceSecondsFromTimespec(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec)};
    }

    // Moves an item with its current size and date, so that the check for changed files passes. A
    // result without a path is recorded as a failure and returned as an empty string; an exception
    // goes on to the caller.
    static QString trashed(const QString &path)
    {
        const Indexed values = indexed(path);
        const std::optional<QString> result = FileActionService::moveToTrash(path, values.size, values.modifiedAt);
        EXPECT_TRUE(result.has_value());
        return result.value_or(QString());
    }

    // A file that can't be opened reads as empty, so only a comparison with non-empty contents
    // proves that the file exists.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString trashDir() const { return home.dataHome() + QStringLiteral("/Trash"); }

    // Runs the action and returns the message of its FileActionError, or "(no error)" if it throws
    // nothing. Exceptions of other types are not caught here.
    template <typename Action>
    static QString failureOf(Action action)
    {
        try {
            action();
        } catch (const FileActionError &error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    }

    TempHome home;
};

TEST_F(FileActionServiceTest, MoveToTrashWritesTheItemAndAnInfoEntry)
{
    // The name has an accent, a space and a percent sign, so that each kind of escape appears in
    // the Path line below: %C3%A9, %20 and %25.
    const QString path = makeFile(QStringLiteral("Docs/Résumé 50%.txt"), "my résumé");
    // The stamp in the info entry has whole seconds only, so a move at 10:00:05.9 is dated
    // 10:00:05. Starting a second early keeps that from looking like a date before the test.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    const QString inTrash = trashed(path);

    EXPECT_EQ(inTrash, trashDir() + QStringLiteral("/files/Résumé 50%.txt"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(readAll(inTrash), QByteArray("my résumé"));

    const QList<QByteArray> lines = readAll(trashDir() + QStringLiteral("/info/Résumé 50%.txt.trashinfo")).split('\n');
    // Three lines, each ended by a line break, split into four pieces, the last of them empty.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "[Trash Info]");
    // The former path as the file system's bytes, escaped as in URLs.
    EXPECT_EQ(lines[1],
              "Path=" + QFile::encodeName(home.path()).toPercentEncoding("/") + "/Docs/R%C3%A9sum%C3%A9%2050%25.txt");
    ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
    // "DeletionDate=" is 13 characters long.
    const QString stamp = QString::fromLatin1(lines[2].mid(13));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")).match(stamp).hasMatch())
        << stamp.toStdString();
    const QDateTime deleted = QDateTime::fromString(stamp, Qt::ISODate); // local time
    EXPECT_GE(deleted, before.addSecs(-1));
    EXPECT_LE(deleted, QDateTime::currentDateTime().addSecs(1));
    EXPECT_TRUE(lines[3].isEmpty());

    // The trash folders are the user's own.
    EXPECT_EQ(QFileInfo(trashDir()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_F(FileActionServiceTest, ItemsWithTheSameNameGetTheirOwnEntries)
{
    const QString first = makeFile(QStringLiteral("One/notes.txt"), "one");
    const QString second = makeFile(QStringLiteral("Two/notes.txt"), "two");
    const QString third = makeFile(QStringLiteral("Three/notes.txt"), "three");

    // The first item keeps its name. Later ones get a number before the extension, starting at 2.
    EXPECT_EQ(trashed(first), trashDir() + QStringLiteral("/files/notes.txt"));
    EXPECT_EQ(trashed(second), trashDir() + QStringLiteral("/files/notes 2.txt"));
    EXPECT_EQ(trashed(third), trashDir() + QStringLiteral("/files/notes 3.txt"));

    EXPECT_EQ(readAll(trashDir() + QStringLiteral("/files/notes 2.txt")), QByteArray("two"));
    // The info entry takes the numbered name, but its path is still the former one. The line
    // breaks around it make sure the whole line matches.
    EXPECT_TRUE(readAll(trashDir() + QStringLiteral("/info/notes 2.txt.trashinfo"))
                    .contains("\nPath=" + QFile::encodeName(second).toPercentEncoding("/") + '\n'));
}

TEST_F(FileActionServiceTest, PutBackRestoresTheFileAndRemovesItsInfoEntry)
{
    const QString path = makeFile(QStringLiteral("Docs/report.pdf"), "pdf bytes");
    const QString inTrash = trashed(path);
    const QString info = trashDir() + QStringLiteral("/info/report.pdf.trashinfo");
    // Without this check, the one at the end would also pass if the entry had never been written.
    ASSERT_TRUE(QFileInfo::exists(info));

    FileActionService::putBack(inTrash, path);

    EXPECT_EQ(readAll(path), QByteArray("pdf bytes"));
    // Both sides are computed from the same seconds and nanoseconds, so the numbers can be
    // compared exactly. Putting back must not give the file a new date.
    EXPECT_EQ(indexed(path).modifiedAt, FileTimes::referenceSecondsFromTimespec(1700000000, 123456789));
    EXPECT_FALSE(QFileInfo::exists(inTrash));
    EXPECT_FALSE(QFileInfo::exists(info));
}

TEST_F(FileActionServiceTest, PutBackOfAFolderDropsItsDirectorySizesLine)
{
    makeFile(QStringLiteral("Projects/Site/index.html"));
    const QString folder = home.path() + QStringLiteral("/Projects/Site");
    const QString inTrash = trashed(folder);
    ASSERT_EQ(inTrash, trashDir() + QStringLiteral("/files/Site"));
    // A file manager may have cached the folder's size.
    QFile sizes(trashDir() + QStringLiteral("/directorysizes"));
    ASSERT_TRUE(sizes.open(QIODevice::WriteOnly));
    // Each line has a size, a date and the escaped folder name. Only the line for Site may go; the
    // other folder's must stay byte for byte.
    sizes.write("4096 1700000000 Other%20Folder\n8 1700000001 Site\n");
    sizes.close();

    FileActionService::putBack(inTrash, folder);

    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/index.html")));
    EXPECT_FALSE(QFileInfo::exists(trashDir() + QStringLiteral("/info/Site.trashinfo")));
    EXPECT_EQ(readAll(sizes.fileName()), QByteArray("4096 1700000000 Other%20Folder\n"));
}

TEST_F(FileActionServiceTest, PutBackRefusesAnOccupiedFormerPath)
{
    const QString path = makeFile(QStringLiteral("Docs/a.txt"), "original");
    const QString inTrash = trashed(path);
    // Takes the former path again after the first file has left it.
    makeFile(QStringLiteral("Docs/a.txt"), "newcomer");

    EXPECT_EQ(failureOf([&] { FileActionService::putBack(inTrash, path); }),
              QStringLiteral("Couldn\u2019t put \u201Ca.txt\u201D back: a file with that name is already there."));
    // A refusal must change nothing: the new file keeps its contents, and the item stays in the
    // trash with its info entry, so it can still be put back later.
    EXPECT_EQ(readAll(path), QByteArray("newcomer"));
    EXPECT_EQ(readAll(inTrash), QByteArray("original"));
    EXPECT_TRUE(QFileInfo::exists(trashDir() + QStringLiteral("/info/a.txt.trashinfo")));

    // A dangling link is something there too.
    QFile::remove(path);
    // QFileInfo::exists follows links and says false for a dangling one, so that check alone would
    // take the path for free.
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/nowhere"), path));
    EXPECT_EQ(failureOf([&] { FileActionService::putBack(inTrash, path); }),
              QStringLiteral("Couldn\u2019t put \u201Ca.txt\u201D back: a file with that name is already there."));
    EXPECT_EQ(readAll(inTrash), QByteArray("original"));
}

TEST_F(FileActionServiceTest, PutBackIntoAVanishedFolderFailsWithoutCreatingIt)
{
    const QString path = makeFile(QStringLiteral("Gone/a.txt"));
    const QString inTrash = trashed(path);
    // Only the folder goes; the item itself is already in the trash.
    ASSERT_TRUE(QDir(home.path() + QStringLiteral("/Gone")).removeRecursively());

    // This failure comes as a FileSystemError with the system's error code, so it is caught here
    // and not through failureOf.
    try {
        FileActionService::putBack(inTrash, path);
        FAIL() << "put back into a missing folder";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.message(), QStringLiteral("No such file or directory"));
    }
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/Gone")));
    // The item must not be lost when its folder is missing.
    EXPECT_TRUE(QFileInfo::exists(inTrash));
}

TEST_F(FileActionServiceTest, MoveToTrashRefusesAFileThatChangedAfterIndexing)
{
    const QString changed =
        QStringLiteral("This file changed after it was indexed. Refresh it before moving it to Trash.");
    // One set of indexed values to pass to the move. The offsets change what the move is told, not
    // the file on the disk: with a size offset of 1, the move expects 11 bytes and finds 10.
    struct Case
    {
        const char *name;
        qint64 sizeOffset;
        double dateOffset;
        // Whether the move should go through in spite of the offsets.
        bool moves;
    };
    // The size must match to the byte, while the date has some room in both directions: 0.5 ms off
    // still moves, 1.1 ms off is refused.
    const Case cases[] = {
        {"same", 0, 0.0, true},
        {"half a millisecond later", 0, 0.0005, true},
        {"half a millisecond earlier", 0, -0.0005, true},
        {"one byte larger", 1, 0.0, false},
        {"one byte smaller", -1, 0.0, false},
        {"just over a millisecond later", 0, 0.0011, false},
        {"two milliseconds earlier", 0, -0.002, false},
        {"a second later", 0, 1.0, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file name, as a refused file stays in the folder and a moved one
        // keeps its name in the trash.
        const QString path = makeFile(QStringLiteral("Changes/file%1.bin").arg(++n), "0123456789");
        const Indexed values = indexed(path);
        ASSERT_EQ(values.size, 10);
        const auto move = [&] {
            FileActionService::moveToTrash(path, values.size + c.sizeOffset, values.modifiedAt + c.dateOffset);
        };
        if (c.moves) {
            EXPECT_EQ(failureOf(move), QStringLiteral("(no error)"));
            EXPECT_FALSE(QFileInfo::exists(path));
        } else {
            EXPECT_EQ(failureOf(move), changed);
            EXPECT_EQ(readAll(path), QByteArray("0123456789"));
        }
    }
    // Only the moved ones have entries.
    EXPECT_EQ(QDir(trashDir() + QStringLiteral("/info")).entryList(QDir::Files).size(), 3);
}

TEST_F(FileActionServiceTest, AFolderMovesOnlyWhenItsSizeIsExpectedUnreadable)
{
    makeFile(QStringLiteral("Album/photo.jpg"));
    makeFile(QStringLiteral("Scans/page.png"));
    const QString folder = home.path() + QStringLiteral("/Album");
    const Indexed values = indexed(folder);
    ASSERT_EQ(values.size, -1);

    // A folder's indexed size is -1, so a real number such as 4096 counts as a change even though
    // the date matches.
    EXPECT_EQ(failureOf([&] { FileActionService::moveToTrash(folder, 4096, values.modifiedAt); }),
              QStringLiteral("This file changed after it was indexed. Refresh it before moving it to Trash."));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/photo.jpg")));
    EXPECT_EQ(FileActionService::moveToTrash(folder, -1, values.modifiedAt),
              trashDir() + QStringLiteral("/files/Album"));
    EXPECT_TRUE(QFileInfo::exists(trashDir() + QStringLiteral("/files/Album/photo.jpg")));

    // The scanner stores 0 for a size it can't read.
    const QString scans = home.path() + QStringLiteral("/Scans");
    EXPECT_EQ(FileActionService::moveToTrash(scans, 0, indexed(scans).modifiedAt),
              trashDir() + QStringLiteral("/files/Scans"));
}

TEST_F(FileActionServiceTest, MissingFilesAreReportedByEveryAction)
{
    // Never created, so each action has to notice this by itself.
    const QString gone = home.path() + QStringLiteral("/gone.txt");
    const QString missing = QStringLiteral("This file is no longer at this location.");
    FakeDesktopServices desktop;

    EXPECT_EQ(failureOf([&] { FileActionService::moveToTrash(gone, 1, 0.0); }), missing);
    EXPECT_EQ(failureOf([&] { FileActionService::open(gone, desktop); }), missing);
    EXPECT_EQ(failureOf([&] { FileActionService::reveal(gone, desktop); }), missing);
    // A list fails only when none of its paths exists; RevealShowsTheExistingPathsInOneRequest
    // covers a list with some missing.
    EXPECT_EQ(failureOf([&] {
                  FileActionService::reveal(QStringList{gone, gone + QLatin1Char('2')}, desktop);
              }),
              missing);
    // The check comes before anything else happens: the desktop is not asked, and not even the
    // trash folder is made.
    EXPECT_TRUE(desktop.calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(trashDir()));
}

TEST_F(FileActionServiceTest, ATrashThatCannotBeMadeGivesTheSystemsReason)
{
    // A plain file where the home trash should be: no trash folder can be made.
    ASSERT_TRUE(QDir().mkpath(home.dataHome()));
    // The data folder has to exist first, or this file could not be created in it.
    QFile blocker(trashDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = makeFile(QStringLiteral("keep.txt"), "kept");

    // The exception leaves trashed before its own check of the result, so only the message is
    // tested here.
    const QString message = failureOf([&] { trashed(path); });

    // The system's text for ENOTDIR follows the fixed first sentence.
    EXPECT_EQ(message, QStringLiteral("Couldn\u2019t move it to Trash. Not a directory"));
    EXPECT_EQ(readAll(path), QByteArray("kept"));
}

TEST_F(FileActionServiceTest, OpenHandsTheFileToTheDesktop)
{
    const QString path = makeFile(QStringLiteral("a.txt"));
    FakeDesktopServices desktop;

    FileActionService::open(path, desktop);
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("opened ") + path});

    // The fake now reports that opening failed, which must reach the caller as an error although
    // the file exists.
    desktop.openSucceeds = false;
    EXPECT_EQ(failureOf([&] { FileActionService::open(path, desktop); }), QStringLiteral("Could not open this file."));
}

TEST_F(FileActionServiceTest, RevealShowsTheExistingPathsInOneRequest)
{
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString gone = home.path() + QStringLiteral("/b.txt");
    const QString c = makeFile(QStringLiteral("Sub/c.txt"));
    FakeDesktopServices desktop;

    FileActionService::reveal(QStringList{a, gone, c}, desktop);

    // A single entry with both paths shows that the desktop was asked once, in the order given and
    // without the missing file.
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("revealed [%1, %2]").arg(a, c)});
}

TEST_F(FileActionServiceTest, CopyPathLeavesOnlyThePlainTextOnTheClipboard)
{
    // The clipboard takes ownership of this object, so the test doesn't delete it.
    auto *previous = new QMimeData;
    previous->setHtml(QStringLiteral("<b>old</b>"));
    previous->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(previous);

    // Several paths are passed as one text with a line break between them, and it must arrive
    // unchanged.
    FileActionService::copyPath(QStringLiteral("/home/me/a.txt\n/home/me/b.txt"));

    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    // The list of formats must match exactly, so the old HTML and image have to be gone, and no
    // list of file URLs may be added.
    EXPECT_EQ(now->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(now->text(), QStringLiteral("/home/me/a.txt\n/home/me/b.txt"));

    // Replaces the clipboard's contents, after which the pointer read above may no longer be
    // valid. The checks below therefore ask the clipboard again.
    FileActionService::copyText(QStringLiteral("recognised text"));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("recognised text"));
}

} // namespace
