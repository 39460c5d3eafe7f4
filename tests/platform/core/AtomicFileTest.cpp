/*
 * Checks how AtomicFile replaces a file, working on real entries in temporary folders. One test
 * runs write over a table of things that can stand at the target path, from nothing to links and
 * FIFOs, and then looks at the new entry, at the place a link pointed to and at the folder
 * listing. The other fills the file through a callback given to writeWith, and makes one fill fail
 * to see that the old contents stay.
 */
#include <gtest/gtest.h>

#include "platform/core/AtomicFile.h"
#include "support/Fifo.h"
#include "support/Promptly.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with bytes that are not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Describes the entry itself, where stat would follow a link and report the file behind it. The
// struct starts zeroed, and a mode of 0 passes neither S_ISREG nor S_ISFIFO.
struct stat lstatOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QStringList everyEntry(const QString &folder)
{
    // Hidden adds dot files and System adds FIFOs and broken links, so a leftover temporary shows
    // up however it is named.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Whatever stands where the file goes, the new contents land in a new regular file in its
// place, and nothing the old entry pointed to is opened or changed.
TEST(AtomicFile, ReplacesWhatStandsInTheFilesPlaceAndNeverWritesThroughIt)
{
    struct Case
    {
        // Not just a label: the name "a FIFO" also makes the loop put a FIFO at the target.
        const char *name;
        std::function<void(const QString &target, const QString &outside)> plant;
        // What must still be at `outside` afterwards: its bytes, or a FIFO when empty.
        std::optional<QByteArray> outsideBytes;
        // The permission bits expected on the new file: 0600, unless a regular file stood there
        // and passes on its own.
        mode_t mode;
    };
    const Case cases[] = {
        {"nothing", [](const QString &, const QString &) {}, std::nullopt, 0600},
        {"a regular file keeps its mode",
         [](const QString &target, const QString &) {
             writeAll(target, "old");
             // These flags make 0640, which differs from the 0600 of a fresh file, so a kept mode
             // can be told from a default one.
             QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
         },
         std::nullopt, 0640},
        {"a link to a file elsewhere",
         [](const QString &target, const QString &outside) {
             writeAll(outside, "someone else's");
             ASSERT_TRUE(QFile::link(outside, target));
         },
         QByteArray("someone else's"), 0600},
        {"a link to nothing",
         [](const QString &target, const QString &outside) { ASSERT_TRUE(QFile::link(outside, target)); }, std::nullopt,
         0600},
        {"a link to a FIFO elsewhere",
         [](const QString &target, const QString &outside) { ASSERT_TRUE(QFile::link(outside, target)); }, QByteArray(),
         0600},
        {"a FIFO", [](const QString &, const QString &) {}, std::nullopt, 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The target gets a folder of its own, so the listing at the end is not disturbed by what
        // stands at outside.
        ASSERT_TRUE(QDir().mkdir(dir.filePath("own")));
        const QString target = dir.filePath("own/data.json");
        const QString outside = dir.filePath("outside");
        // Declared after dir, so it is destroyed first, while its folder still exists.
        std::optional<Fifo> fifo;
        if (c.outsideBytes && c.outsideBytes->isEmpty())
            fifo.emplace(outside);
        else if (std::string_view(c.name) == "a FIFO")
            fifo.emplace(target);
        c.plant(target, outside);

        bool written = false;
        const auto write = [&] { written = AtomicFile::write(target, "new"); };
        // A FIFO that held the write is let go, so a failure fails instead of hanging.
        if (fifo)
            EXPECT_TRUE(Promptly::returns(*fifo, write));
        else
            write();
        EXPECT_TRUE(written);

        const struct stat st = lstatOf(target);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "a regular file now stands in the place";
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(readAll(target), "new");
        // Without expected bytes, outside must not exist. This matters for the link to nothing,
        // where writing through the link would create the file there.
        if (!c.outsideBytes)
            EXPECT_FALSE(QFileInfo::exists(outside)) << "nothing is made where a link pointed";
        else if (c.outsideBytes->isEmpty())
            EXPECT_TRUE(S_ISFIFO(lstatOf(outside).st_mode)) << "the FIFO is left as it was";
        else
            EXPECT_EQ(readAll(outside), *c.outsideBytes) << "the link's file is untouched";
        EXPECT_EQ(everyEntry(dir.filePath("own")), QStringList{"data.json"}) << "no temporary left";
    }
}

TEST(AtomicFile, StreamedContentsMaySeekAndAFailedFillKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("catalogue");
    // Writes eight bytes, then goes back and overwrites the first four, so "....body" becomes
    // "headbody". A short write or a failed seek makes the whole fill report failure.
    const auto headerLast = [](QFile &file) {
        return file.write("....body") == 8 && file.seek(0) && file.write("head") == 4;
    };
    for (const AtomicFile::Sync sync : {AtomicFile::Sync::toDisk, AtomicFile::Sync::none}) {
        ASSERT_TRUE(AtomicFile::writeWith(target, headerLast, nullptr, sync));
        EXPECT_EQ(readAll(target), "headbody");
    }

    QString error;
    // Four bytes are written before the callback gives false, so the failure comes when the new
    // file is already partly filled.
    EXPECT_FALSE(AtomicFile::writeWith(
        target, [](QFile &file) { return file.write("half") == 4 && false; }, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(target), "headbody") << "the old file stays whole";
    EXPECT_EQ(everyEntry(dir.path()), QStringList{"catalogue"}) << "the cut-short file is gone";
}
