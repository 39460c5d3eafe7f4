/*
 * Drives a clipboard history through recording, tagging, trimming, expiry, searching, loading and
 * saving, and checks both its list and the files it leaves. The fixture lends a temporary folder,
 * a fake clipboard and a clock moved by hand, so a save falls due when a test advances the clock.
 * The timed write runs on the history's own queue; a test then spins the event loop until the file
 * appears, calls flush, or lets the history go out of scope. Tests that pass no folder keep their
 * history in memory.
 */
#include <gtest/gtest.h>

#include "clipboard/engine/ClipboardHistory.h"
#include "platform/core/Executors.h"
#include "support/FakeSystemClipboard.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

// Gives an empty array for a file that can't be opened, so a missing file and an empty one look
// the same to the caller.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folders on the way and replaces what the file held. It has to return void, because
// the fatal assertion inside it returns without a value.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QList<ClipCandidate> text(const QString &value)
{
    return {ClipCandidate::fromText(value)};
}

// The bytes are taken as they are; the tests pass short strings that are no PNG at all.
QList<ClipCandidate> image(const QByteArray &png)
{
    return {ClipCandidate::fromImage(png)};
}

// Shows the order of a list in a form short enough to compare: an image by a fixed mark, a clip
// without text by a dash.
QStringList texts(const QList<Clip> &clips)
{
    QStringList list;
    for (const Clip &clip : clips)
        list.append(clip.kind == ClipKind::image ? QStringLiteral("<image>") : clip.text.value_or("-"));
    return list;
}

// Every file below the folder with its bytes, except those under the skipped subfolder.
QMap<QString, QByteArray> filesBelow(const QString &folder, const QString &skipped)
{
    // A sorted map, so two readings of the same tree compare equal whatever order the iterator
    // visits it in.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The added slash keeps files whose path merely begins with the skipped folder's name in
        // the result.
        if (!path.startsWith(skipped + "/"))
            files.insert(path, readAll(path));
    }
    return files;
}

// Files may grow no larger than the limit while this lives, as on a full disk: writes past it
// fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, so writes on the history's worker run into it too.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal must be ignored before the limit drops, as by default it ends the process at
        // the first write past the limit.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        // The soft limit goes down and the hard one stays: a process without privileges could not
        // raise a lowered hard limit again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: with the handler restored first, a write in between could still
        // end the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};

// Gives each test a folder of its own. The tests open the histories themselves, some of them
// several times on the same folder, to see what the one before left on disk.
class ClipboardHistoryTest : public ::testing::Test
{
protected:
    QString folder() const { return m_dir.path() + "/Clipboard"; }
    QString historyFile() const { return folder() + "/history.json"; }
    // A clip without a file name gives a path that ends in a question mark, so a check for
    // existence doesn't hit the picture folder itself.
    QString imagePath(const Clip &clip) const { return folder() + "/Images/" + clip.imageFileName.value_or("?"); }
    // Loads whatever the folder holds. Closing the returned history writes its pending changes, so
    // the life of this pointer decides when the disk is up to date.
    std::unique_ptr<ClipboardHistory> open()
    {
        return std::make_unique<ClipboardHistory>(folder(), m_board, m_executors, clock);
    }

    Executors m_executors; // outlives the histories
    QTemporaryDir m_dir;
    FakeSystemClipboard m_board;
    ManualClock clock;
};

} // namespace

TEST_F(ClipboardHistoryTest, RepeatedCopyRenewsTheExistingClip)
{
    auto history = open();
    const Clip first = *history->record(text("hello"), QString("org.a.App"), QString("A"));
    history->setTitle(first.id, "Greeting");
    history->setPinned({first.id}, true);
    const ClipTag tag = history->createTag("Work", ShelfColor::blue);
    history->toggleTag(tag.id, {first.id});
    // Raises the use count to 1, so that the checks below can tell a renewed clip from a new one.
    history->copy(first);
    history->record(text("other"));
    // Without this step the renewed copy time would equal the first one, and the check for a later
    // time could not hold.
    clock.advance(5ms);

    // The same text from another application: copy time and source id come from the new copy,
    // while id, title, pin, tags and use count stay with the clip.
    const Clip again = *history->record(text("hello"), QString("org.b.App"), std::nullopt);
    EXPECT_EQ(texts(history->clips()), (QStringList{"hello", "other"}));
    const Clip &merged = history->clips().first();
    EXPECT_EQ(merged, again);
    EXPECT_EQ(merged.id, first.id);
    EXPECT_EQ(merged.title, QString("Greeting"));
    EXPECT_TRUE(merged.isPinned);
    EXPECT_EQ(merged.tagIDs, QList<QUuid>{tag.id});
    EXPECT_EQ(merged.useCount, 1);
    EXPECT_GT(merged.copiedAt, first.copiedAt);
    EXPECT_EQ(merged.sourceBundleID, QString("org.b.App"));
    EXPECT_EQ(merged.sourceName, QString("A")) << "a draft without a name keeps the old one";

    // Text is compared exactly: a trailing space is other content.
    history->record(text("hello "));
    EXPECT_EQ(history->clips().size(), 3);

    // A repeated one-time code gets a fresh expiry.
    const Clip code = *history->record(text("482913"));
    // The six digits are taken for a one-time code, which is what gives this clip an expiry.
    ASSERT_TRUE(code.expiresAt);
    clock.advance(5ms);
    const Clip codeAgain = *history->record(text("482913"));
    EXPECT_EQ(codeAgain.id, code.id);
    EXPECT_GT(*codeAgain.expiresAt, *code.expiresAt);
}

TEST_F(ClipboardHistoryTest, ImageIsWrittenOnceAndDeletedWithItsClip)
{
    auto history = open();
    const Clip clip = *history->record(image("png bytes"));
    EXPECT_EQ(clip.imageFileName, clip.id.toString(QUuid::WithoutBraces).toUpper() + ".png");
    // Asking for the result waits for the write on the worker. It is true for a failure, so false
    // is the good case.
    EXPECT_FALSE(history->imageWrite(clip.id).result()) << "written";
    EXPECT_EQ(readAll(imagePath(clip)), "png bytes");
    EXPECT_EQ(history->imageURL(clip), QUrl::fromLocalFile(imagePath(clip)));

    // Changing the file behind the history's back makes a second write visible, as that would
    // bring the old bytes back.
    writeAll(imagePath(clip), "untouched");
    const Clip again = *history->record(image("png bytes"));
    EXPECT_EQ(again.id, clip.id);
    EXPECT_EQ(again.imageFileName, clip.imageFileName);
    EXPECT_EQ(readAll(imagePath(clip)), "untouched") << "a repeated image is not written again";
    EXPECT_EQ(QDir(folder() + "/Images").entryList(QDir::Files).size(), 1);

    history->deleteClips({clip.id});
    EXPECT_FALSE(QFileInfo::exists(imagePath(clip)));
    EXPECT_TRUE(history->clips().isEmpty());

    // Writes what the deletion left pending, so a save still pending after the next two calls
    // could come only from them.
    history->flush();
    history->deleteClips({QUuid::createUuid()});
    history->purgeExpired(clock.now());
    EXPECT_FALSE(history->hasPendingSave()) << "removing nothing saves nothing";
}

namespace {

// A history file of image clips, each naming its picture file.
QByteArray imageHistory(const QList<std::pair<int, QString>> &clips)
{
    QStringList objects;
    for (const auto &[number, fileName] : clips) {
        objects.append(QStringLiteral(R"({"id":"AAAAAAAA-0000-0000-0000-%1","kind":"image","imageFileName":"%2",)"
                                      R"("copiedAt":%3,"useCount":0,"isPinned":false,"tagIDs":[],"detections":[],)"
                                      R"("characterCount":0})")
                           .arg(number, 12, 10, QLatin1Char('0'))
                           .arg(fileName)
                           .arg(1000 - number));
    }
    return QStringLiteral(R"({"clips":[%1],"tags":[],"ignoredBundleIDs":[],"limit":500})")
        .arg(objects.join(u','))
        .toUtf8();
}

} // namespace

// Pictures are written on the history's worker; no saved state names one before it is on disk,
// whether the save comes from the timer or from a flush.
TEST_F(ClipboardHistoryTest, TheSavedStateWaitsForItsPictures)
{
    // Eight mebibytes make the picture slow enough to write that a save which didn't wait for it
    // would likely get ahead.
    const QByteArray png(8 * 1024 * 1024, 'p');
    for (const bool byTimer : {true, false}) {
        SCOPED_TRACE(byTimer ? "timer" : "flush");
        QDir(folder()).removeRecursively();
        auto history = open();
        // The added digit, 1 or 0, gives each round its own content and makes the file one byte
        // longer than png.
        const Clip clip = *history->record(image(png + QByteArray::number(byTimer)));
        if (byTimer) {
            clock.advance(ClipboardHistory::saveDelay);
            // The appearance of the history file is the moment to look at the picture: with the
            // order wrong, the picture could still be missing or short.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(historyFile()); }, 5000));
        } else {
            history->flush();
        }
        EXPECT_EQ(QFileInfo(imagePath(clip)).size(), png.size() + 1) << "the picture is on disk before the state";
        // Read back through a storage object of its own, so the check sees the disk and not the
        // history's memory.
        const std::optional<ClipboardStorage::Snapshot> saved = ClipboardStorage(folder()).load();
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->clips.size(), 1);
        EXPECT_EQ(saved->clips.first().imageFileName, clip.imageFileName);
        EXPECT_FALSE(history->hasPendingImageWrites());
    }
}

TEST_F(ClipboardHistoryTest, APictureGoesOnlyWithTheLastClipThatNamesIt)
{
    // Three clips share one picture and the fourth has its own; they stand in the list as 1, 2, 3,
    // 4.
    writeAll(historyFile(), imageHistory({{1, "shared.png"}, {2, "shared.png"}, {3, "shared.png"}, {4, "own.png"}}));
    writeAll(folder() + "/Images/shared.png", "shared picture");
    writeAll(folder() + "/Images/own.png", "own picture");
    auto history = open();
    ASSERT_EQ(history->clips().size(), 4);
    const Clip first = history->clips().at(0);
    const Clip second = history->clips().at(1);
    const Clip third = history->clips().at(2);
    const Clip own = history->clips().at(3);

    // Two clips still name the shared picture, so its file has to stay.
    history->deleteClips({first.id});
    EXPECT_EQ(readAll(imagePath(second)), "shared picture");
    history->copy(second);
    EXPECT_EQ(m_board.mimeData()->data("image/png"), "shared picture") << "the other clip still shows it";

    history->setPinned({second.id}, true);
    history->clearUnpinned(); // removes the third and the own clip
    EXPECT_EQ(readAll(imagePath(second)), "shared picture");
    EXPECT_FALSE(QFileInfo::exists(imagePath(own)));

    // The third clip went with the clearing, so this is the last one that names the shared file.
    history->deleteClips({second.id});
    EXPECT_FALSE(QFileInfo::exists(imagePath(third))) << "no clip names it any more";
    EXPECT_TRUE(history->clips().isEmpty());
}

TEST_F(ClipboardHistoryTest, PicturesNoClipNamesAreSweptWhenTheHistoryLoads)
{
    writeAll(historyFile(), imageHistory({{1, "kept.png"}, {2, "also kept.png"}}));
    // Three kinds of leftover: a picture without a clip, a file whose name extends that of a kept
    // picture, and a hidden file. A sweep that compared names by their beginning would spare the
    // second.
    const QStringList leftovers{"orphan.png", "kept.png.Ab12Cd", ".hidden"};
    for (const QString &name : QStringList{"kept.png", "also kept.png"} + leftovers)
        writeAll(folder() + "/Images/" + name, name.toUtf8());
    // A folder is no picture file, so the sweep leaves it where it is.
    QDir().mkpath(folder() + "/Images/a folder");
    {
        auto history = open();
        EXPECT_EQ(history->clips().size(), 2);
    }
    EXPECT_EQ(QDir(folder() + "/Images").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a folder", "also kept.png", "kept.png"}));
    EXPECT_EQ(readAll(folder() + "/Images/kept.png"), "kept.png");

    // An unreadable history may still name pictures: they stay.
    writeAll(folder() + "/Images/orphan.png", "orphan");
    // With an empty list in memory every picture looks unnamed, so a sweep now would remove the
    // pictures of a history that may still be recovered from its file.
    writeAll(historyFile(), "{ not json");
    {
        auto history = open();
        EXPECT_TRUE(history->clips().isEmpty());
    }
    EXPECT_EQ(readAll(folder() + "/Images/orphan.png"), "orphan");
}

TEST_F(ClipboardHistoryTest, TrimmingSparesPinnedClips)
{
    {
        auto history = open();
        const Clip old = *history->record(text("old"));
        history->setPinned({history->record(text("p1"))->id, history->record(text("p2"))->id}, true);
        // The three clips fit exactly. The fourth pushes one out, and "old" is the one without a
        // pin that has been there longest.
        history->setLimit(3);
        history->record(text("new"));
        EXPECT_EQ(texts(history->clips()), (QStringList{"new", "p2", "p1"}));
        Q_UNUSED(old);
    }
    {
        ClipboardHistory history(std::nullopt, m_board, m_executors);
        QSet<QUuid> pins;
        for (const char *name : {"a", "b", "c", "d"})
            pins.insert(history.record(text(name))->id);
        history.setPinned(pins, true);
        // Four pins against a limit of 3: there is nothing unpinned to drop, so the list stays at
        // four.
        history.setLimit(3);
        EXPECT_EQ(history.clips().size(), 4) << "pinned clips may exceed the limit";
        // With the pins already over the limit, the new clip is itself the one unpinned clip that
        // can be trimmed.
        const std::optional<Clip> returned = history.record(text("e"));
        EXPECT_TRUE(returned) << "the clip is returned although the trim removes it again";
        EXPECT_EQ(texts(history.clips()), (QStringList{"d", "c", "b", "a"}));
    }
    {
        // Opens the folder that the first block saved, with p2 and p1 pinned and a limit of 3.
        // That leaves room for one unpinned clip, so a, b and c each go when the next one is
        // recorded, and d becomes the third pin. The picture then finds no room.
        auto history = open();
        QSet<QUuid> pins;
        for (const char *name : {"a", "b", "c", "d"})
            pins.insert(history->record(text(name))->id);
        history->setPinned(pins, true);
        history->setLimit(3);
        const Clip picture = *history->record(image("pic"));
        // Waits out the write on the worker; checked earlier, the file could be missing just
        // because it wasn't written yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !history->hasPendingImageWrites(); }, 5000));
        EXPECT_FALSE(QFileInfo::exists(imagePath(picture))) << "the trimmed image clip takes its file along";
    }
}

TEST_F(ClipboardHistoryTest, ExpiryPurgeAndClearing)
{
    ClipboardHistory history(std::nullopt, m_board, m_executors);
    const Clip code = *history.record(text("1234"));
    const Clip pinnedCode = *history.record(text("5678"));
    const Clip plain = *history.record(text("plain"));
    history.setPinned({pinnedCode.id}, true);

    // The moment of expiry already counts as expired: one millisecond before it the code stays, at
    // that moment it goes.
    history.purgeExpired(code.expiresAt->addMSecs(-1));
    EXPECT_EQ(history.clips().size(), 3);
    history.purgeExpired(*code.expiresAt);
    EXPECT_EQ(texts(history.clips()), (QStringList{"plain", "5678"}));
    // A day later the second code has passed its own expiry as well, so nothing but the pin can be
    // what keeps it.
    history.purgeExpired(code.expiresAt->addDays(1));
    EXPECT_EQ(texts(history.clips()), (QStringList{"plain", "5678"})) << "pinned codes never expire";

    history.clearUnpinned();
    EXPECT_EQ(texts(history.clips()), (QStringList{"5678"}));
    Q_UNUSED(plain);
}

TEST_F(ClipboardHistoryTest, CodesThatExpiredWhileClosedGoWhenTheHistoryLoads)
{
    {
        auto history = open();
        history->record(text("1234"));
        history->record(text("plain"));
        history->flush();
    }
    // One minute is within the life of a code, and three minutes in all are past it. Each open()
    // below is a temporary that closes at the end of its statement.
    clock.advance(1min);
    EXPECT_EQ(texts(open()->clips()), (QStringList{"plain", "1234"})) << "not expired yet";
    clock.advance(2min);
    EXPECT_EQ(texts(open()->clips()), (QStringList{"plain"}));
    // The history of the statement before has closed by now and written its purge, so the file can
    // be read directly.
    EXPECT_FALSE(readAll(historyFile()).contains("1234")) << "the purge is saved";
}

TEST_F(ClipboardHistoryTest, Tags)
{
    ClipboardHistory history(std::nullopt, m_board, m_executors);
    const Clip a = *history.record(text("a"));
    const Clip b = *history.record(text("b"));
    const ClipTag work = history.createTag("  Work \n", ShelfColor::red);
    const ClipTag home = history.createTag(" ", ShelfColor::green);
    EXPECT_EQ(work.name, "Work");
    EXPECT_EQ(home.name, "") << "a blank name is not refused";

    // A rename to blanks is dropped and the old name kept, unlike a blank name given at creation.
    history.renameTag(work.id, "   ");
    EXPECT_EQ(history.tags().first().name, "Work");
    history.renameTag(work.id, " Job ");
    history.recolorTag(work.id, ShelfColor::yellow);
    EXPECT_EQ(history.tags().first(), (ClipTag{work.id, "Job", ShelfColor::yellow}));

    // The test's a and b are copies from the time of recording, so the tags have to be read from
    // the clip that is in the list now.
    auto tagsOf = [&](const Clip &clip) {
        for (const Clip &c : history.clips())
            if (c.id == clip.id)
                return c.tagIDs;
        return QList<QUuid>{};
    };
    history.toggleTag(work.id, {a.id});
    history.toggleTag(home.id, {a.id});
    history.toggleTag(work.id, {a.id, b.id}); // b lacks it: added to both, moved last on a
    EXPECT_EQ(tagsOf(a), (QList<QUuid>{home.id, work.id}));
    EXPECT_EQ(tagsOf(b), QList<QUuid>{work.id});
    history.toggleTag(work.id, {a.id, b.id}); // both carry it: removed from both
    EXPECT_EQ(tagsOf(a), QList<QUuid>{home.id});
    EXPECT_TRUE(tagsOf(b).isEmpty());

    // A search looks at tag names too: "job" finds this clip through its tag, as its own text is a
    // single letter.
    ClipQuery byName;
    byName.text = "job";
    history.toggleTag(work.id, {b.id});
    EXPECT_EQ(texts(history.results(byName)), QStringList{"b"});

    // Takes the tag off the clips that carry it as well, so the search that found b before finds
    // nothing.
    history.deleteTag(work.id);
    EXPECT_EQ(history.tags().size(), 1);
    EXPECT_TRUE(tagsOf(b).isEmpty());
    EXPECT_TRUE(history.results(byName).isEmpty());
}

TEST_F(ClipboardHistoryTest, CopyMergeAndUse)
{
    ClipboardHistory history(std::nullopt, m_board, m_executors);
    const Clip empty = *history.record(image("img")); // no recognised text
    const Clip one = *history.record(text("one"));
    const Clip two = *history.record(text("two"));

    EXPECT_EQ(history.merge({one.id, two.id, empty.id}), "two\none") << "list order, empty texts dropped";
    EXPECT_EQ(m_board.mimeData()->text(), "two\none");
    // Nothing to merge is still a write: the clipboard ends up with empty text in place of the
    // earlier merge.
    EXPECT_EQ(history.merge({empty.id}), "");
    EXPECT_EQ(m_board.mimeData()->text(), "");
    EXPECT_EQ(history.clips().first().useCount, 0) << "merging marks nothing used";

    // A use counts the clip and moves it to the front, even when the text it writes is empty.
    history.copyAsPlainText(empty);
    EXPECT_EQ(m_board.mimeData()->text(), "");
    EXPECT_EQ(history.clips().first().id, empty.id);
    EXPECT_EQ(history.clips().first().useCount, 1);
    EXPECT_TRUE(history.clips().first().lastUsedAt);

    // Goes ahead of the image, which was used before it; "two" hasn't been used and falls to the
    // end.
    history.copy(one);
    EXPECT_EQ(m_board.mimeData()->formats().first(), "app.kavvo.own");
    EXPECT_EQ(texts(history.clips()), (QStringList{"one", "<image>", "two"}));

    history.deleteClips({two.id});
    const QList<Clip> before = history.clips();
    // The test's own copy of a deleted clip. It can be written, but there is no entry to count or
    // move, so the list stays as it was.
    history.copy(two);
    EXPECT_EQ(m_board.mimeData()->text(), "two") << "a clip no longer in the history is still written";
    EXPECT_EQ(history.clips(), before);
}

TEST_F(ClipboardHistoryTest, SourcesIgnoredAppsAndShelfImports)
{
    ClipboardHistory history(std::nullopt, m_board, m_executors);
    // This source comes without a name, so its id has to serve as one. The next one comes with two
    // different names, of which the newer clip's is taken.
    history.record(text("1"), QString("org.b"), std::nullopt);
    history.record(text("2"), QString("org.a"), QString("Alpha old"));
    history.record(text("3"), QString("org.a"), QString("Alpha"));
    history.record(text("4"), QString("org.c"), QString("Beta"));
    history.record(text("5"));
    // The source with more clips comes first, and the clip recorded without a source is not
    // counted.
    EXPECT_EQ(history.sources(),
              (QList<ClipSource>{{"org.a", "Alpha", 2}, {"org.c", "Beta", 1}, {"org.b", "org.b", 1}}));

    history.insertIgnoredBundleID("org.secret");
    // Refused outright: no clip comes back and the list stays at five.
    EXPECT_FALSE(history.record(text("pw"), QString("org.secret"), QString("Vault")));
    EXPECT_EQ(history.clips().size(), 5);

    // The items go in one after the other, each at the front, so the last one ends up first. A
    // name is trimmed into a title, and an empty name leaves the title unset.
    history.importShelfItems({
        {ShelfItemImport::Kind::file, QUrl::fromLocalFile("/tmp/x.txt"), {}, QString("  Notes ")},
        {ShelfItemImport::Kind::link, QUrl("https://example.com"), {}, QString("")},
        {ShelfItemImport::Kind::text, {}, "shelf text", std::nullopt},
    });
    ASSERT_EQ(history.clips().size(), 8);
    EXPECT_EQ(history.clips()[0].text, QString("shelf text"));
    EXPECT_EQ(history.clips()[1].kind, ClipKind::link);
    EXPECT_EQ(history.clips()[1].title, std::nullopt);
    EXPECT_EQ(history.clips()[2].kind, ClipKind::file);
    EXPECT_EQ(history.clips()[2].title, QString("Notes"));
    EXPECT_EQ(history.fileURLs(history.clips()[2]), QList<QUrl>{QUrl::fromLocalFile("/tmp/x.txt")});
}

TEST_F(ClipboardHistoryTest, ABurstOfChangesIsWrittenOnce)
{
    auto history = open();
    // The first change alone would be due at 500 ms, but the loop runs to 800 ms without a write.
    // The last change comes at 600 ms and its save at 1100 ms, that is 200 + 299 + 1 ms after it.
    for (int i = 0; i < 4; ++i) {
        history->record(text(QString::number(i) + " apples"));
        clock.advance(200ms);
        EXPECT_FALSE(QFileInfo::exists(historyFile())) << "each change restarts the wait";
    }
    clock.advance(299ms);
    EXPECT_FALSE(QFileInfo::exists(historyFile()));
    clock.advance(1ms);
    // Written on the history's queue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(historyFile()); }, 5000));
    const QDateTime written = QFileInfo(historyFile()).lastModified();
    EXPECT_FALSE(history->hasPendingSave());
    // Longer than the delay of 500 ms, so a second save left over from the burst would have fallen
    // due by now.
    clock.advance(700ms);
    EXPECT_EQ(QFileInfo(historyFile()).lastModified(), written) << "nothing more is written";

    const std::optional<ClipboardStorage::Snapshot> saved = ClipboardStorage(folder()).load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->clips, history->clips());
    EXPECT_EQ(saved->limit, 500);
}

TEST_F(ClipboardHistoryTest, PendingChangesAreWrittenWhenTheHistoryCloses)
{
    {
        auto history = open();
        history->record(text("keep"));
        const Clip gone = *history->record(text("delete me"));
        // Puts both clips on disk first, so the deletion has something to undo in the file.
        history->flush();
        history->deleteClips({gone.id});
        history->insertIgnoredBundleID("org.z");
        // Added after org.z, so a list saved in the order of insertion would fail the check for
        // sorting.
        history->insertIgnoredBundleID("org.a");
        EXPECT_TRUE(history->hasPendingSave());
    } // closed at once, as when the application quits
    auto reopened = open();
    EXPECT_EQ(texts(reopened->clips()), QStringList{"keep"});
    EXPECT_EQ(reopened->ignoredBundleIDs(), (QSet<QString>{"org.a", "org.z"}));
    const auto saved = ClipboardStorage(folder()).load();
    EXPECT_EQ(saved->ignoredBundleIDs, (QStringList{"org.a", "org.z"})) << "sorted";
}

TEST_F(ClipboardHistoryTest, PendingChangesAreWrittenWhenTheApplicationQuits)
{
    auto history = open();
    const Clip gone = *history->record(text("deleted just before quitting"));
    history->flush();
    history->deleteClips({gone.id});
    ASSERT_TRUE(history->hasPendingSave());

    // Queued for the loop to run, since quit has no effect before exec has started.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec(); // emits aboutToQuit on its way out
    // The history is still alive at this point, so its destructor can't have done the saving.
    EXPECT_FALSE(history->hasPendingSave());
    EXPECT_TRUE(ClipboardStorage(folder()).load()->clips.isEmpty())
        << "the deletion is on disk while the history lives";
}

TEST_F(ClipboardHistoryTest, LoadingRaisesTheLimitAndWritesBack)
{
    ClipboardStorage::Snapshot snapshot;
    for (const char *name : {"a", "b", "c"}) {
        Clip clip;
        clip.text = QString::fromLatin1(name);
        snapshot.clips.append(clip);
    }
    // A limit below 1 is raised to 1 on loading; of the three clips in the file, the first in the
    // list is the one that stays.
    snapshot.limit = -4;
    ClipboardStorage(folder()).save(snapshot);
    auto history = open();
    EXPECT_EQ(history->limit(), 1);
    EXPECT_EQ(texts(history->clips()), QStringList{"a"});
    EXPECT_TRUE(history->hasPendingSave());

    // An unreadable file: an empty history that schedules nothing, the bad bytes set aside.
    history.reset();
    writeAll(historyFile(), "{ not json");
    history = open();
    EXPECT_TRUE(history->clips().isEmpty());
    EXPECT_FALSE(history->hasPendingSave());
    EXPECT_EQ(readAll(historyFile() + ".corrupt"), "{ not json");
}

TEST_F(ClipboardHistoryTest, InMemoryHistoryNeverTouchesTheDisk)
{
    ClipboardHistory history(std::nullopt, m_board, m_executors);
    const Clip picture = *history.record(image("png"));
    EXPECT_FALSE(picture.imageFileName);
    EXPECT_FALSE(history.imageURL(picture));
    // A change that would ask for a save if the history had a folder.
    history.setLimit(2);
    EXPECT_FALSE(history.hasPendingSave());
    history.flush();
    // The listing takes in folders and hidden files too, so even a leftover temporary file would
    // show.
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(ClipboardHistoryTest, BadInputLeavesEverythingElseAlone)
{
    writeAll(m_dir.path() + "/victim.txt", "precious");
    writeAll(m_dir.path() + "/Images/x.png", "not ours");
    // The files outside the history's folder as they are now; the same reading at the end shows
    // whether one was changed, added or removed.
    const QMap<QString, QByteArray> outside = filesBelow(m_dir.path(), folder());

    // A history file whose image names point elsewhere.
    writeAll(historyFile(), R"({"clips":[
        {"id":"AAAAAAAA-0000-0000-0000-000000000001","kind":"image","imageFileName":"../../victim.txt","copiedAt":1,
         "useCount":0,"isPinned":false,"tagIDs":[],"detections":[],"characterCount":0},
        {"id":"AAAAAAAA-0000-0000-0000-000000000002","kind":"image","imageFileName":"../Images/x.png","copiedAt":1,
         "useCount":0,"isPinned":false,"tagIDs":[],"detections":[],"characterCount":0}],
        "tags":[],"ignoredBundleIDs":[],"limit":500})");
    auto history = open();
    ASSERT_EQ(history->clips().size(), 2);
    // The name leads out of the picture folder, so no picture is offered and plain text takes its
    // place.
    history->copy(history->clips().first());
    EXPECT_EQ(m_board.mimeData()->formats(), (QStringList{"app.kavvo.own", "text/plain"}));

    // A huge text and binary garbage.
    const QString huge = QString("lorem ipsum dolor sit amet ").repeated(400'000);
    // 27 characters times 400,000 make 10.8 million.
    ASSERT_GT(huge.size(), 10'000'000);
    const Clip big = *history->record(text(huge));
    EXPECT_EQ(big.characterCount, huge.size());
    EXPECT_EQ(big.displayTitle().size(), Clip::maxTitleLength);
    // The same 15,000 bytes are recorded twice: first decoded as UTF-8, then laid down unchanged
    // as 7,500 UTF-16 units that no decoder has put in order.
    const QByteArray noise = QByteArray::fromHex("00ff d800 dfff fffe 0d0a 1b5b 3130 6d").repeated(1000);
    const std::optional<Clip> garbage = history->record(text(QString::fromUtf8(noise)));
    ASSERT_TRUE(garbage);
    history->record(
        {ClipCandidate::fromText(QString(reinterpret_cast<const QChar *>(noise.constData()), noise.size() / 2))});
    ClipQuery query;
    query.text = "ipsum";
    // The search has to get past the garbage clips and still find the huge one, and no other.
    EXPECT_EQ(history->results(query).size(), 1);

    // Removing the image clips is the moment when their names could reach files elsewhere, which
    // the comparison below would show.
    history->clearUnpinned();
    history->flush();
    EXPECT_EQ(filesBelow(m_dir.path(), folder()), outside);
    EXPECT_TRUE(history->clips().isEmpty());
}

TEST_F(ClipboardHistoryTest, AFullDiskKeepsTheHistoryInMemory)
{
    auto history = open();
    history->record(text("saved before"));
    history->flush();
    const QByteArray before = readAll(historyFile());
    ASSERT_FALSE(before.isEmpty());

    const QString big = QString(64 * 1024, 'x');
    {
        // Far below the 64 KiB of the text and of the picture, so neither can be written whole.
        FileSizeLimit full(4096);
        history->record(text(big));
        history->flush();
        const std::optional<Clip> picture = history->record(image(QByteArray(64 * 1024, 'p')));
        ASSERT_TRUE(picture);
        // The future ends with the failure, while the list is looked at only after the pending
        // writes are down to none.
        EXPECT_TRUE(history->imageWrite(picture->id).result()) << "failed";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !history->hasPendingImageWrites(); }, 5000))
            << "an image that can't be saved drops its clip";
    }
    EXPECT_EQ(readAll(historyFile()), before) << "the old file survives a failed save";
    // The text that couldn't be saved stays in the list, while the clip of the failed picture is
    // gone, as it would name a file that doesn't exist.
    EXPECT_EQ(texts(history->clips()), (QStringList{big, "saved before"}));
    EXPECT_TRUE(QDir(folder() + "/Images").entryList(QDir::Files).isEmpty()) << "no partial image left behind";
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"history.json"})
        << "no temporary file left behind";

    // With the limit lifted, a small change and a flush write the whole state, including the long
    // text that failed before.
    history->setPinned({history->clips().first().id}, true);
    history->flush();
    EXPECT_EQ(ClipboardStorage(folder()).load()->clips, history->clips()) << "the next save catches up";
}

TEST_F(ClipboardHistoryTest, SearchFollowsEveryChangeOfWhatAClipIsFoundBy)
{
    ClipboardHistory history(std::nullopt, m_board, m_executors);
    const Clip clip = *history.record(text("plain words"));
    const ClipTag tag = history.createTag("Errands", ShelfColor::green);
    // True when exactly one clip matches, so it turns false for two matches as well as for none.
    const auto finds = [&](const QString &words) {
        ClipQuery query;
        query.text = words;
        return history.results(query).size() == 1;
    };
    // Each search folds what it hasn't folded yet; a change must not leave a stale fold behind.
    EXPECT_TRUE(finds("PLAIN"));
    EXPECT_FALSE(finds("errands"));
    history.toggleTag(tag.id, {clip.id});
    EXPECT_TRUE(finds("errands"));
    history.renameTag(tag.id, "Chores");
    EXPECT_FALSE(finds("errands"));
    EXPECT_TRUE(finds("chores"));
    history.setTitle(clip.id, QString("Grocery list"));
    EXPECT_TRUE(finds("grocery plain"));
    history.setOCRText(clip.id, "Crème brûlée");
    EXPECT_TRUE(finds("creme brulee"));
    // Makes sure that the match further down comes from the new clip and not from the accented
    // words in the OCR text.
    EXPECT_FALSE(finds("café"));
    history.record(text("CAFÉ au lait"));
    EXPECT_TRUE(history
                    .results([] {
                        ClipQuery query;
                        query.text = "cafe";
                        return query;
                    }())
                    .first()
                    .text
                == "CAFÉ au lait");
}

TEST_F(ClipboardHistoryTest, ALongTextIsMadeIntoItsClipAwayFromTheCaller)
{
    ClipboardHistory history(std::nullopt, m_board, m_executors);
    // A short text is recorded at once.
    QFuture<std::optional<Clip>> shortOne = history.recordLater(text("short"));
    // No event loop has run since the call, so the future must already be finished when it is
    // returned.
    ASSERT_TRUE(shortOne.isFinished());
    EXPECT_EQ(history.clips().first().text, "short");

    // Lines of 48 characters, as many as the threshold divided by 40, make about 1.2 times
    // longTextLength.
    const QString log = QString("12:00:01 INFO worker-3 handled request in 12 ms\n")
                            .repeated(int(ClipboardHistory::longTextLength / 40));
    QFuture<std::optional<Clip>> longOne = history.recordLater(text(log), QString("org.example.Term"), QString("Term"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return longOne.isFinished(); }, 20000));
    const std::optional<Clip> recorded = longOne.result();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(history.clips().first().id, recorded->id);
    EXPECT_EQ(recorded->sourceName, "Term");
    EXPECT_EQ(recorded->characterCount, log.size());
    ClipQuery query;
    // Differs from the log in case and leaves a word out, so the raw text does not contain it as
    // it stands.
    query.text = "WORKER-3 request";
    EXPECT_EQ(history.results(query).size(), 1);

    // The same log again renews the clip.
    QFuture<std::optional<Clip>> again = history.recordLater(text(log));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.isFinished(); }, 20000));
    // The draft is made away from the caller again, yet it must be matched with the clip in the
    // list; added as new, it would be a third.
    EXPECT_EQ(again.result()->id, recorded->id);
    EXPECT_EQ(history.clips().size(), 2);
}

TEST_F(ClipboardHistoryTest, AHistoryHoldingALongTextIsSavedOnTheSaversThread)
{
    // 19 characters a line and the threshold divided by 16 as the count make just under 1.2 times
    // longTextLength.
    const QString log = QString("12:00:01 INFO done\n").repeated(int(ClipboardHistory::longTextLength / 16));
    {
        auto history = open();
        history->record(text("short"));
        history->record(text(log));
        clock.advance(ClipboardHistory::saveDelay);
        // Nothing pending means that the state has been handed over, not that it is on disk.
        EXPECT_FALSE(history->hasPendingSave());
        // The state written in the background loads as it was.
        ASSERT_TRUE(QTest::qWaitFor([&] { return open()->clips().size() == 2; }, 20000));
        history->record(text("later"));
        history->flush(); // waits for any save still being written, then writes the newest state
    }
    EXPECT_EQ(texts(open()->clips()), (QStringList{"later", log, "short"}));
}

TEST_F(ClipboardHistoryTest, CopiesRecordedWhileTheSavedHistoryIsReadJoinIt)
{
    // Saved: three clips, the middle one pinned, with a title and a tag; one ignored
    // application; a limit of 3.
    const ClipTag saved = [&] {
        // Lives inside the lambda, so it is closed by the time the saved file is read.
        auto history = open();
        history->record(text("old"));
        // Keeps the copy times apart, so the order from newest to oldest is clear when the lists
        // are merged.
        clock.advance(1s);
        const Clip hello = *history->record(text("hello"));
        history->setPinned({hello.id}, true);
        history->setTitle(hello.id, "Greeting");
        const ClipTag tag = history->createTag("Work", ShelfColor::blue);
        history->toggleTag(tag.id, {hello.id});
        clock.advance(1s);
        history->record(text("third"));
        history->insertIgnoredBundleID("org.secret.App");
        history->setLimit(3);
        history->flush();
        return tag;
    }();
    const QByteArray savedFile = readAll(historyFile());
    const Clip savedHello = [&] {
        // Without the argument for background loading the file is read before the constructor
        // returns. The saved list is third, hello, old, so index 1 is the pinned clip.
        ClipboardHistory reread(folder(), m_board, m_executors, clock);
        return reread.clips().at(1);
    }();

    const struct
    {
        const char *what;
        bool flushAtOnce; // a flush (as at quit) before the reading was taken in
    } cases[] = {{"taken in when read", false}, {"flushed while reading", true}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        // Both rounds must start from the same saved state, and the round before has written its
        // merged history into this file.
        QFile::remove(historyFile());
        QFile file(historyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(savedFile);
        file.close();
        // Puts the copies made below clearly later than the saved ones.
        clock.advance(1min);

        ClipboardHistory history(folder(), m_board, m_executors, clock, ClipboardHistory::Loading::inBackground);
        // The reading hasn't been taken in yet, so the list starts empty and a copy recorded now
        // finds no saved clip to renew.
        EXPECT_TRUE(history.isLoading());
        EXPECT_TRUE(history.clips().isEmpty());
        // Meanwhile: the saved content copied again, a new copy, and one from the ignored
        // application, with a tag made and the saves they ask for put off.
        history.record(text("hello"), QString("org.b.App"), QString("B"));
        clock.advance(1s);
        history.record(text("new"));
        // The ignored applications are still in the file at this point, so this copy has to be
        // dropped when they are known.
        history.record(text("secret"), QString("org.secret.App"), QString("Secret"));
        const ClipTag later = history.createTag("Later", ShelfColor::red);
        // Twice the delay, so a save that wasn't held back would have fallen due and replaced the
        // saved history with these few new clips.
        clock.advance(ClipboardHistory::saveDelay * 2);
        EXPECT_EQ(readAll(historyFile()), savedFile) << "nothing written over the saved history";

        // A flush has to complete the loading by itself; in the other round the event loop is left
        // to bring the reading in.
        if (each.flushAtOnce)
            history.flush();
        else
            ASSERT_TRUE(QTest::qWaitFor([&history] { return !history.isLoading(); }, 10000));
        EXPECT_FALSE(history.isLoading());

        // Newest first, the saved clip renewed in its place, the oldest unpinned one trimmed.
        EXPECT_EQ(texts(history.clips()), (QStringList{"new", "hello", "third"}));
        const Clip &hello = history.clips().at(1);
        EXPECT_EQ(hello.id, savedHello.id);
        EXPECT_TRUE(hello.isPinned);
        EXPECT_EQ(hello.title, QString("Greeting"));
        EXPECT_EQ(hello.tagIDs, QList<QUuid>{saved.id});
        EXPECT_EQ(hello.sourceBundleID, QString("org.b.App"));
        EXPECT_GT(hello.copiedAt, savedHello.copiedAt);
        EXPECT_EQ(history.limit(), 3);
        EXPECT_EQ(history.ignoredBundleIDs(), QSet<QString>{"org.secret.App"});
        // The saved tags come before the one made during the loading.
        EXPECT_EQ(history.tags(), (QList<ClipTag>{saved, later}));

        // What is written is the merged history.
        history.flush();
        ClipboardHistory reread(folder(), m_board, m_executors, clock);
        EXPECT_EQ(reread.clips(), history.clips());
        EXPECT_EQ(reread.tags(), history.tags());
    }

    // The history cleared while it is read: the saved unpinned clips do not come back.
    QFile::remove(historyFile());
    QFile file(historyFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(savedFile);
    file.close();
    ClipboardHistory cleared(folder(), m_board, m_executors, clock, ClipboardHistory::Loading::inBackground);
    cleared.record(text("meanwhile"));
    // The clearing has to be remembered until the file is read: the list holds just the one new
    // clip now, but the saved third and old must go too.
    cleared.clearUnpinned();
    ASSERT_TRUE(QTest::qWaitFor([&cleared] { return !cleared.isLoading(); }, 10000));
    EXPECT_EQ(texts(cleared.clips()), QStringList{"hello"}) << "only the pinned clip stays";
}

// Long texts are drafted side by side on the CPU executor, yet taken in in the order of their
// copies: a short one copied after a longer one still ends up first.
TEST_F(ClipboardHistoryTest, LongTextsCopiedBackToBackKeepTheOrderOfTheirCopies)
{
    ClipboardHistory history(std::nullopt, m_board, m_executors);
    // Twelve times the threshold, against exactly the threshold for the second text, so the second
    // draft is likely to be ready first. Taking drafts in as they finish would then turn the order
    // round.
    const QString longer = QString("12:00:01 INFO worker-3 handled request in 12 ms\n")
                               .repeated(int(ClipboardHistory::longTextLength / 4));
    const QString shorter = QString("x").repeated(int(ClipboardHistory::longTextLength));
    QFuture<std::optional<Clip>> first = history.recordLater(text(longer));
    QFuture<std::optional<Clip>> second = history.recordLater(text(shorter));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished() && second.isFinished(); }, 20000));
    ASSERT_TRUE(first.result() && second.result());
    // The second copy stands ahead of the first, whichever draft was finished earlier.
    EXPECT_EQ(texts(history.clips()), (QStringList{shorter, longer}));
}

// Once the executors have shut down (the quit), a long text's fold is dropped: a search folds it
// itself.
TEST_F(ClipboardHistoryTest, ASearchAfterTheExecutorsShutDownStillFindsALongText)
{
    ClipboardHistory history(std::nullopt, m_board, m_executors);
    // Shut down before the log is recorded, so the search can't count on a fold made by an
    // executor.
    m_executors.shutDown();
    const QString log = QString("12:00:01 INFO worker-3 handled request in 12 ms\n")
                            .repeated(int(ClipboardHistory::longTextLength / 40));
    history.record(text(log));
    ClipQuery query;
    query.text = "WORKER-3 request";
    EXPECT_EQ(history.results(query).size(), 1);
}

namespace {

// A history with something of every kind the file holds: texts with accents and emoji, a link,
// files, a pinned clip with a title and a tag, an ignored application and a limit of its own.
void fillVaried(ClipboardHistory &history, ManualClock &clock)
{
    // Each change restarts the save delay, so the three steps of 200 ms, 600 in all, let no save
    // through; the first one comes when the caller moves the clock.
    history.setLimit(40);
    history.record(text("Crème brûlée 🍮 for two"), QString("org.example.Notes"), QString("Notes"));
    clock.advance(200ms); // within the save delay: no save yet
    history.record({ClipCandidate::fromLink(QUrl("https://example.org/a?b=c"))});
    clock.advance(200ms); // within the save delay: no save yet
    history.record({ClipCandidate::fromFiles({QUrl::fromLocalFile("/tmp/report.pdf")})});
    clock.advance(200ms); // within the save delay: no save yet
    const Clip pinned = *history.record(text("line one\nline two\ttabbed \"quoted\""));
    history.setPinned({pinned.id}, true);
    history.setTitle(pinned.id, QString("Two lines"));
    const ClipTag tag = history.createTag("Work", ShelfColor::orange);
    history.toggleTag(tag.id, {pinned.id});
    // Added out of alphabetical order, so the sorted list in the file can be told from the order
    // of insertion.
    history.insertIgnoredBundleID("org.z.Secret");
    history.insertIgnoredBundleID("org.a.Vault");
}

} // namespace

// The timed save hands the state to the history's queue, which encodes and writes it there: the
// file is the one the state encodes to on the spot, and it reads back as the state.
TEST_F(ClipboardHistoryTest, ATimedSaveWritesTheFileTheStateEncodesTo)
{
    auto history = open();
    fillVaried(*history, clock);
    clock.advance(ClipboardHistory::saveDelay);
    EXPECT_FALSE(history->hasPendingSave()) << "handed to the queue";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(historyFile()); }, 5000));

    // A QSet has no fixed order while the file lists the ids sorted; without the sort the byte
    // comparison could fail by chance.
    QStringList ignored(history->ignoredBundleIDs().begin(), history->ignoredBundleIDs().end());
    ignored.sort();
    const ClipboardStorage::Snapshot state{history->clips(), history->tags(), ignored, history->limit()};
    // Compared byte for byte, so the order of fields and the format of values count, not just what
    // they load as.
    EXPECT_EQ(readAll(historyFile()), ClipboardStorage::encode(state));
    const std::optional<ClipboardStorage::Snapshot> saved = ClipboardStorage(folder()).load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, state);
    auto reopened = open();
    EXPECT_EQ(reopened->clips(), history->clips());
    EXPECT_EQ(reopened->tags(), history->tags());
    EXPECT_EQ(reopened->ignoredBundleIDs(), history->ignoredBundleIDs());
    EXPECT_EQ(reopened->limit(), 40);
}

// Saves handed to the queue one after the other land in order, so the newest state is what
// stays on disk; the history going (as at quit) writes a change still pending, or waits for the
// save being written, within the bound of a quit.
TEST_F(ClipboardHistoryTest, SavesLandInOrderAndTheLastStateWins)
{
    const struct
    {
        const char *what;
        bool lastChangePending; // the last change comes after the last timed save
    } cases[] = {{"the last save still being written at quit", false}, {"the last change pending at quit", true}};
    const QString log = QString("12:00:01 INFO done\n").repeated(int(ClipboardHistory::longTextLength / 16));
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        // Removes what the round before left, whose clips would otherwise be loaded again.
        QDir(folder()).removeRecursively();
        QStringList expected;
        {
            auto history = open();
            // A copied log makes every save slow enough for the next ones to queue behind it.
            history->record(text(log));
            // Kept newest first, the way the history lists its clips.
            expected.prepend(log);
            for (int i = 0; i < 5; ++i) {
                const QString copy = QStringLiteral("copy %1").arg(i);
                history->record(text(copy));
                expected.prepend(copy);
                // One save for each copy: it falls due while earlier ones may still be running. If
                // they landed out of order, an older state with fewer clips would stay on disk.
                clock.advance(ClipboardHistory::saveDelay);
                EXPECT_FALSE(history->hasPendingSave());
            }
            // Leaves a change that no timer has handed over, so closing has to write it after the
            // saves already in the queue.
            if (each.lastChangePending) {
                history->record(text("just before quitting"));
                expected.prepend("just before quitting");
                EXPECT_TRUE(history->hasPendingSave());
            }
        } // closed at once, as when the application quits
        // A missing or unreadable file counts as an empty list here, so the comparison fails in
        // the normal way instead of reading an empty optional.
        EXPECT_EQ(texts(ClipboardStorage(folder()).load().value_or(ClipboardStorage::Snapshot()).clips), expected);
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"history.json"})
            << "no temporary file left behind";
    }
}

// A timed save that fails on the queue is logged; the history goes on in memory, and the next
// save writes the whole state.
TEST_F(ClipboardHistoryTest, AFailedTimedSaveIsLoggedAndTheNextOneCatchesUp)
{
    auto history = open();
    history->record(text("first"));
    // Leaves nothing pending, so no save brings the file back once it has been removed.
    history->flush();
    // A folder in the file's place: the file can't be replaced.
    QFile::remove(historyFile());
    // The child folder makes sure the place is taken by a folder that isn't empty, which a rename
    // can't replace.
    ASSERT_TRUE(QDir().mkpath(historyFile() + "/blocker"));
    {
        // Set up before the clock moves, since the message can come from the queue at any time
        // after that.
        LogCapture log("app.kavvo.Clipboard");
        history->record(text("second"));
        clock.advance(ClipboardHistory::saveDelay);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return log.messages().join('\n').contains("Could not save clipboard history"); }, 5000));
    }
    // Both clips are still in memory although the second one did not reach the disk.
    EXPECT_EQ(texts(history->clips()), (QStringList{"second", "first"}));
    history->record(text("third"));
    // The way is cleared before the save falls due. The third clip is just the change that asks
    // for a save; the file then gets all three.
    QDir(historyFile()).removeRecursively();
    clock.advance(ClipboardHistory::saveDelay);
    // Asks for a regular file, as a folder in its place would pass a mere check for existence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(historyFile()).isFile(); }, 5000));
    EXPECT_EQ(texts(ClipboardStorage(folder()).load()->clips), (QStringList{"third", "second", "first"}));
}
