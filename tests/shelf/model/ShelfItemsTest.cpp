/*
 * Checks ShelfItems, a list that stores its items in blocks, by holding it against a plain QList.
 * The first test applies a chain of edits to both and compares them after each step; the others
 * check that a copy is independent of its original and that mid cuts the same ranges as QList
 * does. Sizes and positions are derived from kBlock, so they stay near the block borders if the
 * block size changes.
 */
#include <gtest/gtest.h>

#include "shelf/model/ShelfItems.h"
#include "support/QtPrinters.h"

#include <functional>

namespace {

constexpr qsizetype kBlock = ShelfItems::kBlockSize;

// The running number in each text shows where an item came from when a comparison fails.
QList<ShelfItem> texts(qsizetype count, const QString &prefix)
{
    QList<ShelfItem> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        items.append(ShelfItem::text(prefix + QString::number(i)));
    return items;
}

void insertInto(ShelfItems &list, qsizetype at, const QList<ShelfItem> &items)
{
    list.insert(at, items);
}

// QList takes one item at a time here, so the position moves on with i; inserting all at the same
// place would reverse them. Sharing its name with the overload above lets one generic edit serve
// both lists.
void insertInto(QList<ShelfItem> &list, qsizetype at, const QList<ShelfItem> &items)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        list.insert(at + i, items.at(i));
}

// Where the two differ first, or -1.
qsizetype firstDifference(const ShelfItems &items, const QList<ShelfItem> &expected)
{
    const qsizetype common = std::min(items.size(), expected.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (!(items.at(i) == expected.at(i)))
            return i;
    }
    // If all common items agree, the lists differ where the shorter one ends: sizes 3 and 5 give
    // 3.
    return items.size() == expected.size() ? -1 : common;
}

} // namespace

// Every edit, at block boundaries and across them, against a plain list doing the same.
TEST(ShelfItems, EditsAcrossBlocksMatchAPlainList)
{
    struct Edit
    {
        const char *name;
        std::function<void(ShelfItems &, QList<ShelfItem> &)> apply;
    };
    // Turns one generic edit into a function that runs it on both lists. The edit is captured by
    // copy, because the parameter is gone by the time the function is called.
    const auto both = [](auto edit) {
        return [edit](ShelfItems &items, QList<ShelfItem> &list) {
            edit(items);
            edit(list);
        };
    };
    const QList<ShelfItem> many = texts(2 * kBlock + 17, QStringLiteral("m"));
    const QList<ShelfItem> few = texts(3, QStringLiteral("f"));
    const QList<ShelfItem> huge = texts(2 * kBlock, QStringLiteral("h"));
    const ShelfItem replacement = ShelfItem::text(QStringLiteral("replacement"));
    // The edits build on one another, so their order matters. The size goes from 0 to 2 * kBlock +
    // 17 and reaches 4 * kBlock + 27 after the large insertion. Removing 2 * kBlock + 4, 7 and 1
    // leaves 2 * kBlock + 15, and the next removal kBlock + 15, before the list is emptied and
    // used again.
    const Edit edits[] = {
        {"append past two blocks", both([&](auto &l) { l.append(many); })},
        {"append one", both([&](auto &l) { l.append(few.first()); })},
        {"insert at a block's start", both([&](auto &l) { insertInto(l, kBlock, few); })},
        {"insert at the front", both([&](auto &l) { insertInto(l, 0, few); })},
        {"insert at the end", both([&](auto &l) { insertInto(l, l.size(), few); })},
        {"insert more than a block holds", both([&](auto &l) { insertInto(l, kBlock + 5, huge); })},
        {"remove across three blocks", both([&](auto &l) { l.remove(kBlock - 2, 2 * kBlock + 4); })},
        {"remove the front", both([&](auto &l) { l.remove(0, 7); })},
        {"remove the last", both([&](auto &l) { l.remove(l.size() - 1); })},
        {"move forward across blocks", both([&](auto &l) { l.move(3, l.size() - 2); })},
        {"move back across blocks", both([&](auto &l) { l.move(l.size() - 1, 1); })},
        {"replace in a later block", both([&](auto &l) { l.replace(kBlock + 1, replacement); })},
        {"remove a whole block's worth", both([&](auto &l) { l.remove(1, kBlock); })},
        {"remove everything", both([&](auto &l) { l.remove(0, l.size()); })},
        {"append after emptying", both([&](auto &l) { l.append(few); })},
    };
    ShelfItems items;
    QList<ShelfItem> expected;
    for (const Edit &edit : edits) {
        edit.apply(items, expected);
        ASSERT_EQ(items.size(), expected.size()) << edit.name;
        ASSERT_EQ(firstDifference(items, expected), -1) << edit.name;
        ASSERT_TRUE(items == expected) << edit.name;
        ASSERT_EQ(items.toList(), expected) << edit.name;
    }
}

TEST(ShelfItems, ACopyKeepsItsItemsWhileTheOriginalChanges)
{
    ShelfItems items(texts(3 * kBlock, QStringLiteral("a")));
    const ShelfItems copy = items;
    const QList<ShelfItem> before = copy.toList();

    // Every kind of edit is made once, as each of them could reach items that the copy still
    // relies on.
    items.append(ShelfItem::text(QStringLiteral("new")));
    items.replace(kBlock, ShelfItem::text(QStringLiteral("changed")));
    items.insert(2 * kBlock + 1, {ShelfItem::text(QStringLiteral("inserted"))});
    items.remove(0, 10);
    items.move(0, items.size() - 1);

    EXPECT_EQ(copy.toList(), before);
    EXPECT_FALSE(copy == items);
    // One appended, one inserted and ten removed: 3 * kBlock + 2 - 10.
    EXPECT_EQ(items.size(), 3 * kBlock - 8);
}

TEST(ShelfItems, MidTakesRangesWithinAndAcrossBlocks)
{
    const QList<ShelfItem> list = texts(2 * kBlock + 3, QStringLiteral("x"));
    const ShelfItems items(list);
    // In turn: the whole list, two items before a border and three after it, one block's length
    // from a border, a length that runs past the end and yields the last three, no items, and a
    // start at the very end.
    const std::pair<qsizetype, qsizetype> ranges[] = {
        {0, -1}, {kBlock - 2, 5}, {kBlock, kBlock}, {2 * kBlock, 100}, {5, 0}, {list.size(), 3},
    };
    for (const auto &[position, length] : ranges) {
        EXPECT_EQ(items.mid(position, length), list.mid(position, length)) << position << ", " << length;
    }
}
