/*
 * Checks how a shelf is stored as JSON and read back, and what happens when the file is damaged,
 * blocked or missing. openShelf() stands for a launch: each call builds a new store on the same
 * path, so whatever a second store knows came from the file. bytes() and write() reach that file
 * without the store, to inspect it or to plant bad content. Two rules run through the tests:
 * opening a shelf doesn't rewrite its file, and content that can't be read is kept as ".corrupt"
 * before a change replaces it.
 */
#include <gtest/gtest.h>

#include "platform/fs/Bookmark.h"
#include "shelf/model/ShelfStore.h"
#include "support/Fifo.h"
#include "support/Promptly.h"
#include "support/QtPrinters.h"
#include "support/WithoutReadOverride.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

class ShelfFile : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // A real file in the temporary folder.
    QString touch(const QString &name)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return file.fileName();
    }

    // The id is new each time, so only the path ties two stores together.
    std::unique_ptr<ShelfStore> openShelf() const
    {
        return std::make_unique<ShelfStore>(QUuid::createUuid(), QStringLiteral("Shelf"), ShelfColor::graphite,
                                            ShelfKind::regular(), false, shelfFile);
    }

    // A file that is missing or can't be opened gives an empty array, just like an empty file.
    QByteArray bytes() const
    {
        QFile file(shelfFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // ASSERT leaves only this helper when it fails; the calling test goes on.
    void write(const QByteArray &content) const
    {
        QFile file(shelfFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir dir;
    // Has to stay below dir, since members are initialized in the order of their declaration. It
    // isn't const because one test points it elsewhere.
    QString shelfFile = dir.filePath(QStringLiteral("Shelf.json"));
};

} // namespace

TEST_F(ShelfFile, RecordsKeepTheirKeyOrderAndLeaveAbsentValuesOut)
{
    const QString photo = touch(QStringLiteral("photo.jpg"));
    auto shelf = openShelf();
    shelf->add({ShelfItem::file(photo),
                ShelfItem::link(QUrl(QStringLiteral("https://example.com/a?b=1")), QStringLiteral("Example")),
                ShelfItem::text(QStringLiteral("  two\nlines \n"))});
    const Json json = Json::parse(bytes().toStdString());
    // The raw string is interrupted to insert the real bookmark. Inside it "\n" is still a JSON
    // escape, which the parser turns into a line break. Only the link has a name, so the other
    // records must have no "name" key at all, not a null.
    const Json expected = Json::parse(R"([
        {"kind":"file","bookmark":")" + Bookmark::create(photo)->toBase64().toStdString()
                                      + R"("},
        {"kind":"link","name":"Example","link":"https://example.com/a?b=1"},
        {"kind":"text","text":"  two\nlines \n"}])");
    EXPECT_EQ(json.dump(), expected.dump()); // ordered: the key order is compared too

    auto relaunched = openShelf();
    ASSERT_EQ(relaunched->items().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(relaunched->items().at(i).id, shelf->items().at(i).id); // fresh ids every launch
        EXPECT_EQ(relaunched->items().at(i).content, shelf->items().at(i).content);
        EXPECT_EQ(relaunched->items().at(i).customName, shelf->items().at(i).customName);
    }

    relaunched->clear();
    // Clearing writes an empty array and doesn't delete the file.
    EXPECT_EQ(bytes(), QByteArray("[]"));
}

TEST_F(ShelfFile, ARelaunchRestoresWhatStillExistsAndRewritesAtTheNextChange)
{
    const QString a = touch(QStringLiteral("a.txt"));
    const QString b = touch(QStringLiteral("b.txt"));
    const QString c = touch(QStringLiteral("c.txt"));
    // The store is a temporary and is gone after this statement, so the records must have been
    // written by then.
    openShelf()->add({ShelfItem::file(a, QStringLiteral("First")), ShelfItem::file(b), ShelfItem::file(c)});
    ASSERT_TRUE(QFile::remove(b));

    const QByteArray before = bytes();
    auto shelf = openShelf();
    ASSERT_EQ(shelf->items().size(), 2);
    EXPECT_EQ(shelf->items().at(0).title(), QStringLiteral("First"));
    // The removed file leaves no gap: c moves up to index 1.
    EXPECT_EQ(shelf->items().at(1).filePath(), c);
    EXPECT_EQ(bytes(), before); // the restore writes nothing
    // The record of the missing file is still there, and it goes only with the next save.
    EXPECT_EQ(Json::parse(before.toStdString()).size(), 3u);

    shelf->add({ShelfItem::text(QStringLiteral("note"))});
    EXPECT_EQ(Json::parse(bytes().toStdString()).size(), 3u); // a, c and the note
    EXPECT_EQ(Bookmark::openAccessCount(a), 1);               // started by the restore, ended by clear()
    shelf->clear();
    EXPECT_EQ(Bookmark::openAccessCount(a), 0);
}

TEST_F(ShelfFile, SkipsRecordsItCannotUseAndReadsAnyKeyOrder)
{
    // Five of the seven records are dropped: an unknown kind, a link that is no URL, a text and a
    // file without their value, and a bookmark that gives no usable file. The text record stays,
    // since a null name counts as no name and unknown keys are ignored.
    write(R"([{"kind":"folder","text":"x"},
              {"link":"not a url","kind":"link"},
              {"kind":"text"},
              {"kind":"file"},
              {"kind":"file","bookmark":"cmVsYXRpdmU="},
              {"text":"kept","kind":"text","name":null,"extra":[1,2],"bookmark":"aWdub3JlZA=="},
              {"kind":"link","link":"https://ok.example"}])");
    auto shelf = openShelf();
    ASSERT_EQ(shelf->items().size(), 2);
    EXPECT_EQ(shelf->items().at(0).content.text, QStringLiteral("kept"));
    EXPECT_EQ(shelf->items().at(0).customName, std::nullopt);
    // A link without a name shows its host as the title.
    EXPECT_EQ(shelf->items().at(1).title(), QStringLiteral("ok.example"));
    // Records that are merely unusable are skipped one by one. They don't make the file count as
    // corrupt, unlike the cases in the next test.
    EXPECT_FALSE(QFile::exists(shelfFile + QStringLiteral(".corrupt")));
}

TEST_F(ShelfFile, AnUnreadableFileIsKeptAsideBeforeTheNextWriteReplacesIt)
{
    // One malformed record spoils the whole file: the first case holds a good text "a", and still
    // the shelf opens empty.
    const QByteArray cases[] = {
        R"([{"kind":"text","text":"a"},{"kind":"text","text":7}])", // a wrong type in one record
        R"([{"text":"a"}])",                                        // no kind
        R"([{"kind":"text","text":"a"},)",                          // truncated
        R"({"kind":"text","text":"a"})",                            // not an array
        R"([{"kind":"file","bookmark":"***"}])",                    // not base64
        "",                                                         // empty
    };
    for (const QByteArray &content : cases) {
        SCOPED_TRACE(content.toStdString());
        // The name is the same for every case, so a copy left by the previous one has to go first.
        QFile::remove(shelfFile + QStringLiteral(".corrupt"));
        write(content);
        auto shelf = openShelf();
        EXPECT_TRUE(shelf->isEmpty());
        EXPECT_EQ(shelf->errorMessage(), std::nullopt); // nothing is shown
        // At this point the content exists twice, in its place and as the copy set aside.
        EXPECT_EQ(bytes(), content);                    // left in place until the next change
        QFile aside(shelfFile + QStringLiteral(".corrupt"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), content);

        shelf->add({ShelfItem::text(QStringLiteral("new"))});
        EXPECT_EQ(Json::parse(bytes().toStdString()).size(), 1u);
    }
}

TEST_F(ShelfFile, AFileThatCannotBeOpenedIsMovedAsideWhole)
{
    write(R"([{"kind":"text","text":"secret"}])");
    ASSERT_TRUE(QFile::setPermissions(shelfFile, QFileDevice::WriteOwner));
    {
        // The checks mean something only if the missing read permission really stops the store, so
        // the test is skipped where it doesn't. The block ends before the file is read again
        // below.
        WithoutReadOverride closed;
        if (!closed.permissionsBind())
            GTEST_SKIP() << "file permissions do not bind here";
        auto shelf = openShelf();
        EXPECT_TRUE(shelf->isEmpty());
        shelf->add({ShelfItem::text(QStringLiteral("new"))});
    }
    const QString aside = shelfFile + QStringLiteral(".corrupt");
    // The moved file kept its permissions, so it must be made readable before its content can be
    // compared. The store couldn't read it either, which is why it is moved and not copied.
    ASSERT_TRUE(QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(R"([{"kind":"text","text":"secret"}])"));
    EXPECT_EQ(Json::parse(bytes().toStdString()).size(), 1u);
}

// A FIFO in place of the shelf file would keep the launch waiting for a writer for good. It is
// unreadable at once: renamed aside, never opened or written into, and the next change writes
// a real file.
TEST_F(ShelfFile, AFifoInPlaceOfTheFileIsSetAsideAtOnce)
{
    Fifo fifo(shelfFile);
    ASSERT_TRUE(fifo.isValid());
    bool startedEmpty = false;
    EXPECT_TRUE((Promptly::returns(fifo, [&] {
        auto shelf = openShelf();
        // Carried out of the lambda, so that it can be checked once the time limit has been met.
        startedEmpty = shelf->isEmpty();
        shelf->add({ShelfItem::text(QStringLiteral("new"))});
    })));
    EXPECT_TRUE(startedEmpty);
    const QFileInfo aside(shelfFile + QStringLiteral(".corrupt"));
    // Something that exists but is no regular file can only be the renamed FIFO; a copy would be a
    // plain file.
    EXPECT_TRUE(aside.exists() && !aside.isFile()) << "the FIFO itself, renamed";
    EXPECT_TRUE(QFileInfo(shelfFile).isFile());
    EXPECT_EQ(Json::parse(bytes().toStdString()).size(), 1u);
}

TEST_F(ShelfFile, AFolderInPlaceOfTheFileIsLeftAloneAndTheFailureShown)
{
    // Creates a folder under the very name of the shelf file, so saving can't replace it.
    ASSERT_TRUE(QDir().mkpath(shelfFile));
    auto shelf = openShelf();
    EXPECT_TRUE(shelf->isEmpty());
    shelf->add({ShelfItem::text(QStringLiteral("kept in memory"))});
    EXPECT_EQ(shelf->items().size(), 1);
    // The item stays in the shelf although it wasn't saved, and the message is how the user learns
    // of it. Only its beginning is compared, as the reason after it may vary.
    ASSERT_TRUE(shelf->errorMessage().has_value());
    EXPECT_TRUE(shelf->errorMessage()->startsWith(QStringLiteral("Couldn’t save the Shelf: ")))
        << shelf->errorMessage()->toStdString();
    EXPECT_TRUE(QFileInfo(shelfFile).isDir());
}

TEST_F(ShelfFile, AnUnwritableFolderKeepsTheItemsInMemory)
{
    QFile blocker(path(QStringLiteral("Shelves")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a plain file where the folder should be
    blocker.close();
    // No folder can be made below a plain file, whoever runs the test, while missing permissions
    // wouldn't stop an administrator.
    shelfFile = path(QStringLiteral("Shelves/ABC.json"));
    auto shelf = openShelf();
    shelf->add({ShelfItem::text(QStringLiteral("a"))});
    EXPECT_EQ(shelf->items().size(), 1);
    EXPECT_TRUE(shelf->errorMessage().has_value());
}

TEST_F(ShelfFile, ACancelledWriteLeavesTheOldFile)
{
    openShelf()->add({ShelfItem::text(QStringLiteral("old"))});
    const QByteArray before = bytes();
    {
        // A write that dies before its commit, as a crash mid-write would.
        QSaveFile file(shelfFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[{\"kind\":\"te");
        // QSaveFile writes to a temporary file and renames it over the target in commit(). After
        // cancelWriting() commit() returns false and the target stays as it was.
        file.cancelWriting();
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(openShelf()->items().at(0).content.text, QStringLiteral("old"));
    // The unfinished temporary file must be gone too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Shelf.json"}));
}

TEST_F(ShelfFile, AShelfWithoutAFileNeverWrites)
{
    // Without a path the store works in memory only, and that isn't an error. The fixture has
    // written nothing by itself, so the folder must still be empty.
    ShelfStore shelf(QUuid::createUuid(), QStringLiteral("Shelf"), ShelfColor::graphite, ShelfKind::regular(), false,
                     std::nullopt);
    shelf.add({ShelfItem::text(QStringLiteral("a"))});
    EXPECT_EQ(shelf.errorMessage(), std::nullopt);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
