#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "library/tools/DuplicateScanner.h"
#include "platform/core/Executors.h"
#include "support/WithoutReadOverride.h"

namespace {

using Entry = DuplicateScanner::Entry;

// The bytes this process has read so far, less those of the question itself, which the caller
// adds up in `own`.
qint64 bytesReadBesides(qint64 &own)
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    const QByteArray text = io.readAll();
    own += text.size();
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong() - own;
    return 0;
}

class DuplicateScannerTest : public ::testing::Test
{
protected:
    // Writes `content` at `name` (folders made as needed) and returns its entry.
    Entry file(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return {QUuid::createUuid(), path, content.size()};
    }

    static QByteArray bytes(qint64 size, char fill) { return QByteArray(size, fill); }

    QTemporaryDir dir;
};

QList<QList<QUuid>> membersOf(const QList<DuplicateGroup> &groups)
{
    QList<QList<QUuid>> members;
    for (const DuplicateGroup &group : groups)
        members.append(group.fileIDs);
    return members;
}

TEST_F(DuplicateScannerTest, GroupsEqualContentAcrossFoldersAndKeepsInputOrder)
{
    // Larger than the first block, so whole files are compared.
    const QByteArray a = bytes(10'000, 'a');
    QByteArray b = a;
    b[9'999] = 'b'; // same size, differs in the last byte only
    QByteArray c = a;
    c[5'000] = 'c'; // differs in the middle, away from the first and last blocks
    const Entry other = file(QStringLiteral("x/other.bin"), b);
    const Entry middle = file(QStringLiteral("x/middle.bin"), c);
    const Entry one = file(QStringLiteral("x/one.bin"), a);
    const Entry two = file(QStringLiteral("y/two.bin"), a);
    const Entry three = file(QStringLiteral("z/deep/three.bin"), a);
    const Entry small1 = file(QStringLiteral("s1.txt"), "hello");
    const Entry small2 = file(QStringLiteral("s2.txt"), "hello");
    const Entry lonely = file(QStringLiteral("lonely.txt"), "unique size");

    const auto groups = DuplicateScanner::scan({other, one, small1, middle, two, three, lonely, small2});

    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].fileIDs, (QList<QUuid>{one.id, two.id, three.id}));
    EXPECT_EQ(groups[0].byteSize, 10'000);
    EXPECT_EQ(groups[0].reclaimableBytes(), 20'000);
    EXPECT_EQ(groups[1].fileIDs, (QList<QUuid>{small1.id, small2.id}));
    EXPECT_NE(groups[0].id, groups[1].id);

    // A pair is compared whole as well.
    QByteArray d = bytes(9'000, 'd');
    const Entry pairA = file(QStringLiteral("p/a.bin"), d);
    d[4'500] = 'e';
    const Entry pairB = file(QStringLiteral("p/b.bin"), d);
    EXPECT_TRUE(DuplicateScanner::scan({pairA, pairB}).isEmpty());

    // A second scan finds the same files under new ids.
    const auto again = DuplicateScanner::scan({other, one, small1, two, three, lonely, small2});
    EXPECT_EQ(membersOf(again), membersOf(groups));
    EXPECT_NE(again[0].id, groups[0].id);
}

TEST_F(DuplicateScannerTest, SortsByReclaimableBytesAndSplitsPairsOfOneSize)
{
    const Entry a1 = file(QStringLiteral("a1"), bytes(15'000, 'a'));
    const Entry a2 = file(QStringLiteral("a2"), bytes(15'000, 'a'));
    const Entry b1 = file(QStringLiteral("b1"), bytes(15'000, 'b'));
    const Entry b2 = file(QStringLiteral("b2"), bytes(15'000, 'b'));
    const Entry c1 = file(QStringLiteral("c1"), bytes(10'000, 'c'));
    const Entry c2 = file(QStringLiteral("c2"), bytes(10'000, 'c'));
    const Entry c3 = file(QStringLiteral("c3"), bytes(10'000, 'c'));

    const auto groups = DuplicateScanner::scan({a1, b1, a2, b2, c1, c2, c3});

    EXPECT_EQ(membersOf(groups), (QList<QList<QUuid>>{{c1.id, c2.id, c3.id}, {a1.id, a2.id}, {b1.id, b2.id}}));
    EXPECT_EQ(DuplicateGroup{}.reclaimableBytes(), 0);
}

TEST_F(DuplicateScannerTest, HardLinksCountOnce)
{
    const Entry original = file(QStringLiteral("original.bin"), bytes(8'000, 'h'));
    const QString linkPath = dir.filePath(QStringLiteral("link.bin"));
    ASSERT_EQ(::link(QFile::encodeName(original.path).constData(), QFile::encodeName(linkPath).constData()), 0);
    const Entry link{QUuid::createUuid(), linkPath, original.size};

    EXPECT_TRUE(DuplicateScanner::scan({original, link}).isEmpty());
    // The same path twice is one file too.
    EXPECT_TRUE(DuplicateScanner::scan({original, {QUuid::createUuid(), original.path, original.size}}).isEmpty());

    const Entry copy = file(QStringLiteral("copy.bin"), bytes(8'000, 'h'));
    EXPECT_EQ(membersOf(DuplicateScanner::scan({link, original, copy})), (QList<QList<QUuid>>{{link.id, copy.id}}));
}

TEST_F(DuplicateScannerTest, PassesOverFifosUnreadableAndVanishedFiles)
{
    const Entry a = file(QStringLiteral("a"), bytes(5'000, 'q'));
    const Entry b = file(QStringLiteral("b"), bytes(5'000, 'q'));
    const QString fifoPath = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
    const Entry fifo{QUuid::createUuid(), fifoPath, 5'000};
    const Entry locked = file(QStringLiteral("locked"), bytes(5'000, 'q'));
    ASSERT_TRUE(QFile::setPermissions(locked.path, QFileDevice::Permissions()));
    const Entry gone{QUuid::createUuid(), dir.filePath(QStringLiteral("gone")), 5'000};
    const Entry folder{QUuid::createUuid(), dir.path(), 5'000};

    WithoutReadOverride noOverride;
    const auto groups = DuplicateScanner::scan({fifo, locked, a, gone, folder, b});
    EXPECT_EQ(membersOf(groups), (QList<QList<QUuid>>{{a.id, b.id}}));

    // With its only twin unreadable, a file is in no group.
    if (noOverride.permissionsBind()) {
        EXPECT_TRUE(DuplicateScanner::scan({a, locked, fifo}).isEmpty());
    }
    EXPECT_TRUE(DuplicateScanner::sha256Hex(fifoPath).isEmpty());
}

TEST_F(DuplicateScannerTest, DigestIsTheWholeFileSha256)
{
    const Entry abc = file(QStringLiteral("abc"), "abc");
    EXPECT_EQ(DuplicateScanner::sha256Hex(abc.path),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST_F(DuplicateScannerTest, ZeroAndNegativeSizesAndStaleSizesMakeNoGroup)
{
    const Entry empty1 = file(QStringLiteral("e1"), {});
    const Entry empty2 = file(QStringLiteral("e2"), {});
    const Entry n1 = file(QStringLiteral("n1"), "same");
    const Entry n2 = file(QStringLiteral("n2"), "same");
    EXPECT_TRUE(DuplicateScanner::scan({}).isEmpty());
    EXPECT_TRUE(DuplicateScanner::scan({empty1, empty2}).isEmpty());
    EXPECT_TRUE(DuplicateScanner::scan({{n1.id, n1.path, -4}, {n2.id, n2.path, -4}}).isEmpty());

    // Recorded as equal in size, but one file has grown since it was indexed.
    const Entry grown = file(QStringLiteral("grown"), bytes(9'000, 'g') + "more");
    const Entry twin = file(QStringLiteral("twin"), bytes(9'000, 'g'));
    EXPECT_TRUE(DuplicateScanner::scan({{grown.id, grown.path, 9'000}, twin}).isEmpty());
}

TEST_F(DuplicateScannerTest, AFileGrowingDuringTheScanJoinsNoGroup)
{
    const QByteArray content = bytes(8 * DuplicateScanner::chunkSize, 'w');
    const Entry twin = file(QStringLiteral("twin"), content);
    const Entry growing = file(QStringLiteral("growing"), content + "x"); // already one byte on

    std::atomic<bool> done{false};
    std::thread writer([&] {
        QFile out(growing.path);
        if (!out.open(QIODevice::Append))
            return;
        while (!done) {
            out.write(QByteArray(4096, 'x'));
            out.flush();
        }
    });
    QList<DuplicateGroup> groups;
    for (int round = 0; round < 5; ++round)
        groups += DuplicateScanner::scan({twin, {growing.id, growing.path, content.size()}});
    done = true;
    writer.join();
    EXPECT_TRUE(groups.isEmpty());
}

TEST_F(DuplicateScannerTest, CancellationStopsBetweenPieces)
{
    // Sparse files: large to read, free on disk. A pair is compared, a trio hashed.
    const qint64 size = qint64(1) << 30;
    QList<Entry> entries;
    for (const QString &name : {QStringLiteral("big1"), QStringLiteral("big2"), QStringLiteral("big3")}) {
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(out.resize(size));
        entries.append({QUuid::createUuid(), out.fileName(), size});
    }

    std::stop_source before;
    before.request_stop();
    EXPECT_TRUE(DuplicateScanner::scan(entries, before.get_token()).isEmpty());

    // Equal files read to the end would make a group: an empty answer means the scan stopped
    // between pieces instead of finishing its read.
    for (const qsizetype count : {2, 3}) {
        std::stop_source source;
        std::thread canceller([&] {
            // Stops the scan once it is well into the files' contents, past their outer blocks.
            qint64 own = 0;
            const qint64 before = bytesReadBesides(own);
            const QDeadlineTimer deadline(5000);
            while (bytesReadBesides(own) - before < 16 * DuplicateScanner::chunkSize && !deadline.hasExpired())
                std::this_thread::yield();
            source.request_stop();
        });
        const auto groups = DuplicateScanner::scan(entries.mid(0, count), source.get_token());
        canceller.join();
        EXPECT_TRUE(groups.isEmpty()) << count << " files";
    }
}

TEST_F(DuplicateScannerTest, FindsDuplicatesOffTheCallingThread)
{
    const Entry a = file(QStringLiteral("a"), "twin");
    const Entry b = file(QStringLiteral("b"), "twin");
    Executors executors;
    DuplicateScanner scanner(executors.io());
    const auto groups = QCoro::waitFor(scanner.findExactDuplicates({a, b}));
    EXPECT_EQ(membersOf(groups), (QList<QList<QUuid>>{{a.id, b.id}}));

    // At quit the pool takes no more work: a scan asked for then ends at once, with no groups.
    executors.shutDown();
    EXPECT_TRUE(QCoro::waitFor(scanner.findExactDuplicates({a, b})).isEmpty());
}

} // namespace
