/*
 * Reads paths of several kinds through UserFile and expects content from regular files, also
 * through a link, and nullopt from anything else. Each read runs on a thread of its own with a
 * time limit, so one that blocks fails the test instead of hanging it. The last part checks the
 * file that UserFile::open hands out.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/core/UserFile.h"
#include "support/Fifo.h"
#include "support/QtPrinters.h"

#include <chrono>
#include <future>

TEST(UserFile, ReadsRegularFilesOnlyAndNeverWaits)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath("notes.txt");
    {
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("some words");
    }
    ASSERT_TRUE(QFile::link(regular, dir.filePath("link.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    Fifo fifo(dir.filePath("pipe.png"));
    ASSERT_TRUE(fifo.isValid());
    ASSERT_TRUE(QFile::link(fifo.path(), dir.filePath("pipe-link.png")));

    struct Case
    {
        QString path;
        // -1 sets no limit; 4 cuts "some words" down to "some".
        qint64 maxBytes;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {regular, -1, QByteArray("some words")},
        {regular, 4, QByteArray("some")},
        {dir.filePath("link.txt"), -1, QByteArray("some words")},
        {fifo.path(), -1, std::nullopt},
        {dir.filePath("pipe-link.png"), -1, std::nullopt},
        {dir.filePath("folder"), -1, std::nullopt},
        {QStringLiteral("/dev/zero"), -1, std::nullopt}, // would never end
        {dir.filePath("missing"), -1, std::nullopt},
        {QString(), -1, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto read = std::async(std::launch::async, [&] { return UserFile::read(c.path, c.maxBytes); });
        const bool prompt = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // Lets go of a reader stuck on the pipe, as read.get() below would otherwise wait for it
        // without end.
        if (!prompt)
            fifo.release();
        EXPECT_TRUE(prompt);
        EXPECT_EQ(read.get(), c.expected);
    }

    const std::unique_ptr<QFile> opened = UserFile::open(regular);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->isWritable());
    EXPECT_FALSE(opened->isSequential());
    // Offset 5 lies just past "some ", which leaves "words" to read.
    EXPECT_TRUE(opened->seek(5));
    EXPECT_EQ(opened->readAll(), "words");
}
