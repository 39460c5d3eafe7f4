/*
 * Checks that a ShelfItemList ends up with the right items after an edit and reports the edit
 * through fitting Qt model signals. The fixture keeps the list under QAbstractItemModelTester,
 * writes the row signals to log and counts itemsChanged in changes. A typical test calls fill,
 * makes one edit and compares letters(), log and changes. Both records add up over several edits,
 * so they have to be cleared before the next edit that is to be judged alone.
 */
#include <gtest/gtest.h>

#include "shelf/model/ShelfItemList.h"
#include "support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// An item list under Qt's model checker that records every change it reports, one line per
// signal ("inserted 2-3", "removed 0-0", "moved 1-1 to 4", "changed 2-2", "reset").
class ShelfItemListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // In fatal mode a breach of the model rules, such as a row count that does not fit the
        // reported insertion, ends the whole test program at once.
        tester =
            std::make_unique<QAbstractItemModelTester>(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QObject::connect(&list, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            log.append(QStringLiteral("inserted %1-%2").arg(first).arg(last));
        });
        QObject::connect(&list, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            log.append(QStringLiteral("removed %1-%2").arg(first).arg(last));
        });
        // The target is given as Qt defines it: the row in front of which the moved rows go,
        // counted before the move. A row that ends up last of five is therefore reported as moved
        // to 5, not to 4.
        QObject::connect(&list, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             log.append(QStringLiteral("moved %1-%2 to %3").arg(first).arg(last).arg(to));
                         });
        QObject::connect(&list, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             log.append(QStringLiteral("changed %1-%2").arg(topLeft.row()).arg(bottomRight.row()));
                         });
        QObject::connect(&list, &QAbstractItemModel::modelReset, [this] { log.append(QStringLiteral("reset")); });
        // Counted apart from the row signals, because one edit may need several of those but must
        // announce itemsChanged once.
        QObject::connect(&list, &ShelfItemList::itemsChanged, [this] { ++changes; });
    }

    // Fills the list with texts named by the letters, then forgets what that reported.
    void fill(const QString &letters)
    {
        // Appends to what is already there, so a test that fills the list again in a loop has to
        // empty it first.
        QList<ShelfItem> items;
        for (const QChar letter : letters)
            items.append(ShelfItem::text(letter));
        list.append(items);
        log.clear();
        changes = 0;
    }

    QString letters() const
    {
        QString result;
        for (const ShelfItem &item : list.items())
            result += item.content.text;
        return result;
    }

    // Finds items by their text, since the ids are not known beforehand. The texts must be
    // different single characters: two equal ones would both be found, and an empty text is
    // contained in every string.
    QSet<QUuid> idsOf(const QString &letters) const
    {
        QSet<QUuid> ids;
        for (const ShelfItem &item : list.items()) {
            if (letters.contains(item.content.text))
                ids.insert(item.id);
        }
        return ids;
    }

    // Declared before the checker, so it is destroyed after it and the checker never watches a
    // list that is gone.
    ShelfItemList list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList log;
    int changes = 0;
};

} // namespace

TEST_F(ShelfItemListTest, AnAppendIsOneInsertionAndACapOneRemovalFromTheFront)
{
    fill(QStringLiteral("ABC"));
    list.append({ShelfItem::text(QStringLiteral("D")), ShelfItem::text(QStringLiteral("E"))});
    EXPECT_EQ(letters(), QStringLiteral("ABCDE"));
    EXPECT_EQ(log, QStringList({"inserted 3-4"}));
    EXPECT_EQ(changes, 1);

    log.clear();
    changes = 0;
    // The second argument is the number of items to drop from the front. A, B and C leave as rows
    // 0-2, which puts D and E at rows 0 and 1, so F and G arrive at 2-3.
    list.append({ShelfItem::text(QStringLiteral("F")), ShelfItem::text(QStringLiteral("G"))}, 3);
    EXPECT_EQ(letters(), QStringLiteral("DEFG"));
    EXPECT_EQ(log, QStringList({"removed 0-2", "inserted 2-3"}));
    EXPECT_EQ(changes, 1) << "one edit, one change";

    // A cap beyond the list reaches into the batch, whose oldest go first.
    log.clear();
    list.append({ShelfItem::text(QStringLiteral("H")), ShelfItem::text(QStringLiteral("I"))}, 5);
    EXPECT_EQ(letters(), QStringLiteral("I"));
    EXPECT_EQ(log, QStringList({"removed 0-3", "inserted 0-0"}));

    // Everything dropped, nothing added to what was there: the list is only shortened.
    log.clear();
    // One row is left and one is new, so dropping two leaves nothing. J is not inserted and
    // removed again; it never enters the list.
    list.append({ShelfItem::text(QStringLiteral("J"))}, 2);
    EXPECT_EQ(letters(), QString());
    EXPECT_EQ(log, QStringList({"removed 0-0"}));

    log.clear();
    changes = 0;
    list.append({});
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(changes, 0);
}

// With one signal per row, every listener would run 100,000 times for a single append. The batch
// has to arrive as one range and one change.
TEST_F(ShelfItemListTest, ALargeBatchIsReportedOnce)
{
    QList<ShelfItem> batch;
    batch.reserve(100'000);
    for (int i = 0; i < 100'000; ++i)
        batch.append(ShelfItem::text(QString::number(i)));
    tester.reset(); // the checker reads every row of every change
    list.append(batch);
    EXPECT_EQ(list.rowCount(), 100'000);
    EXPECT_EQ(log, QStringList({"inserted 0-99999"}));
    EXPECT_EQ(changes, 1);
}

TEST_F(ShelfItemListTest, RemovalsReportEachRunAndRestoreThemInPlace)
{
    struct Case
    {
        const char *removed;
        const char *left;
        QStringList reported;
        QStringList restored;
    };
    // Removal goes from the back to the front, so the rows still to be removed keep their numbers:
    // for A, C, E and G it reports 6, 4, 2, 0. Restoring goes from the front, since each run that
    // is back in place makes the next recorded index right again: 0, 2, 4, 6. Neighbours such as F
    // and G form one run, 5-6.
    const Case cases[] = {
        {"A", "BCDEFG", {"removed 0-0"}, {"inserted 0-0"}},
        {"G", "ABCDEF", {"removed 6-6"}, {"inserted 6-6"}},
        {"BCD", "AEFG", {"removed 1-3"}, {"inserted 1-3"}},
        {"ACEG",
         "BDF",
         {"removed 6-6", "removed 4-4", "removed 2-2", "removed 0-0"},
         {"inserted 0-0", "inserted 2-2", "inserted 4-4", "inserted 6-6"}},
        {"ABFG", "CDE", {"removed 5-6", "removed 0-1"}, {"inserted 0-1", "inserted 5-6"}},
        {"ABCDEFG", "", {"removed 0-6"}, {"inserted 0-6"}},
    };
    for (const Case &c : cases) {
        // Needed because fill only appends. Whatever this reports is wiped when fill clears the
        // records.
        list.assign({});
        fill(QStringLiteral("ABCDEFG"));
        const ShelfItems before = list.items();

        const QList<ShelfItemList::Removed> removed = list.remove(idsOf(QString::fromLatin1(c.removed)));
        EXPECT_EQ(letters(), QString::fromLatin1(c.left)) << c.removed;
        EXPECT_EQ(log, c.reported) << c.removed;
        EXPECT_EQ(changes, 1) << c.removed;
        // There is one entry for each removed item, not for each run, so the length of the string
        // is the expected count.
        ASSERT_EQ(removed.size(), qsizetype(qstrlen(c.removed))) << c.removed;
        for (const ShelfItemList::Removed &pair : removed)
            EXPECT_EQ(before.at(pair.index), pair.item) << c.removed << ": its place before the removal";

        log.clear();
        list.restore(removed);
        EXPECT_EQ(list.items(), before) << c.removed;
        EXPECT_EQ(log, c.restored) << c.removed;
    }
}

TEST_F(ShelfItemListTest, ARestoreIntoAShorterListGoesToTheEnd)
{
    fill(QStringLiteral("ABCDEFG"));
    // F and G are recorded with rows 5 and 6. Once A is gone too, B to E fill rows 0-3, so row 5
    // lies beyond the end and the two are put at 4-5 instead.
    const QList<ShelfItemList::Removed> tail = list.remove(idsOf(QStringLiteral("FG")));
    list.remove(idsOf(QStringLiteral("A")));
    log.clear();
    list.restore(tail);
    EXPECT_EQ(letters(), QStringLiteral("BCDEFG"));
    EXPECT_EQ(log, QStringList({"inserted 4-5"}));
}

TEST_F(ShelfItemListTest, ManyScatteredRunsResetInsteadOfReportingEach)
{
    QString all;
    QString everyOther;
    // Makes one run more than may be reported singly. Every other letter is removed, so no two
    // removed rows touch and each is a run of its own.
    for (int i = 0; i < 2 * (ShelfItemList::kMaxRangeSignals + 1); ++i) {
        // Runs on past Z if the limit is large enough. What counts is that no character repeats,
        // because idsOf looks items up by it.
        const QChar letter(u'A' + i);
        all += letter;
        if (i % 2 == 0)
            everyOther += letter;
    }
    fill(all);
    const ShelfItems before = list.items();
    const QList<ShelfItemList::Removed> removed = list.remove(idsOf(everyOther));
    EXPECT_EQ(log, QStringList({"reset"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.size(), before.size() - everyOther.size());

    log.clear();
    list.restore(removed);
    EXPECT_EQ(log, QStringList({"reset"}));
    EXPECT_EQ(list.items(), before);
}

TEST_F(ShelfItemListTest, AMoveReportsOneRowAndTakesThenInserts)
{
    struct Case
    {
        int from;
        int to;
        const char *order;
        const char *reported;
    };
    // The target is the row the item has afterwards. From 0 to 4, A is taken out of ABCDE and put
    // at row 4 of BCDE, which gives BCDEA, while the signal says 5. Going up, both numbers agree.
    // A move onto itself and one to row 5, past the last, return false and report nothing.
    const Case cases[] = {
        {0, 4, "BCDEA", "moved 0-0 to 5"}, {4, 0, "EABCD", "moved 4-4 to 0"}, {1, 2, "ACBDE", "moved 1-1 to 3"},
        {2, 1, "ACBDE", "moved 2-2 to 1"}, {3, 3, "ABCDE", nullptr},          {0, 5, "ABCDE", nullptr},
    };
    for (const Case &c : cases) {
        list.assign({});
        fill(QStringLiteral("ABCDE"));
        EXPECT_EQ(list.move(c.from, c.to), c.reported != nullptr) << c.from << "→" << c.to;
        EXPECT_EQ(letters(), QString::fromLatin1(c.order)) << c.from << "→" << c.to;
        EXPECT_EQ(log, c.reported ? QStringList{QString::fromLatin1(c.reported)} : QStringList())
            << c.from << "→" << c.to;
        EXPECT_EQ(changes, c.reported ? 1 : 0) << c.from << "→" << c.to;
    }
}

TEST_F(ShelfItemListTest, AnEditChangesItsRowOnly)
{
    fill(QStringLiteral("ABC"));
    // A changed copy that keeps its id, so the list must still find the row by that id after the
    // replacement.
    ShelfItem renamed = list.items().at(1);
    renamed.customName = QStringLiteral("Bee");
    EXPECT_TRUE(list.replace(1, renamed));
    EXPECT_EQ(log, QStringList({"changed 1-1"}));
    EXPECT_EQ(list.data(list.index(1), Qt::DisplayRole).toString(), QStringLiteral("Bee"));
    EXPECT_EQ(list.data(list.index(1), ShelfItemList::IdRole).toUuid(), renamed.id);
    EXPECT_EQ(list.data(list.index(1), ShelfItemList::ItemRole).value<ShelfItem>(), renamed);
    EXPECT_EQ(list.indexOf(renamed.id), 1);
    EXPECT_EQ(changes, 1);

    log.clear();
    EXPECT_FALSE(list.replace(1, renamed)) << "the same item is no change";
    EXPECT_FALSE(list.replace(3, renamed)) << "no such row";
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(changes, 1);
}

TEST_F(ShelfItemListTest, AnAssignmentResetsOnlyWhenTheListDiffers)
{
    fill(QStringLiteral("AB"));
    const ShelfItems same = list.items();
    EXPECT_FALSE(list.assign(same));
    EXPECT_TRUE(log.isEmpty());
    // The count of 1 below also covers the refused assignment above, as changes was last cleared
    // by fill.
    EXPECT_TRUE(list.assign({ShelfItem::text(QStringLiteral("Z"))}));
    EXPECT_EQ(log, QStringList({"reset"}));
    EXPECT_EQ(changes, 1);

    // A snapshot keeps what it saw while the list goes on.
    const ShelfItems snapshot = list.snapshot();
    list.append({ShelfItem::text(QStringLiteral("Y"))});
    EXPECT_EQ(snapshot.size(), 1);
    EXPECT_EQ(list.size(), 2);
}
