/*
 * Checks a ShelfLibrary against real files: which shelves are open, recent and visible, and what
 * each change leaves on disk. The fixture places the library's folder and a legacy file inside a
 * temporary directory, reads the index back as JSON and condenses it with summary. Changes are
 * expected on disk as soon as a call returns, so the tests read the files right after it. A
 * relaunch is played by destroying one library and opening another on the same paths. The later
 * tests put damaged, foreign or unwritable things in the way.
 */
#include <gtest/gtest.h>

#include "domain/UuidText.h"
#include "platform/core/FileTimes.h"
#include "shelf/model/ShelfLibrary.h"
#include "support/FakeDesktopServices.h"
#include "support/Fifo.h"
#include "support/ManualClock.h"
#include "support/Promptly.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

class ShelfLibraryTest : public ::testing::Test
{
protected:
    // Uses the same two paths every time, so calling it again after the first library is gone acts
    // as the next launch.
    std::unique_ptr<ShelfLibrary> openLibrary() const { return std::make_unique<ShelfLibrary>(folder, legacyFile); }

    QString indexFile() const { return folder + QStringLiteral("/index.json"); }
    // The name comes from the id alone, so renaming a shelf does not change where its items are
    // stored.
    QString itemsFile(const ShelfLibrary::Shelf &shelf) const
    {
        return folder + QLatin1Char('/') + UuidText::toString(shelf->id()) + QStringLiteral(".json");
    }

    // A missing file and an empty one both give an empty array. Where the difference matters, the
    // tests ask QFile::exists.
    QByteArray read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A failed ASSERT only leaves this function, which is why it has to return void; the calling
    // test goes on and fails at its own checks.
    static void write(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Parsing throws if the index is missing or broken, which fails the test that asked for it.
    Json index() const { return Json::parse(read(indexFile()).toStdString()); }

    // One line per index entry: name, isOpen, isVisible, and whether it has a close date.
    QStringList summary() const
    {
        QStringList lines;
        for (const Json &entry : index()) {
            lines.append(QStringLiteral("%1 open=%2 visible=%3%4")
                             .arg(QString::fromStdString(entry["name"].get<std::string>()))
                             .arg(entry["isOpen"].get<bool>() ? "true" : "false")
                             .arg(entry["isVisible"].get<bool>() ? "true" : "false")
                             .arg(entry.contains("closedAt") ? QStringLiteral(" closed") : QString()));
        }
        return lines;
    }

    static QStringList names(const QList<ShelfLibrary::Shelf> &shelves)
    {
        QStringList result;
        for (const ShelfLibrary::Shelf &shelf : shelves)
            result.append(shelf->name());
        return result;
    }

    // Has to stay the first member, because the two paths below are initialised from it. The
    // directory and its content are deleted along with the fixture.
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Shelves"));
    QString legacyFile = dir.filePath(QStringLiteral("Shelf.json"));
};

} // namespace

TEST_F(ShelfLibraryTest, NewShelfNamesAndColours)
{
    auto library = openLibrary();
    EXPECT_FALSE(QFile::exists(indexFile())); // nothing is written before the first change
    auto first = library->newShelf();
    EXPECT_EQ(first->name(), QStringLiteral("Shelf"));
    EXPECT_EQ(first->color(), ShelfColor::graphite);
    EXPECT_EQ(first->saveURL(), itemsFile(first));
    auto second = library->newShelf();
    EXPECT_EQ(second->name(), QStringLiteral("Shelf 2"));
    EXPECT_EQ(second->color(), ShelfColor::blue);

    // "Shelf" and "Shelf 3" are taken now. The next name fills the gap with 2 and does not count
    // on from the highest number.
    second->setName(QStringLiteral("Shelf 3"));
    EXPECT_EQ(library->nextName(), QStringLiteral("Shelf 2"));
    first->setName(QStringLiteral("shelf")); // names compare exactly
    EXPECT_EQ(library->nextName(), QStringLiteral("Shelf"));

    // A recent shelf blocks its name but not its colour.
    second->add({ShelfItem::text(QStringLiteral("x"))});
    // The shelf was given an item just before, since an empty one would be forgotten on closing
    // and could no longer block its name.
    ASSERT_TRUE(library->close(second));
    EXPECT_EQ(library->nextName(), QStringLiteral("Shelf"));
    first->setName(QStringLiteral("Shelf"));
    // The open shelf holds "Shelf" and the recent one "Shelf 3", so 2 is free. Once the recent one
    // is renamed to "Shelf 2", the next free number is 3.
    EXPECT_EQ(library->nextName(), QStringLiteral("Shelf 2"));
    second->setName(QStringLiteral("Shelf 2"));
    EXPECT_EQ(library->nextName(), QStringLiteral("Shelf 3"));
    // Blue belongs to the closed shelf alone, so it is free again.
    EXPECT_EQ(library->nextColor(), ShelfColor::blue);

    // With blue … green all open, blue again, even without a graphite shelf.
    library->discard(first);
    for (ShelfColor color : {ShelfColor::blue, ShelfColor::purple, ShelfColor::pink, ShelfColor::red,
                             ShelfColor::orange, ShelfColor::yellow, ShelfColor::green})
        library->newShelf(std::nullopt, color);
    EXPECT_EQ(library->nextColor(), ShelfColor::blue);
}

TEST_F(ShelfLibraryTest, IndexAfterAScriptedSequence)
{
    // Taken a millisecond early, so the lower bound still holds if the closing date loses a
    // fraction of a millisecond.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    auto library = openLibrary();
    auto a = library->newShelf(QStringLiteral("A"));
    auto b = library->newShelf(QStringLiteral("B"), ShelfColor::red);
    auto c = library->newShelf(QStringLiteral("C"), std::nullopt, ShelfKind::clipboard());
    auto d = library->newShelf(QStringLiteral("D"));
    library->setVisible(a, true);
    library->setVisible(b, true);
    library->setVisible(c, true);
    // Gives B content, without which closing it would remove it from the index altogether.
    b->add({ShelfItem::text(QStringLiteral("keep"))});
    d->setPinned(true);
    library->setVisible(d, true);

    EXPECT_TRUE(library->close(b));
    EXPECT_FALSE(library->close(c)); // clipboard shelves only hide
    EXPECT_FALSE(library->close(d)); // so do pinned ones
    // Open shelves come first, in the order they were made, and the closed one moves behind them
    // although it was second. C and D stay open but are no longer visible.
    EXPECT_EQ(summary(),
              QStringList({"A open=true visible=true", "C open=true visible=false", "D open=true visible=false",
                           "B open=false visible=false closed"}));
    EXPECT_EQ(library->pinned(), QList<ShelfLibrary::Shelf>({d}));
    ASSERT_TRUE(library->closedDate(b).has_value());
    EXPECT_GE(*library->closedDate(b), before);

    const Json first = index()[0];
    std::vector<std::string> keys;
    // The order can be checked because ordered_json keeps the keys as they stand in the file; the
    // default JSON type would sort them. An open shelf has no closing date among them.
    for (const auto &item : first.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "color", "kind", "isPinned", "isOpen", "isVisible"}));
    EXPECT_EQ(first["id"], UuidText::toString(a->id()).toStdString());
    EXPECT_EQ(first["kind"].dump(), R"({"regular":{}})");
    const Json recent = index()[3];
    EXPECT_EQ(recent["color"], "red");
    // The date is stored as a fractional number of seconds, so it is compared with a tolerance of
    // a microsecond.
    EXPECT_NEAR(recent["closedAt"].get<double>(), FileTimes::toReferenceSeconds(*library->closedDate(b)), 1e-6);

    library->reopen(b);
    library->setVisible(b, true);
    // B returns at the end of the open shelves, after D and not in its old second place, and its
    // closing date is gone from the index.
    EXPECT_EQ(summary(),
              QStringList({"A open=true visible=true", "C open=true visible=false", "D open=true visible=false",
                           "B open=true visible=true"}));
    EXPECT_EQ(library->closedDate(b), std::nullopt);

    // A relaunch lists the same shelves, with their items and visibility.
    library.reset();
    auto relaunched = openLibrary();
    // The handles a to d outlive the first library but belong to it. The new one builds its own
    // shelves, so these are compared by name, id and content, not by pointer.
    EXPECT_EQ(names(relaunched->open()), QStringList({"A", "C", "D", "B"}));
    EXPECT_EQ(relaunched->visibleIDs(), QSet<QUuid>({a->id(), b->id()}));
    EXPECT_EQ(relaunched->shelf(b->id())->items().at(0).content.text, QStringLiteral("keep"));
    EXPECT_EQ(relaunched->shelf(ShelfKind::clipboard())->id(), c->id());
    EXPECT_TRUE(relaunched->shelf(d->id())->isPinned());
}

// Shelves made anew and shelves read back both open their items through the library's
// desktop services.
TEST_F(ShelfLibraryTest, EveryShelfUsesTheLibrarysEnvironment)
{
    FakeDesktopServices desktop;
    const QUrl link(QStringLiteral("https://example.com/a"));
    {
        // The inner block ends this library before the next one opens the same folder, so the
        // second can only know the shelf from disk.
        ShelfLibrary library(folder, legacyFile, ShelfEnvironment{nullptr, &desktop, nullptr});
        auto shelf = library.newShelf();
        shelf->add({ShelfItem::link(link)});
        shelf->open(shelf->items().at(0));
    }
    ShelfLibrary relaunched(folder, legacyFile, ShelfEnvironment{nullptr, &desktop, nullptr});
    ASSERT_EQ(relaunched.open().size(), 1);
    const ShelfLibrary::Shelf shelf = relaunched.open().at(0);
    shelf->open(shelf->items().at(0));
    // The same call twice, once from the new shelf and once from the one read back.
    EXPECT_EQ(desktop.calls, QStringList(2, QStringLiteral("opened link https://example.com/a")));
}

TEST_F(ShelfLibraryTest, ClosingAnEmptyShelfForgetsItAndItsFile)
{
    auto library = openLibrary();
    auto shelf = library->newShelf();
    shelf->add({ShelfItem::text(QStringLiteral("x"))});
    // Adding an item and clearing it again leaves an empty shelf that does have a file, so the
    // removal on closing can be seen.
    shelf->clear();
    ASSERT_TRUE(QFile::exists(itemsFile(shelf)));
    EXPECT_TRUE(library->close(shelf));
    EXPECT_FALSE(QFile::exists(itemsFile(shelf)));
    EXPECT_TRUE(library->open().isEmpty());
    EXPECT_TRUE(library->recent().isEmpty());
    // The entry is gone altogether and not kept as a closed one.
    EXPECT_EQ(index(), Json::array());
}

// On the app's clock: its shelves' notices run on it and a closing is dated by it.
TEST_F(ShelfLibraryTest, AShelfLibraryOnAClockTimesItsShelvesAndDatesTheirClosing)
{
    // Declared before the library, which keeps working with a pointer to it, so it must be
    // destroyed later.
    ManualClock clock;
    ShelfEnvironment environment;
    environment.clock = &clock;
    ShelfLibrary library(folder, legacyFile, environment);
    auto shelf = library.newShelf();
    shelf->add({ShelfItem::text(QStringLiteral("x"))});
    shelf->showNotice(QStringLiteral("Copied"));
    // Moves the time on by the full duration of a notice, so it runs out without any real waiting.
    clock.advance(std::chrono::milliseconds(ShelfStore::kNoticeDuration));
    EXPECT_FALSE(shelf->notice().has_value());

    ASSERT_TRUE(library.close(shelf));
    const Json entries = index();
    ASSERT_EQ(entries.size(), 1u);
    // The clock stands still between the closing and this check, so the two values can be compared
    // as equal doubles, with no allowance for time that passed.
    EXPECT_DOUBLE_EQ(entries[0]["closedAt"].get<double>(), FileTimes::toReferenceSeconds(clock.now()))
        << entries.dump();
}

TEST_F(ShelfLibraryTest, TheEleventhCloseTrimsTheRecentListToTen)
{
    auto library = openLibrary();
    QList<ShelfLibrary::Shelf> shelves;
    for (int i = 0; i < 11; ++i) {
        auto shelf = library->newShelf(QStringLiteral("S%1").arg(i));
        shelf->add({ShelfItem::text(QStringLiteral("x"))});
        shelves.append(shelf);
    }
    // Closes S0 to S9, which fills the list of ten exactly, with S0 as the oldest.
    for (int i = 0; i < 10; ++i)
        library->close(shelves[i]);
    // Closing one again moves it to the front instead of listing it twice.
    library->reopen(shelves[3]);
    library->close(shelves[3]);
    EXPECT_EQ(library->recent().size(), 10);
    EXPECT_EQ(library->recent().front(), shelves[3]);
    // The list was full when S3 was closed for the second time. Had S3 been counted twice, S0
    // would have been pushed out and its file deleted already.
    ASSERT_TRUE(QFile::exists(itemsFile(shelves[0])));

    // The eleventh different shelf. S0, closed longest ago, drops out with its date and its items
    // file, while S1 as the next oldest keeps its file.
    library->close(shelves[10]);
    EXPECT_EQ(library->recent().size(), 10);
    EXPECT_EQ(library->recent().front(), shelves[10]);
    EXPECT_FALSE(library->recent().contains(shelves[0]));
    EXPECT_EQ(library->closedDate(shelves[0]), std::nullopt);
    EXPECT_FALSE(QFile::exists(itemsFile(shelves[0])));
    EXPECT_TRUE(QFile::exists(itemsFile(shelves[1])));
    // Eleven shelves were made and none is open, so the index holds just the ten recent ones.
    EXPECT_EQ(index().size(), 10u);
}

TEST_F(ShelfLibraryTest, ForgetClearRecentDiscardAndNoOps)
{
    auto library = openLibrary();
    auto a = library->newShelf(QStringLiteral("A"));
    auto b = library->newShelf(QStringLiteral("B"));
    auto c = library->newShelf(QStringLiteral("C"));
    for (const auto &shelf : {a, b, c})
        shelf->add({ShelfItem::text(QStringLiteral("x"))});
    library->close(a);
    library->close(b);

    // No-ops write nothing.
    const QByteArray before = read(indexFile());
    // With the file deleted, a write by either of the next two calls would bring it back. Its
    // absence afterwards shows that neither saved, which comparing the content could miss.
    QFile::remove(indexFile());
    library->reopen(c);            // not recent
    library->setVisible(c, false); // not visible
    EXPECT_FALSE(QFile::exists(indexFile()));
    // Puts the index back as it was before the check, so the steps below start from a normal
    // folder.
    write(indexFile(), before);

    library->forget(a);
    EXPECT_EQ(names(library->recent()), QStringList({"B"}));
    EXPECT_FALSE(QFile::exists(itemsFile(a)));
    library->clearRecent();
    EXPECT_TRUE(library->recent().isEmpty());
    EXPECT_FALSE(QFile::exists(itemsFile(b)));
    // Made visible first, so that the check below can tell whether discarding also takes the id
    // out of the visible ones.
    library->setVisible(c, true);
    // The shelf is open and has an item, so closing it would have kept it as recent. Discarding
    // removes it with its file and leaves no entry in the index.
    library->discard(c);
    EXPECT_TRUE(library->open().isEmpty());
    EXPECT_TRUE(library->visibleIDs().isEmpty());
    EXPECT_FALSE(QFile::exists(itemsFile(c)));
    EXPECT_EQ(index(), Json::array());
}

TEST_F(ShelfLibraryTest, WatchedShelvesAreFoundByTheirFolder)
{
    auto library = openLibrary();
    // A second folder id shows that the lookup compares the folder too; a match on the watched
    // kind alone would return the shelf for both.
    const QUuid one = QUuid::createUuid();
    const QUuid two = QUuid::createUuid();
    auto shelf = library->newShelf(QStringLiteral("In"), std::nullopt, ShelfKind::watched(one));
    EXPECT_EQ(library->shelf(ShelfKind::watched(one)), shelf);
    EXPECT_EQ(library->shelf(ShelfKind::watched(two)), nullptr);
    EXPECT_EQ(index()[0]["kind"]["watched"]["folderID"], UuidText::toString(one).toStdString());
}

TEST_F(ShelfLibraryTest, LoadingTakesTheIndexAsItIsAndWritesNothing)
{
    const QString open = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const QString hidden = QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e50");
    // Differs on purpose from what the library writes itself: another key order, an unknown key, a
    // lower-case id, an open entry with a closing date and a recent one without. Any rewriting
    // during loading would therefore show in the bytes.
    const QByteArray content =
        QStringLiteral(
            R"([{"isVisible":true,"isOpen":true,"isPinned":false,"kind":{"regular":{}},"color":"blue","name":"One","id":"%1","future":1},
{"id":"%2","name":"Two","color":"green","kind":{"regular":{}},"isPinned":true,"isOpen":true,"isVisible":false,"closedAt":10},
{"id":"0E621E1F-C36C-495A-93FC-0C247A3E6E51","name":"Old 1","color":"red","kind":{"regular":{}},"isPinned":false,"isOpen":false,"isVisible":false,"closedAt":700000000.25},
{"id":"0E621E1F-C36C-495A-93FC-0C247A3E6E52","name":"Old 2","color":"red","kind":{"regular":{}},"isPinned":false,"isOpen":false,"isVisible":false}])")
            .arg(open, hidden)
            .toUtf8();
    write(indexFile(), content);
    write(folder + QStringLiteral("/") + open + QStringLiteral(".json"), R"([{"kind":"text","text":"hello"}])");

    auto library = openLibrary();
    // The library is complete when its constructor returns, so the tests can ask for shelves
    // without waiting.
    EXPECT_FALSE(library->isLoading());
    EXPECT_EQ(names(library->open()), QStringList({"One", "Two"}));
    EXPECT_EQ(names(library->recent()), QStringList({"Old 1", "Old 2"}));
    EXPECT_EQ(library->visibleIDs(), QSet<QUuid>({QUuid::fromString(open)}));
    EXPECT_EQ(library->closedDate(library->open()[1]), std::nullopt); // an open entry's date is not read
    // A quarter of a second has an exact binary form, so the dates can be compared for equality.
    EXPECT_EQ(library->closedDate(library->recent()[0]), FileTimes::fromReferenceSeconds(700000000.25));
    EXPECT_EQ(library->closedDate(library->recent()[1]), std::nullopt);
    EXPECT_EQ(library->open()[0]->items().at(0).content.text, QStringLiteral("hello"));
    EXPECT_TRUE(library->recent()[0]->isEmpty()); // its items file is gone
    EXPECT_EQ(read(indexFile()), content);        // loading wrote nothing

    // Metadata changes after loading save at once.
    library->open()[0]->setColor(ShelfColor::pink);
    // One changed colour saves the index as a whole, so the second entry is written anew as well.
    // That is why its id turns to upper case below and its unread closing date disappears.
    EXPECT_EQ(index()[0]["color"], "pink");
    EXPECT_EQ(index()[0]["id"], open.toStdString());
    EXPECT_EQ(index()[1]["id"], hidden.toUpper().toStdString());
    EXPECT_FALSE(index()[1].contains("closedAt"));
}

TEST_F(ShelfLibraryTest, MigratesTheLegacyShelfOnce)
{
    // There is no index yet, so the items of this file become a single shelf with the default name
    // and colour. It is open but not shown.
    write(legacyFile, R"([{"kind":"text","text":"from before"}])");
    auto library = openLibrary();
    ASSERT_EQ(library->open().size(), 1);
    const auto shelf = library->open()[0];
    EXPECT_EQ(shelf->name(), QStringLiteral("Shelf"));
    EXPECT_EQ(shelf->color(), ShelfColor::graphite);
    EXPECT_EQ(shelf->kind(), ShelfKind::regular());
    EXPECT_FALSE(shelf->isPinned());
    EXPECT_TRUE(library->visibleIDs().isEmpty());
    EXPECT_EQ(shelf->items().at(0).content.text, QStringLiteral("from before"));
    // The items have moved to the shelf's own file, with the same bytes, and the old file does not
    // stay behind as a second copy.
    EXPECT_FALSE(QFile::exists(legacyFile));
    EXPECT_EQ(read(itemsFile(shelf)), QByteArray(R"([{"kind":"text","text":"from before"}])"));
    EXPECT_EQ(summary(), QStringList({"Shelf open=true visible=false"}));

    // The next launch reads the index; a new legacy file is not migrated again.
    write(legacyFile, R"([{"kind":"text","text":"again"}])");
    library.reset();
    // The index written by the first launch decides: as long as it can be read, a legacy file is
    // neither read in nor deleted.
    auto relaunched = openLibrary();
    EXPECT_EQ(relaunched->open().size(), 1);
    EXPECT_TRUE(QFile::exists(legacyFile));
}

TEST_F(ShelfLibraryTest, AnUnreadableIndexIsKeptAsideAndTheLibraryStartsAgain)
{
    const QString good =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"A","color":"blue","kind":{"regular":{}},"isPinned":false,"isOpen":true,"isVisible":true})";
    // Each case spoils one thing in an entry that is otherwise good, or breaks the text as a
    // whole. The replacements look for exact text, so a change to the good entry must be carried
    // over to them, or a case would silently test a valid index.
    const QString cases[] = {
        "[" + QString(good).replace(R"("blue")", R"("Blue")") + "]", // unknown colour
        "[" + QString(good).replace(R"({"regular":{}})", R"({"regular":{},"clipboard":{}})") + "]",
        "[" + QString(good).replace(R"("isPinned":false)", R"("isPinned":"no")") + "]", // wrong type
        "[" + QString(good).replace(R"("name":"A",)", "") + "]",                        // missing key
        "[" + QString(good).replace(R"("isVisible":true)", R"("isVisible":true,"closedAt":"x")") + "]",
        "[" + good + ",", // truncated
        "",               // empty
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray content = text.toUtf8();
        // Also removes the copy that the previous case set aside, so each case has to produce its
        // own.
        QDir(folder).removeRecursively();
        write(indexFile(), content);
        auto library = openLibrary();
        EXPECT_TRUE(library->open().isEmpty());
        // The bytes are copied, not moved, so until something is saved they exist both in the
        // index and in the file set aside.
        EXPECT_EQ(read(indexFile()), content); // left until the next save
        EXPECT_EQ(read(indexFile() + QStringLiteral(".corrupt")), content);
        library->newShelf();
        EXPECT_EQ(index().size(), 1u);
        // Saving the new index must not replace the copy set aside, which by now is the last place
        // that holds the old content.
        EXPECT_EQ(read(indexFile() + QStringLiteral(".corrupt")), content);
    }

    // With a legacy file, the migration's index replaces the unreadable one at once.
    QDir(folder).removeRecursively();
    write(indexFile(), "[1]");
    write(legacyFile, R"([{"kind":"text","text":"t"}])");
    auto library = openLibrary();
    // No shelf had to be added here: the migration saves by itself, so the index is readable again
    // as soon as the library is open.
    EXPECT_EQ(summary(), QStringList({"Shelf open=true visible=false"}));
    EXPECT_EQ(read(indexFile() + QStringLiteral(".corrupt")), QByteArray("[1]"));
}

// A FIFO in place of the index would keep the launch waiting for a writer for good. It is
// unreadable at once: renamed aside, never opened, and the next save writes a real index.
TEST_F(ShelfLibraryTest, AFifoInPlaceOfTheIndexIsSetAsideAtOnce)
{
    // Made beforehand, because the FIFO needs an existing folder to be created in.
    ASSERT_TRUE(QDir().mkpath(folder));
    Fifo fifo(indexFile());
    ASSERT_TRUE(fifo.isValid());
    bool startedEmpty = false;
    EXPECT_TRUE((Promptly::returns(fifo, [&] {
        ShelfLibrary library(folder, legacyFile);
        // Taken before the new shelf is added, as this is the moment that shows what was loaded.
        startedEmpty = library.open().isEmpty() && library.recent().isEmpty();
        library.newShelf();
    })));
    EXPECT_TRUE(startedEmpty);
    const QFileInfo aside(indexFile() + QStringLiteral(".corrupt"));
    // Existing without being a regular file shows that the FIFO was moved under the new name. A
    // copy of its content would be a regular file and would have required opening it.
    EXPECT_TRUE(aside.exists() && !aside.isFile()) << "the FIFO itself, renamed";
    EXPECT_TRUE(QFileInfo(indexFile()).isFile());
    EXPECT_EQ(index().size(), 1u);
}

// Links planted in the folder, each to someone's file elsewhere: the index's copy aside at
// start-up, the index and a shelf's file are written as regular files in their place, and the
// files the links pointed to keep their bytes.
TEST_F(ShelfLibraryTest, LinksInTheFolderAreReplacedNeverWrittenThrough)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    write(elsewhere + QStringLiteral("/index"), "someone's index");
    write(elsewhere + QStringLiteral("/aside"), "someone's aside");
    write(elsewhere + QStringLiteral("/items"), "someone's items");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The first argument is the target and the second the link, so reading the index now yields
    // the other file's bytes.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/index"), indexFile()));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/aside"), indexFile() + QStringLiteral(".corrupt")));

    auto library = openLibrary(); // someone's index is no index: kept aside
    auto shelf = library->newShelf();
    // A link can't be created where a file already exists, so the shelf's file has to go first. If
    // there is none, the call merely returns false.
    QFile::remove(itemsFile(shelf));
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/items"), itemsFile(shelf)));
    // Adding an item saves the shelf, which is the write that meets the planted link.
    shelf->add({ShelfItem::text(QStringLiteral("kept"))});

    for (const char *name : {"index", "aside", "items"})
        EXPECT_EQ(read(elsewhere + QLatin1Char('/') + QLatin1String(name)), "someone's " + QByteArray(name));
    // isFile alone is not enough, because it follows a link and is true for one that leads to a
    // regular file.
    for (const QString &path : {indexFile(), indexFile() + QStringLiteral(".corrupt"), itemsFile(shelf)})
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) << path.toStdString();
    // The copy has the bytes that were read through the index link, now in a regular file that
    // took the place of the second link.
    EXPECT_EQ(read(indexFile() + QStringLiteral(".corrupt")), "someone's index");
    EXPECT_EQ(summary(), QStringList({"Shelf open=true visible=false"}));
    EXPECT_TRUE(read(itemsFile(shelf)).contains("kept"));
}

TEST_F(ShelfLibraryTest, AnUnwritableFolderKeepsTheLibraryWorking)
{
    // A file in this place makes writing below it fail even for a user whom permissions would not
    // stop, so the test works the same under every account.
    write(dir.filePath(QStringLiteral("Shelves")), "a file where the folder should be");
    write(legacyFile, R"([{"kind":"text","text":"t"}])");
    auto library = openLibrary(); // the migration fails: the legacy file stays
    // The items were not taken over, since they could not be stored in the new place. With the
    // legacy file still there, a later launch can try again.
    EXPECT_TRUE(library->open().isEmpty());
    EXPECT_TRUE(QFile::exists(legacyFile));

    auto shelf = library->newShelf();
    shelf->add({ShelfItem::text(QStringLiteral("a"))});
    EXPECT_EQ(library->open().size(), 1);
    EXPECT_EQ(shelf->items().size(), 1);
    // The failed save is told through the shelf's error message, while the item stays in memory.
    EXPECT_TRUE(shelf->errorMessage().has_value());
    // Closing follows the state in memory, so it succeeds and lists the shelf as recent although
    // nothing reached the disk.
    EXPECT_TRUE(library->close(shelf));
    EXPECT_EQ(library->recent().size(), 1);
}

TEST_F(ShelfLibraryTest, AFolderInPlaceOfTheIndexIsLeftAlone)
{
    // Creates a folder that bears the name of the index file, so the index can be neither read nor
    // written.
    ASSERT_TRUE(QDir().mkpath(indexFile()));
    auto library = openLibrary();
    // Causes a save, which must not clear the folder out of the way even though it is empty. The
    // new shelf exists in memory all the same.
    library->newShelf();
    EXPECT_TRUE(QFileInfo(indexFile()).isDir());
    EXPECT_EQ(library->open().size(), 1);
}

TEST_F(ShelfLibraryTest, WithoutAFolderEverythingStaysInMemory)
{
    // A legacy path is passed, but no such file exists, so there is nothing to migrate.
    ShelfLibrary library(std::nullopt, legacyFile);
    auto shelf = library.newShelf();
    EXPECT_EQ(shelf->saveURL(), std::nullopt);
    shelf->add({ShelfItem::text(QStringLiteral("a"))});
    EXPECT_TRUE(library.close(shelf));
    // Adding, saving and closing have all been asked for by now, and the temporary directory is
    // still empty: not even the folder for the shelves was created.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ShelfLibraryTest, TheMetadataCallbackHoldsTheLibraryWeakly)
{
    auto library = openLibrary();
    auto shelf = library->newShelf();
    // The handle keeps the shelf alive beyond its library. The rename that follows reports a
    // metadata change, which would normally make the library save its index.
    library.reset();
    shelf->setName(QStringLiteral("after")); // must not reach the deleted library
    EXPECT_EQ(shelf->name(), QStringLiteral("after"));
}
