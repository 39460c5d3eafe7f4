/*
 * Checks that a shelf library given a writer queue saves its items and its index through that
 * queue, in order, and that the files end up matching what is in memory. Most tests hold the queue
 * behind a latch, make changes, then release it and flush before reading the files back. The
 * release has to come before any flush that should succeed, because flush waits for the very queue
 * the latch is blocking. Reading back goes through a fresh store or the raw JSON, so the result
 * doesn't depend on the state of the shelf under test.
 */
#include <gtest/gtest.h>

#include "domain/UuidText.h"
#include "platform/core/WorkerPool.h"
#include "shelf/model/ShelfLibrary.h"
#include "support/JobLatch.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <functional>

using Json = nlohmann::ordered_json;

namespace {

// A shelf library whose files are written on a serial queue of the test's own, which the test
// can hold up behind a latch to see what waits for the queue and what doesn't.
class ShelfQueuedWrites : public ::testing::Test
{
protected:
    // Opened in the body, when the members exist, because openLibrary() uses the folder path and
    // hands out the address of the queue.
    ShelfQueuedWrites() { library = openLibrary(); }
    ~ShelfQueuedWrites() override
    {
        // A test stopped by a failed ASSERT may leave the queue held, so the latch opens first;
        // otherwise the wait would be for a job that can't finish. Draining here also lets that
        // job, which captures this fixture, end while the latch still exists.
        latch.release();
        writer.waitForDone();
    }

    // Each call opens another library over the same folder and queue, so a second one can show
    // what the first has saved. The library gets only a pointer to the queue, which has to outlive
    // it.
    std::unique_ptr<ShelfLibrary> openLibrary()
    {
        ShelfEnvironment environment;
        environment.writer = &writer;
        return std::make_unique<ShelfLibrary>(folder, std::nullopt, environment);
    }

    // Holds every write asked for from now on until release().
    void holdQueue()
    {
        // The pool has a single thread, so one job stuck on the latch keeps those queued after it
        // from starting.
        writer.run([this] { latch.wait(); });
    }
    void release() { latch.release(); }

    QString itemsFile(const ShelfLibrary::Shelf &shelf) const
    {
        return folder + QLatin1Char('/') + UuidText::toString(shelf->id()) + QStringLiteral(".json");
    }
    QString indexFile() const { return folder + QStringLiteral("/index.json"); }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A file that can't be opened looks the same as an empty one, so a test comparing bytes
        // has to make sure first that there are some.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The texts of the items a shelf reads back from the file.
    QStringList textsOnDisk(const ShelfLibrary::Shelf &shelf) const
    {
        // This store is given no writer and shares only the path and the shelf's properties, so
        // its items can come only from the file.
        ShelfStore reread(shelf->id(), shelf->name(), shelf->color(), shelf->kind(), false, itemsFile(shelf));
        return texts(reread.items());
    }

    // Text items give their text and the others their URL, in list order, so comparing two results
    // checks the order as well.
    static QStringList texts(const ShelfItems &items)
    {
        QStringList result;
        for (const ShelfItem &item : items)
            result.append(item.content.kind == ShelfItem::Content::Kind::text ? item.content.text
                                                                              : item.content.url.toString());
        return result;
    }

    QString touch(const QString &name) const
    {
        QFile file(dir.filePath(name));
        // EXPECT rather than ASSERT, since gtest's fatal macros work only in functions that return
        // void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return file.fileName();
    }

    // Members are destroyed from the bottom up: the library before the queue it points to, the
    // queue before the latch its job waits on, and the directory on disk last.
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Shelves"));
    JobLatch latch;
    WorkerPool writer{1, WorkerPool::Threads::keptForLife};
    std::unique_ptr<ShelfLibrary> library;
};

// One edit of a shelf's items, as the views and feeds make them.
struct Edit
{
    // Also becomes the suffix of the test's name, so it has to be unique in the list and made of
    // letters, digits or underscores.
    const char *name;
    std::function<void(ShelfStore &)> apply;
};

// gtest finds this through the argument's namespace, so it has to stay beside Edit; failures then
// show the edit's name instead of the struct's bytes.
void PrintTo(const Edit &edit, std::ostream *out)
{
    *out << edit.name;
}

const ShelfItem &itemAt(ShelfStore &shelf, qsizetype i)
{
    return shelf.items().at(i);
}

// The base fixture is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class ShelfQueuedEdit : public ShelfQueuedWrites, public ::testing::WithParamInterface<Edit>
{ };

} // namespace

// Every kind of edit reaches the file only through the queue, and the queue writes the bytes
// a shelf without one writes at once.
TEST_P(ShelfQueuedEdit, IsWrittenByTheQueueAsTheSameBytesAsAtOnce)
{
    const QString photo = touch(QStringLiteral("photo.jpg"));
    // A renamed file, a link with a query and a text with outer spaces and line breaks, so that a
    // save has details to lose.
    const QList<ShelfItem> start = {ShelfItem::file(photo, QStringLiteral("Holiday")),
                                    ShelfItem::link(QUrl(QStringLiteral("https://example.com/a?b=1"))),
                                    ShelfItem::text(QStringLiteral("  two\nlines \n"))};

    const QString direct = dir.filePath(QStringLiteral("direct.json"));
    // Without a writer this store saves during each call, which makes its file the yardstick for
    // the queued one.
    ShelfStore reference(QUuid::createUuid(), QStringLiteral("Shelf"), ShelfColor::graphite, ShelfKind::regular(),
                         false, direct);
    reference.add(start);
    GetParam().apply(reference);

    auto shelf = library->newShelf();
    shelf->add(start);
    // Gets the starting items onto disk before the queue is held, so that the check after the edit
    // has a known file to find unchanged.
    ASSERT_TRUE(library->flush());
    const QByteArray before = read(itemsFile(shelf));
    ASSERT_FALSE(before.isEmpty());

    holdQueue();
    GetParam().apply(*shelf);
    EXPECT_EQ(read(itemsFile(shelf)), before) << "written on the GUI thread";
    release();
    ASSERT_TRUE(library->flush());
    EXPECT_EQ(read(itemsFile(shelf)), read(direct));
    EXPECT_EQ(shelf->errorMessage(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ShelfQueuedEdit,
    ::testing::Values(
        Edit{"add", [](ShelfStore &s) { s.add({ShelfItem::text(QStringLiteral("new"))}); }},
        Edit{"remove", [](ShelfStore &s) { s.remove(itemAt(s, 1)); }},
        Edit{"undoRemove",
             [](ShelfStore &s) {
                 // Gives undoRemove() something to undo, and makes this edit two changes in a row,
                 // of which the file must show the outcome of both.
                 s.remove(itemAt(s, 0));
                 s.undoRemove();
             }},
        Edit{"move", [](ShelfStore &s) { s.move(itemAt(s, 2).id, itemAt(s, 0).id); }},
        Edit{"rename", [](ShelfStore &s) { s.rename(itemAt(s, 0).id, QStringLiteral("Beach.png")); }},
        Edit{"updateText", [](ShelfStore &s) { s.updateText(itemAt(s, 2).id, QStringLiteral("edited")); }},
        Edit{"setItems", [](ShelfStore &s) { s.setItems({itemAt(s, 2)}); }},
        Edit{"clear", [](ShelfStore &s) { s.clear(); }}),
    [](const ::testing::TestParamInfo<Edit> &info) { return std::string(info.param.name); });

TEST_F(ShelfQueuedWrites, ManyChangesLandInOrderAndTheLastOneStays)
{
    auto shelf = library->newShelf();
    auto other = library->newShelf();
    // Held up: the changes pile up behind one another.
    holdQueue();
    // Rounds 0, 3, … 39 also remove an item, 14 in all, so this shelf ends with 26 items and the
    // other with 40.
    for (int i = 0; i < 40; ++i) {
        shelf->add({ShelfItem::text(QString::number(i))});
        other->add({ShelfItem::text(QStringLiteral("other %1").arg(i))});
        if (i % 3 == 0)
            shelf->remove(itemAt(*shelf, 0));
    }
    // A move changes only the order of the texts, so the ordered comparison below would notice if
    // this last change were missing on disk.
    shelf->move(itemAt(*shelf, 0).id, itemAt(*shelf, shelf->items().size() - 1).id);
    release();
    ASSERT_TRUE(library->flush());
    EXPECT_EQ(textsOnDisk(shelf), texts(shelf->items()));
    EXPECT_EQ(textsOnDisk(other), texts(other->items()));

    // Not held up: each change races the writes of those before it.
    for (int i = 0; i < 200; ++i) {
        // Another 200 adds and 100 removals bring the shelf from 26 to 126 items.
        shelf->add({ShelfItem::text(QStringLiteral("late %1").arg(i))});
        if (i % 2 == 0)
            shelf->remove(itemAt(*shelf, 0));
    }
    ASSERT_TRUE(library->flush());
    EXPECT_EQ(textsOnDisk(shelf), texts(shelf->items()));
}

TEST_F(ShelfQueuedWrites, TheIndexIsWrittenByTheQueueAndItsLastStateStays)
{
    auto shelf = library->newShelf();
    // Saves the index with the name "Shelf", which the check made while the queue is held expects
    // to find still there.
    ASSERT_TRUE(library->flush());
    holdQueue();
    for (int i = 0; i < 30; ++i)
        shelf->setName(QStringLiteral("Name %1").arg(i));
    // A different kind of index change after the 30 names, so the final index has to carry both
    // the last name and the visibility.
    library->setVisible(shelf, true);
    EXPECT_EQ(Json::parse(read(indexFile()).toStdString())[0]["name"], "Shelf") << "written on the GUI thread";
    release();
    ASSERT_TRUE(library->flush());
    const Json index = Json::parse(read(indexFile()).toStdString());
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0]["name"], "Name 29");
    EXPECT_EQ(index[0]["isVisible"], true);

    // The flush above has finished the index, so this second library reads the final state even
    // though the first is still alive.
    auto reopened = openLibrary();
    ASSERT_EQ(reopened->open().size(), 1);
    EXPECT_EQ(reopened->open().at(0)->name(), QStringLiteral("Name 29"));
    EXPECT_TRUE(reopened->visibleIDs().contains(shelf->id()));
}

// A shelf's file goes after the writes queued for it, so none of them brings it back.
TEST_F(ShelfQueuedWrites, AFileDeletedAfterPendingWritesStaysGone)
{
    // Three ways for a shelf to leave both the index and the disk: discarded outright, closed with
    // no items left, or closed with its items and then forgotten.
    const std::vector<std::pair<const char *, std::function<void(ShelfLibrary &, const ShelfLibrary::Shelf &)>>>
        endings = {
            {"discard", [](ShelfLibrary &l, const ShelfLibrary::Shelf &s) { l.discard(s); }},
            {"close emptied",
             [](ShelfLibrary &l, const ShelfLibrary::Shelf &s) {
                 s->clear();
                 l.close(s);
             }},
            {"forget",
             [](ShelfLibrary &l, const ShelfLibrary::Shelf &s) {
                 l.close(s);
                 l.forget(s);
             }},
        };
    for (const auto &[name, end] : endings) {
        SCOPED_TRACE(name);
        auto shelf = library->newShelf();
        // Both adds are still unwritten when the ending runs. A deletion carried out at once would
        // come before them, and their writes would then create the file again.
        holdQueue();
        shelf->add({ShelfItem::text(QStringLiteral("a"))});
        shelf->add({ShelfItem::text(QStringLiteral("b"))});
        end(*library, shelf);
        release();
        ASSERT_TRUE(library->flush());
        EXPECT_FALSE(QFileInfo::exists(itemsFile(shelf)));
        EXPECT_EQ(Json::parse(read(indexFile()).toStdString()).size(), 0u);
    }
}

TEST_F(ShelfQueuedWrites, AFailedWriteIsShownWhenItComesBackAndLaterWritesGoOn)
{
    auto shelf = library->newShelf();
    // A file can't take the place of a folder, so the save fails whatever rights the test runs
    // with.
    ASSERT_TRUE(QDir().mkpath(itemsFile(shelf))); // a folder where the file goes
    QSignalSpy shown(shelf.get(), &ShelfStore::errorMessageChanged);
    holdQueue();
    shelf->add({ShelfItem::text(QStringLiteral("kept in memory"))});
    EXPECT_EQ(shelf->errorMessage(), std::nullopt) << "nothing was written yet";
    release();
    // The failure happens on the queue's thread, so the event loop has to run before the shelf can
    // show it; wait() does that, and returns false if no signal comes in time.
    ASSERT_TRUE(shown.wait());
    ASSERT_TRUE(shelf->errorMessage().has_value());
    EXPECT_TRUE(shelf->errorMessage()->startsWith(QStringLiteral("Couldn’t save the Shelf: ")))
        << shelf->errorMessage()->toStdString();
    EXPECT_EQ(texts(shelf->items()), QStringList({"kept in memory"}));
    EXPECT_TRUE(QFileInfo(itemsFile(shelf)).isDir());

    // The library and the queue go on: the index is written, and so is the next change once the
    // file can be.
    EXPECT_EQ(Json::parse(read(indexFile()).toStdString()).size(), 1u);
    // Once the path is free, one more change is enough to save both items: a save writes the whole
    // list, so the failed one needs no repeat.
    ASSERT_TRUE(QDir(itemsFile(shelf)).removeRecursively());
    shelf->add({ShelfItem::text(QStringLiteral("then written"))});
    ASSERT_TRUE(library->flush());
    EXPECT_EQ(textsOnDisk(shelf), QStringList({"kept in memory", "then written"}));
}

TEST_F(ShelfQueuedWrites, AWriteQueuedByAShelfThatIsGoneStillLands)
{
    const QString file = dir.filePath(QStringLiteral("gone.json"));
    holdQueue();
    {
        // The store is destroyed at the end of this block while its write is still held up, so the
        // write can't rely on the store being there when it runs.
        ShelfStore shelf(QUuid::createUuid(), QStringLiteral("Shelf"), ShelfColor::graphite, ShelfKind::regular(),
                         false, file);
        shelf.setWriter(&writer);
        shelf.add({ShelfItem::text(QStringLiteral("last words"))});
    }
    release();
    // This store doesn't belong to the library, so the test waits on the pool itself, with a limit
    // so that a stuck write fails the test instead of hanging it.
    ASSERT_TRUE(writer.waitForDone(5000));
    // A new id does no harm here: the path decides which file is read.
    ShelfStore reread(QUuid::createUuid(), QStringLiteral("Shelf"), ShelfColor::graphite, ShelfKind::regular(), false,
                      file);
    EXPECT_EQ(texts(reread.items()), QStringList({"last words"}));
}

TEST_F(ShelfQueuedWrites, FlushWaitsForEveryWriteAndGivesUpAtItsDeadline)
{
    auto shelf = library->newShelf();
    holdQueue();
    shelf->add({ShelfItem::text(QStringLiteral("a"))});
    // A deadline of 0 has already passed and the latch still blocks the queue, so flush has to
    // report failure instead of waiting.
    EXPECT_FALSE(library->flush(QDeadlineTimer(0)));
    release();

    // A large shelf changed over and over: flush returns only once its last state is on disk.
    QList<ShelfItem> many;
    // A list this long makes each save take a while, so further changes can arrive before it ends;
    // after the five removals 19995 items remain.
    for (int i = 0; i < 20000; ++i)
        many.append(ShelfItem::text(QStringLiteral("item %1").arg(i)));
    shelf->setItems(many);
    for (int i = 0; i < 5; ++i)
        shelf->remove(itemAt(*shelf, 0));
    shelf->setName(QStringLiteral("Big"));
    EXPECT_TRUE(library->flush());
    EXPECT_EQ(textsOnDisk(shelf), texts(shelf->items()));
    EXPECT_EQ(Json::parse(read(indexFile()).toStdString())[0]["name"], "Big");

    ShelfLibrary inMemory(std::nullopt, std::nullopt);
    EXPECT_TRUE(inMemory.flush(QDeadlineTimer(0))); // nothing to wait for without a queue
}

TEST_F(ShelfQueuedWrites, LinksInPlaceOfTheFilesAreReplacedNeverWrittenThrough)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The link targets lie outside the shelf folder and hold known bytes, so a save that followed
    // a link would show up as a changed target.
    for (const char *name : {"index", "items"}) {
        QFile file(elsewhere + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone's " + QByteArray(name));
    }
    auto shelf = library->newShelf();
    ASSERT_TRUE(library->flush());
    // QFile::link doesn't replace an existing file, so the saved index has to go first; the new
    // shelf's items file isn't there yet.
    ASSERT_TRUE(QFile::remove(indexFile()));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/index"), indexFile()));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/items"), itemsFile(shelf)));

    // The add calls for the items file to be saved and the new name for the index, so each link
    // meets a write.
    shelf->add({ShelfItem::text(QStringLiteral("kept"))});
    shelf->setName(QStringLiteral("Renamed"));
    ASSERT_TRUE(library->flush());
    for (const char *name : {"index", "items"})
        EXPECT_EQ(read(elsewhere + QLatin1Char('/') + QLatin1String(name)), "someone's " + QByteArray(name));
    // isFile() follows links and would accept one pointing to a real file, hence the separate
    // isSymLink() check.
    for (const QString &path : {indexFile(), itemsFile(shelf)})
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) << path.toStdString();
    EXPECT_EQ(textsOnDisk(shelf), QStringList({"kept"}));
}
