/*
 * Checks how shelf items are titled and how a ShelfStore behaves as it is edited: its items,
 * selection, undo record, notice, phase, results and the item list model that follows it. A
 * typical test builds a shelf with shelfWith, edits it through its public calls and compares
 * titles in shelf order, so position counts as well as content. Signal spies count notifications,
 * and a manual clock drives the one test about time. Steps within a test build on one another: a
 * removal leaves an undo record and a notice that later lines rely on, so reordering them changes
 * what is proved.
 */
#include <gtest/gtest.h>

#include "domain/ShownText.h"
#include "shelf/model/ShelfStore.h"
#include "support/FakeDesktopServices.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// A shelf without a file, holding the given items; on the system clock unless given one.
std::unique_ptr<ShelfStore> shelfWith(const QList<ShelfItem> &items, Clock *clock = nullptr)
{
    // The overload with a clock takes it by reference, so a null pointer has to choose the other
    // one. A test that passes a clock declares it before the shelf, which makes the shelf go first
    // at the end of the test.
    auto shelf = clock ? std::make_unique<ShelfStore>(*clock, QUuid::createUuid(), QStringLiteral("Shelf"),
                                                      ShelfColor::graphite, ShelfKind::regular(), false, std::nullopt)
                       : std::make_unique<ShelfStore>(QUuid::createUuid(), QStringLiteral("Shelf"),
                                                      ShelfColor::graphite, ShelfKind::regular(), false, std::nullopt);
    // The items come in through add, so the starting files pass the same duplicate check as later
    // ones. Spies are attached after this call and don't count it.
    shelf->add(items);
    return shelf;
}

// Each name becomes the item's title as long as it is a single line without leading blanks. Equal
// names stay separate items, because texts are not compared on adding.
QList<ShelfItem> texts(const QStringList &names)
{
    QList<ShelfItem> items;
    for (const QString &name : names)
        items.append(ShelfItem::text(name));
    return items;
}

// Keeps shelf order and repeated titles, so one list comparison covers order, content and count.
QStringList titles(const ShelfStore &shelf)
{
    QStringList result;
    for (const ShelfItem &item : shelf.items())
        result.append(item.title());
    return result;
}

// Walks the items rather than the selection, so the result is in shelf order however the ids were
// selected. An id that is selected but no longer on the shelf would not appear here.
QStringList selectedTitles(const ShelfStore &shelf)
{
    QStringList result;
    for (const ShelfItem &item : shelf.items()) {
        if (shelf.selection().contains(item.id))
            result.append(item.title());
    }
    return result;
}

} // namespace

// A custom name comes before the title drawn from the content, even when it is only spaces.
TEST(ShelfItem, Titles)
{
    struct Case
    {
        ShelfItem item;
        QString title;
    };
    // A file shows the last part of its path and a link its host; a mailto URL has no host, so the
    // whole URL stands in. A text gives its first line that isn't blank, with the blanks before it
    // cut and those after it kept: the fourth row skips two empty lines and still ends in two
    // spaces. U+2028 ends a line just as a newline does.
    const Case cases[] = {
        {ShelfItem::file(QStringLiteral("/home/u/photo.jpg")), QStringLiteral("photo.jpg")},
        {ShelfItem::link(QUrl(QStringLiteral("https://example.com/a/b?q=1"))), QStringLiteral("example.com")},
        {ShelfItem::link(QUrl(QStringLiteral("mailto:someone@example.com"))),
         QStringLiteral("mailto:someone@example.com")},
        {ShelfItem::text(QStringLiteral("\n\n   indented line  \nfurther")), QStringLiteral("indented line  ")},
        {ShelfItem::text(QStringLiteral("one\u2028two")), QStringLiteral("one")},
        {ShelfItem::text(QStringLiteral(" \n\t ")), QString()},
        {ShelfItem::text(QStringLiteral("body"), QStringLiteral("   ")), QStringLiteral("   ")},
        {ShelfItem::text(QStringLiteral("body"), QString()), QStringLiteral("body")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(c.item.title(), c.title);
        EXPECT_EQ(c.item.shownTitle(), c.title);
    }
    // A view shows no more of a title than a line can hold.
    const QString line(3'000'000, u'y');
    const QString shown = line.left(ShownText::lineLength);
    // The cut must hold for both sources of a title, the first line of a text and a custom name.
    // Neither has a line break within the first three million characters to shorten it by other
    // means.
    EXPECT_EQ(ShelfItem::text(line + QStringLiteral("\nrest")).shownTitle(), shown);
    EXPECT_EQ(ShelfItem::text(QStringLiteral("body"), line).shownTitle(), shown);
    EXPECT_EQ(ShelfItem::file(QStringLiteral("/a/b")).fileURL(), QUrl::fromLocalFile(QStringLiteral("/a/b")));
    EXPECT_EQ(ShelfItem::text(QStringLiteral("x")).fileURL(), std::nullopt);
}

// Paths are compared with their dots and double slashes resolved, both against the shelf and
// within the same call. Here /a/b/../c.txt is the c.txt already held, and /a//d.txt repeats the
// /a/./d.txt just before it. Links and texts are never merged, so both x.org and both t entries
// stay.
TEST(ShelfStore, AddDropsFilesAlreadyThereByAnySpellingOfThePath)
{
    auto shelf = shelfWith({ShelfItem::file(QStringLiteral("/a/c.txt"))});
    shelf->add({ShelfItem::file(QStringLiteral("/a/b/../c.txt")), ShelfItem::file(QStringLiteral("/a/./d.txt")),
                ShelfItem::file(QStringLiteral("/a//d.txt")), ShelfItem::link(QUrl(QStringLiteral("https://x.org"))),
                ShelfItem::link(QUrl(QStringLiteral("https://x.org"))), ShelfItem::text(QStringLiteral("t")),
                ShelfItem::text(QStringLiteral("t"))});
    EXPECT_EQ(titles(*shelf), QStringList({"c.txt", "d.txt", "x.org", "x.org", "t", "t"}));
    EXPECT_EQ(shelf->items().at(1).filePath(), QStringLiteral("/a/./d.txt")); // the first spelling wins
}

// Whatever changed the shelf since its last add, the next add compares with the files it holds
// now: a file taken off can come back, one still there (or put back) can't come twice.
TEST(ShelfStore, AddComparesWithTheFilesTheShelfHoldsAfterEveryKindOfEdit)
{
    const auto file = [](const char *path) { return ShelfItem::file(QString::fromLatin1(path)); };
    const struct
    {
        const char *name;
        // Runs on a shelf holding x, y and the text t, in that order.
        std::function<void(ShelfStore &)> edit;
        QStringList expected; // the titles once /a/x, /a/y and /a/z were added again
    } cases[] = {
        {"nothing", [](ShelfStore &) {}, {"x", "y", "t", "z"}},
        {"remove", [](ShelfStore &s) { s.remove(s.items().at(0)); }, {"y", "t", "x", "z"}},
        {"remove all",
         [](ShelfStore &s) {
             // Takes t off as well, and since the last add brings only files, t is missing from
             // the expected titles.
             s.selectAll();
             s.removeSelected();
         },
         {"x", "y", "z"}},
        {"undo a removal",
         [](ShelfStore &s) {
             // Undo puts y back at index 1, so the last add must see it there and bring in z
             // alone.
             s.remove(s.items().at(1));
             s.undoRemove();
         },
         {"x", "y", "t", "z"}},
        {"move", [](ShelfStore &s) { s.move(s.items().at(0).id, s.items().at(2).id); }, {"y", "t", "x", "z"}},
        {"rename", [](ShelfStore &s) { s.rename(s.items().at(0).id, QStringLiteral("w")); }, {"w", "y", "t", "z"}},
        {"update the text",
         [](ShelfStore &s) { s.updateText(s.items().at(2).id, QStringLiteral("u")); },
         {"x", "y", "u", "z"}},
        {"assign", [&file](ShelfStore &s) { s.setItems({file("/a/z")}); }, {"z", "x", "y"}},
        {"clear", [](ShelfStore &s) { s.clear(); }, {"x", "y", "z"}},
        {"cap", // x and y drop out for 1 and 2, then come back in place of t, 1 and 2
         [&file](ShelfStore &s) {
             // The cap still holds for the last add: t, 1, 2, x, y, z would be six items, so the
             // three oldest go and x, y, z are left.
             s.setMaxItems(3);
             s.add({file("/b/1"), file("/b/2")});
         },
         {"x", "y", "z"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto shelf = shelfWith({file("/a/x"), file("/a/y"), ShelfItem::text(QStringLiteral("t"))});
        // Makes the shelf compare paths once before the edit, so anything it remembers about them
        // has to be brought up to date by the edit itself.
        shelf->add({file("/a/y")}); // a duplicate: nothing changes
        c.edit(*shelf);
        // The odd spellings resolve to /a/x and /a/z. The rename row shows that the path decides
        // and not the title: w is still /a/x, so x is not added again.
        shelf->add({file("/a/./x"), file("/a/y"), file("/a/z/../z")});
        EXPECT_EQ(titles(*shelf), c.expected);
    }
}

// Only an add that really brings something in counts as an edit. Such an add drops the undo
// record, returns the phase to collecting and empties the results.
TEST(ShelfStore, AnAddOfOnlyDuplicatesChangesNothing)
{
    auto shelf = shelfWith({ShelfItem::file(QStringLiteral("/a/x")), ShelfItem::text(QStringLiteral("B"))});
    // Leaves an undo record. With the results and the phase set below, the shelf then holds
    // everything an add could wrongly reset.
    shelf->remove(shelf->items().at(1));
    shelf->setResults({QUrl::fromLocalFile(QStringLiteral("/out/x.jpg"))});
    shelf->setPhase(ShelfStore::Phase::ready());
    // Attached after the setup, so it counts only what the adds below cause.
    QSignalSpy items(shelf.get(), &ShelfStore::itemsChanged);

    shelf->add({ShelfItem::file(QStringLiteral("/a/../a/x"))});
    EXPECT_EQ(items.count(), 0);
    EXPECT_TRUE(shelf->canUndoRemove());
    EXPECT_EQ(shelf->phase(), ShelfStore::Phase::ready());

    // A text is never a duplicate, so this add goes through and must undo all that the one before
    // left alone.
    shelf->add({ShelfItem::text(QStringLiteral("C"))});
    EXPECT_FALSE(shelf->canUndoRemove());
    EXPECT_EQ(shelf->phase(), ShelfStore::Phase::collecting());
    EXPECT_TRUE(shelf->results().isEmpty());
}

TEST(ShelfStore, MaxItemsDropsTheOldest)
{
    auto shelf = shelfWith(texts({"A", "B", "C"}));
    // Selects one item that will drop out and one that will stay.
    shelf->setSelection({shelf->items().at(0).id, shelf->items().at(2).id});
    // The shelf is exactly full, so the next add makes four items and pushes out A, the one at the
    // front. C keeps its selection although its index falls from 2 to 1.
    shelf->setMaxItems(3);
    shelf->add(texts({"D"}));
    EXPECT_EQ(titles(*shelf), QStringList({"B", "C", "D"}));
    EXPECT_EQ(selectedTitles(*shelf), QStringList({"C"}));
}

// Items removed in one call form one undo record, and a single undo brings them all back.
TEST(ShelfStore, RemoveShowsTheCountAndUndoPutsItemsBack)
{
    auto shelf = shelfWith(texts({"A", "B", "C", "D", "E"}));
    // A copy, so the ids and the order are still at hand once the items have left the shelf.
    const ShelfItems all = shelf->items();
    shelf->setSelection({all[1].id, all[3].id});
    shelf->removeSelected();
    EXPECT_EQ(titles(*shelf), QStringList({"A", "C", "E"}));
    EXPECT_EQ(shelf->notice(), QStringLiteral("Removed 2"));
    EXPECT_TRUE(shelf->selection().isEmpty());
    ASSERT_EQ(shelf->lastRemoved().size(), 2);
    // The record keeps the indexes from before the removal, in rising order. Putting back B at 1
    // and then D at 3 turns A, C, E into A, B, C, E and then A, B, C, D, E; shifted indexes would
    // misplace D.
    EXPECT_EQ(shelf->lastRemoved().at(0).index, 1);
    EXPECT_EQ(shelf->lastRemoved().at(1).index, 3);

    // Undo restores the items with their ids but not their selection. It also takes the notice
    // away and uses up the record.
    shelf->undoRemove();
    EXPECT_EQ(shelf->items(), all);
    EXPECT_TRUE(shelf->selection().isEmpty());
    EXPECT_EQ(shelf->notice(), std::nullopt);
    EXPECT_FALSE(shelf->canUndoRemove());

    // A single item is announced without a number.
    shelf->remove(shelf->items().at(0));
    EXPECT_EQ(shelf->notice(), QStringLiteral("Removed"));
}

// The record's index may lie past the end of a shelf that has shrunk since, and then the item goes
// to the end.
TEST(ShelfStore, UndoAfterClearPutsTheItemsAtTheEnd)
{
    auto shelf = shelfWith(texts({"A", "B", "C"}));
    shelf->remove(shelf->items().at(1));
    // Clearing makes no undo record of its own, so the undo below brings back B and not A and C.
    shelf->clear();
    shelf->undoRemove();
    EXPECT_EQ(titles(*shelf), QStringList({"B"}));

    shelf->add(texts({"X", "Y", "Z"}));
    const ShelfItems items = shelf->items();
    // The shelf is B, X, Y, Z here. This record is replaced by the removal of B, so the undo gives
    // back B at index 0 while Y and Z stay gone.
    shelf->remove({items[2], items[3]}); // Y, Z
    shelf->remove(shelf->items().at(0)); // B: only this removal can be undone
    shelf->undoRemove();
    EXPECT_EQ(titles(*shelf), QStringList({"B", "X"}));
}

// A removal that matches no item must leave the earlier record and notice as they were.
TEST(ShelfStore, RemovingNothingKeepsTheUndoRecordAndShowsNoNotice)
{
    auto shelf = shelfWith(texts({"A", "B"}));
    shelf->remove(shelf->items().at(0));
    ASSERT_TRUE(shelf->canUndoRemove());
    // Takes the place of the notice from the first removal; otherwise a wrongly shown "Removed"
    // could not be told from the old one.
    shelf->showNotice(QStringLiteral("other"));

    shelf->removeSelected();                             // nothing selected
    shelf->remove(ShelfItem::text(QStringLiteral("B"))); // a fresh id, not on the shelf
    EXPECT_EQ(shelf->notice(), QStringLiteral("other"));
    EXPECT_TRUE(shelf->canUndoRemove());
    // The record still holds A at index 0, so it returns in front of B.
    shelf->undoRemove();
    EXPECT_EQ(titles(*shelf), QStringList({"A", "B"}));
}

TEST(ShelfStore, ClickSelection)
{
    auto shelf = shelfWith(texts({"1", "2", "3", "4", "5", "6"}));
    // A copy made before any removal, so a number keeps meaning the same item even after 1 has
    // left the shelf.
    const ShelfItems items = shelf->items();
    const auto click = [&](int number, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        shelf->click(items.at(number - 1), modifiers);
        return selectedTitles(*shelf);
    };

    // Shift before any anchor acts as a plain click and sets the anchor.
    EXPECT_EQ(click(4, Qt::ShiftModifier), QStringList({"4"}));
    // A shift-click selects the run between the anchor and the clicked item, in either direction,
    // and replaces the earlier selection.
    EXPECT_EQ(click(2, Qt::ShiftModifier), QStringList({"2", "3", "4"}));
    EXPECT_EQ(click(6, Qt::ShiftModifier), QStringList({"4", "5", "6"})); // the anchor stays on 4
    // A shift-click on the anchor itself is a run of one.
    EXPECT_EQ(click(4, Qt::ShiftModifier), QStringList({"4"}));
    // Plain click on the only selected item empties the selection; with two selected it keeps one.
    EXPECT_EQ(click(4), QStringList());
    EXPECT_EQ(click(1, Qt::ControlModifier), QStringList({"1"}));
    EXPECT_EQ(click(3, Qt::ControlModifier), QStringList({"1", "3"}));
    EXPECT_EQ(click(3, Qt::ControlModifier), QStringList({"1"}));
    EXPECT_EQ(click(5, Qt::ShiftModifier), QStringList({"3", "4", "5"})); // 3 stayed the anchor
    // With 3, 4 and 5 selected, a plain click drops them all for the clicked item and makes it the
    // anchor.
    EXPECT_EQ(click(2), QStringList({"2"}));
    // Control wins over Shift: the click adds 1 to the selection and moves the anchor there. A run
    // from 2 to 1 would select the same items but leave the anchor on 2, and the shift-click on 3
    // below would then give 2 and 3.
    EXPECT_EQ(click(1, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier), QStringList({"1", "2"}));

    // An anchor that left the shelf makes a shift-click a plain click.
    shelf->remove(items.at(0));
    EXPECT_EQ(click(3, Qt::ShiftModifier), QStringList({"3"}));
    shelf->selectAll();
    // Six items less the one removed above.
    EXPECT_EQ(selectedTitles(*shelf).size(), 5);
}

// The dragged item ends up at the index the target had. Dragging down therefore lands it after the
// target, and dragging up lands it before.
TEST(ShelfStore, MoveRules)
{
    struct Case
    {
        QString dragged;
        QString target;
        QStringList result;
    };
    // A onto C: C is at index 2, and taking A out leaves B, C, D, so A goes in at 2 and gives B,
    // C, A, D. A drop on itself or on an unknown id changes nothing.
    const Case cases[] = {
        {"A", "C", {"B", "C", "A", "D"}},
        {"D", "B", {"A", "D", "B", "C"}},
        {"B", "B", {"A", "B", "C", "D"}},
        {"B", "?", {"A", "B", "C", "D"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.dragged + "→" + c.target).toStdString());
        auto shelf = shelfWith(texts({"A", "B", "C", "D"}));
        const auto idOf = [&](const QString &title) {
            for (const ShelfItem &item : shelf->items()) {
                if (item.title() == title)
                    return item.id;
            }
            // The title "?" ends here, with a new id that no item on the shelf has.
            return QUuid::createUuid();
        };
        shelf->move(idOf(c.dragged), idOf(c.target));
        EXPECT_EQ(titles(*shelf), c.result);
    }
}

TEST(ShelfStore, RenameRules)
{
    struct Case
    {
        ShelfItem item;
        QString typed;
        // None means that the item has no custom name after the rename, even if it had one before.
        std::optional<QString> customName;
    };
    // The typed name is trimmed and loses its slashes and colons; a file then keeps its own
    // extension. "  Trip/Day:1.png \n" becomes TripDay1.png and, for photo.jpg, TripDay1.jpg. A
    // file without an extension and a text take the name as typed. The leading dot of ".png"
    // doesn't start an extension, so .jpg is added after it. If nothing is left, the custom name
    // is removed.
    const Case cases[] = {
        {ShelfItem::file(QStringLiteral("/p/photo.jpg")), QStringLiteral("  Trip/Day:1.png \n"),
         QStringLiteral("TripDay1.jpg")},
        {ShelfItem::file(QStringLiteral("/p/IMG_1.jpg")), QStringLiteral("Holiday"), QStringLiteral("Holiday.jpg")},
        {ShelfItem::file(QStringLiteral("/p/README")), QStringLiteral("Notes.md"), QStringLiteral("Notes.md")},
        {ShelfItem::text(QStringLiteral("body")), QStringLiteral("notes.txt"), QStringLiteral("notes.txt")},
        {ShelfItem::text(QStringLiteral("body"), QStringLiteral("old")), QStringLiteral("/"), std::nullopt},
        {ShelfItem::file(QStringLiteral("/p/a.jpg"), QStringLiteral("old")), QStringLiteral(" \t "), std::nullopt},
        {ShelfItem::file(QStringLiteral("/p/a.jpg")), QStringLiteral(".png"), QStringLiteral(".png.jpg")},
        {ShelfItem::text(QStringLiteral("body")), QStringLiteral("a / b"), QStringLiteral("a  b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto shelf = shelfWith({c.item});
        // A finished export no longer fits once a name changes, so each row, including those that
        // clear the name, must return to collecting with no results.
        shelf->setPhase(ShelfStore::Phase::ready());
        shelf->setResults({QUrl::fromLocalFile(QStringLiteral("/out/a.jpg"))});
        shelf->rename(c.item.id, c.typed);
        EXPECT_EQ(shelf->items().at(0).customName, c.customName);
        EXPECT_EQ(shelf->phase(), ShelfStore::Phase::collecting());
        EXPECT_TRUE(shelf->results().isEmpty());
    }
}

// The new text is stored just as given, blanks included, and the item keeps its id and custom
// name.
TEST(ShelfStore, UpdateTextReplacesOrRemoves)
{
    auto shelf = shelfWith(
        {ShelfItem::text(QStringLiteral("old"), QStringLiteral("name")), ShelfItem::file(QStringLiteral("/p/a.jpg"))});
    const ShelfItem text = shelf->items().at(0);
    shelf->updateText(text.id, QStringLiteral("  new\n"));
    EXPECT_EQ(shelf->items().at(0).content.text, QStringLiteral("  new\n"));
    EXPECT_EQ(shelf->items().at(0).id, text.id);
    EXPECT_EQ(shelf->items().at(0).customName, QStringLiteral("name"));

    // An id that belongs to a file is left alone, so its content does not turn into text.
    shelf->updateText(shelf->items().at(1).id, QStringLiteral("not a text item"));
    EXPECT_EQ(shelf->items().at(1).content.kind, ShelfItem::Content::Kind::file);

    // A text of nothing but blanks removes the item like any other removal, with a notice and an
    // undo record. The record holds the last stored text, so undo brings back "  new\n" and not
    // the blank one.
    shelf->updateText(text.id, QStringLiteral("  \n "));
    EXPECT_EQ(titles(*shelf), QStringList({"a.jpg"}));
    EXPECT_EQ(shelf->notice(), QStringLiteral("Removed"));
    shelf->undoRemove();
    EXPECT_EQ(shelf->items().at(0).content.text, QStringLiteral("  new\n"));
}

TEST(ShelfStore, ClearKeepsTheUndoRecordNoticeAndPreset)
{
    auto shelf = shelfWith(texts({"A", "B"}));
    // Leaves the undo record and the "Removed" notice that must outlast the clearing.
    shelf->remove(shelf->items().at(0));
    shelf->setPreset(ExportPreset::png());
    shelf->setPhase(ShelfStore::Phase::ready());
    shelf->setResults({QUrl::fromLocalFile(QStringLiteral("/out/x"))});
    // Selects B, so that there is a selection for clear to empty.
    shelf->selectAll();
    shelf->clear();
    EXPECT_TRUE(shelf->isEmpty());
    EXPECT_TRUE(shelf->selection().isEmpty());
    EXPECT_EQ(shelf->phase(), ShelfStore::Phase::collecting());
    EXPECT_TRUE(shelf->results().isEmpty());
    EXPECT_EQ(shelf->preset(), ExportPreset::png());
    EXPECT_EQ(shelf->notice(), QStringLiteral("Removed"));
    EXPECT_TRUE(shelf->canUndoRemove());
}

TEST(ShelfStore, DerivedValues)
{
    auto shelf = shelfWith({ShelfItem::file(QStringLiteral("/p/a.jpg")),
                            ShelfItem::link(QUrl(QStringLiteral("https://x.org"))), ShelfItem::text("t")});
    // Before an export only file items can be dragged; the link and the text give no URL.
    EXPECT_EQ(shelf->dragURLs(), QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/p/a.jpg"))}));
    EXPECT_EQ(shelf->files().size(), 1);
    const QList<QUrl> results{QUrl::fromLocalFile(QStringLiteral("/out/a.jpg")),
                              QUrl::fromLocalFile(QStringLiteral("/out/b.webloc"))};
    shelf->setResults(results);
    shelf->setPhase(ShelfStore::Phase::ready());
    // Once the shelf is ready, the results are dragged in place of the items' own files.
    EXPECT_EQ(shelf->dragURLs(), results);

    // Only the displayed name is trimmed, and it falls back to "Shelf" when nothing is left.
    // name() keeps the spaces as typed.
    shelf->setName(QStringLiteral(" \n "));
    EXPECT_EQ(shelf->displayName(), QStringLiteral("Shelf"));
    shelf->setName(QStringLiteral("  Trip "));
    EXPECT_EQ(shelf->displayName(), QStringLiteral("Trip"));
    EXPECT_EQ(shelf->name(), QStringLiteral("  Trip "));
}

TEST(ShelfStore, SettersNotifyOnlyRealChangesAndMetadataCallsBack)
{
    auto shelf = shelfWith({});
    int metadataCalls = 0;
    shelf->setOnMetadataChange([&] { ++metadataCalls; });
    QSignalSpy names(shelf.get(), &ShelfStore::nameChanged);
    QSignalSpy phases(shelf.get(), &ShelfStore::phaseChanged);
    QSignalSpy items(shelf.get(), &ShelfStore::itemsChanged);

    // These are the values shelfWith built the shelf with, so none of the three setters has a
    // change to report.
    shelf->setName(QStringLiteral("Shelf"));
    shelf->setColor(ShelfColor::graphite);
    shelf->setPinned(false);
    EXPECT_EQ(metadataCalls, 0);
    EXPECT_EQ(names.count(), 0);
    shelf->setName(QStringLiteral("Other"));
    shelf->setColor(ShelfColor::blue);
    shelf->setPinned(true);
    EXPECT_EQ(metadataCalls, 3);
    EXPECT_EQ(names.count(), 1);

    shelf->setPhase(ShelfStore::Phase::exporting(1, 3));
    // Phases are equal only if their numbers are too: the repeated 1 of 3 is silent, while 2 of 3
    // counts as the second change.
    shelf->setPhase(ShelfStore::Phase::exporting(1, 3));
    shelf->setPhase(ShelfStore::Phase::exporting(2, 3));
    EXPECT_EQ(phases.count(), 2);

    shelf->add(texts({"A"}));
    // Assigning an equal list is no change, so the count stays at the one from the add.
    shelf->setItems(shelf->items());
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(metadataCalls, 3); // items never call the metadata callback
}

TEST(ShelfStore, OpenHandsFilesAndLinksToTheDesktop)
{
    // Declared before the shelf, which is given its address, so it is destroyed after the shelf.
    FakeDesktopServices desktop;
    auto shelf = shelfWith({ShelfItem::file(QStringLiteral("/p/a b.pdf")),
                            ShelfItem::link(QUrl(QStringLiteral("https://x.org/p"))), ShelfItem::text("t")});
    shelf->setDesktopServices(&desktop);
    for (const ShelfItem &item : shelf->items())
        shelf->open(item);
    // The text leads to no call at all. The file arrives as a plain path with its space, not as an
    // encoded URL.
    EXPECT_EQ(desktop.calls, QStringList({"opened /p/a b.pdf", "opened link https://x.org/p"}));
}

TEST(ShelfStore, ANewerNoticeReplacesTheOlderAndStaysItsFullTime)
{
    ManualClock clock;
    // Time moves only through advance, so the limits below are exact to the millisecond.
    auto shelf = shelfWith({}, &clock);
    shelf->showNotice(QStringLiteral("first"));
    clock.advance(std::chrono::milliseconds(2000));
    shelf->showNotice(QStringLiteral("second"));
    EXPECT_EQ(shelf->notice(), QStringLiteral("second"));
    clock.advance(std::chrono::milliseconds(1000)); // 3 s after the first
    EXPECT_EQ(shelf->notice(), QStringLiteral("second"));
    // Its full time from when it came.
    clock.advance(std::chrono::milliseconds(ShelfStore::kNoticeDuration - 1000 - 1));
    // Since the second notice 1000 and then kNoticeDuration - 1001 ms have passed, one short of
    // its full time. The first notice's time ran out 2000 ms earlier than the second's will, so
    // its end must not take the newer one away.
    EXPECT_EQ(shelf->notice(), QStringLiteral("second"));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(shelf->notice().has_value());
}

TEST(ShelfStore, EveryEditReachesTheItemListAsTheRowsItTouched)
{
    auto shelf = shelfWith(texts({"A", "B", "C", "D"}));
    ShelfItemList &list = shelf->itemList();
    // Checks the model's signals and row counts during each edit below, and a mismatch ends the
    // run at once.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    // Inserted, removed, moved, changed, reset, in that order. The counts add up over the whole
    // test, so each step is read as the difference from the one before.
    const auto counts = [&] {
        return QList<qsizetype>{inserted.count(), removed.count(), moved.count(), changed.count(), resets.count()};
    };

    shelf->add(texts({"E", "F"}));
    EXPECT_EQ(counts(), QList<qsizetype>({1, 0, 0, 0, 0}));
    shelf->remove(QList<ShelfItem>{shelf->items().at(1), shelf->items().at(2)});
    EXPECT_EQ(counts(), QList<qsizetype>({1, 1, 0, 0, 0})) << "two neighbours go as one run";
    // The two neighbours return in one insertion as well.
    shelf->undoRemove();
    EXPECT_EQ(counts(), QList<qsizetype>({2, 1, 0, 0, 0}));
    EXPECT_EQ(titles(*shelf), QStringList({"A", "B", "C", "D", "E", "F"}));
    // A goes to the place of D, which gives B, C, D, A, E, F.
    shelf->move(shelf->items().at(0).id, shelf->items().at(3).id);
    EXPECT_EQ(counts(), QList<qsizetype>({2, 1, 1, 0, 0}));
    // Renaming B and replacing the text of C each report one data change; neither removes and
    // inserts a row.
    shelf->rename(shelf->items().at(0).id, QStringLiteral("Bee"));
    shelf->updateText(shelf->items().at(1).id, QStringLiteral("See"));
    EXPECT_EQ(counts(), QList<qsizetype>({2, 1, 1, 2, 0}));
    // Six items are held, so the cap drops nothing yet. The add of G makes seven, and Bee leaves
    // from the front.
    shelf->setMaxItems(6);
    shelf->add(texts({"G"}));
    EXPECT_EQ(counts(), QList<qsizetype>({3, 2, 1, 2, 0})) << "the oldest drops out as the newest comes in";
    EXPECT_EQ(titles(*shelf), QStringList({"See", "D", "A", "E", "F", "G"}));
    // Clearing is one model reset, not a removal of rows.
    shelf->clear();
    EXPECT_EQ(counts(), QList<qsizetype>({3, 2, 1, 2, 1}));
    EXPECT_TRUE(shelf->itemList().isEmpty());
}
