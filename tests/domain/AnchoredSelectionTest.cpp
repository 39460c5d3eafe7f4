// The selection with a range anchor on its own: the shared table of clicks with either rule for
// a plain click on the only selected item, the anchor a Shift click falls back to, and the cost
// of a range over a long list.

#include "domain/AnchoredSelection.h"

#include "support/AnchoredSelectionTable.h"

#include <QList>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Outcome = AnchoredSelection::Outcome;

class AnchoredSelectionTableTest : public ::testing::TestWithParam<AnchoredSelectionTable::Case>
{
protected:
    AnchoredSelectionTableTest()
    {
        for (int i = 0; i < AnchoredSelectionTable::itemCount; ++i)
            items.append(QUuid::createUuid());
    }

    QSet<QUuid> idsOf(const QList<int> &positions) const
    {
        QSet<QUuid> ids;
        for (int position : positions)
            ids.insert(items.at(position));
        return ids;
    }

    QList<QUuid> items;
};

TEST_P(AnchoredSelectionTableTest, LeavesTheSelectionAndAnchorOfTheCase)
{
    using namespace AnchoredSelectionTable;
    const Case &c = GetParam();
    for (const bool clears : {false, true}) {
        if (!c.holdsWhere(clears))
            continue;
        SCOPED_TRACE(clears ? "a plain click on the only selected item clears" : "a plain click keeps it");
        AnchoredSelection selection({.plainClickOnOnlySelectedClears = clears});
        QList<QUuid> shown = items;
        if (c.start == Start::first)
            selection.click(items.first(), Qt::NoModifier, shown);
        for (const Step &step : c.steps) {
            switch (step.kind) {
            case Step::Kind::click:
                selection.click(items.at(step.item), step.modifiers, shown);
                break;
            case Step::Kind::selectAll:
                selection.selectAll(shown);
                break;
            case Step::Kind::unlist:
                shown.removeOne(items.at(step.item));
                break;
            }
        }
        EXPECT_EQ(selection.selected(), idsOf(c.selected));
        EXPECT_EQ(selection.anchor(), c.anchor ? std::optional<QUuid>(items.at(*c.anchor)) : std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(AnchoredSelection, AnchoredSelectionTableTest,
                         ::testing::ValuesIn(AnchoredSelectionTable::cases()), AnchoredSelectionTable::nameOf);

// The outcome tells the owner what to do besides (a primary file, a focus, a copy).
TEST(AnchoredSelection, EachClickSaysWhatItDid)
{
    const QList<QUuid> shown = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    AnchoredSelection keeps;
    EXPECT_EQ(keeps.click(shown[1], Qt::ShiftModifier, shown), Outcome::selectedAlone) << "no anchor yet";
    EXPECT_EQ(keeps.click(shown[1], Qt::NoModifier, shown), Outcome::selectedAlone);
    EXPECT_EQ(keeps.click(shown[2], Qt::ControlModifier, shown), Outcome::added);
    EXPECT_EQ(keeps.click(shown[2], Qt::ControlModifier | Qt::ShiftModifier, shown), Outcome::removed);
    EXPECT_EQ(keeps.click(shown[0], Qt::ShiftModifier, shown), Outcome::extended);
    EXPECT_EQ(keeps.click(QUuid::createUuid(), Qt::ShiftModifier, shown), Outcome::selectedAlone) << "not shown";

    AnchoredSelection clears({.plainClickOnOnlySelectedClears = true});
    EXPECT_EQ(clears.click(shown[0], Qt::NoModifier, shown), Outcome::selectedAlone);
    EXPECT_EQ(clears.click(shown[0], Qt::NoModifier, shown), Outcome::cleared);
    EXPECT_EQ(clears.click(shown[0], Qt::NoModifier, shown), Outcome::selectedAlone) << "nothing was selected";
}

// The owner's own fallback for a Shift click with no anchor (the library's primary file): used
// while no anchor is set, never stored as the anchor, and not used once one is set.
TEST(AnchoredSelection, AShiftClickWithoutAnAnchorRangesFromTheFallback)
{
    QList<QUuid> shown;
    for (int i = 0; i < 6; ++i)
        shown.append(QUuid::createUuid());
    AnchoredSelection selection;
    selection.setSelected({shown[1], shown[5]});

    EXPECT_EQ(selection.click(shown[4], Qt::ShiftModifier, shown, std::identity(), shown[1]), Outcome::extended);
    EXPECT_EQ(selection.selected(), (QSet<QUuid>{shown[1], shown[2], shown[3], shown[4]}));
    EXPECT_FALSE(selection.anchor());

    const QUuid gone = QUuid::createUuid();
    EXPECT_EQ(selection.click(shown[3], Qt::ShiftModifier, shown, std::identity(), gone), Outcome::selectedAlone)
        << "a fallback not shown";
    EXPECT_EQ(selection.anchor(), shown[3]);

    EXPECT_EQ(selection.click(shown[5], Qt::ShiftModifier, shown, std::identity(), shown[0]), Outcome::extended);
    EXPECT_EQ(selection.selected(), (QSet<QUuid>{shown[3], shown[4], shown[5]})) << "the anchor wins";
}

// The shown list is any range of the caller's elements; ids come from a projection.
TEST(AnchoredSelection, ReadsTheIdsOfTheCallersElements)
{
    struct Row
    {
        QString title;
        QUuid id = QUuid::createUuid();
    };
    const QList<Row> rows = {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c")}};
    AnchoredSelection selection;
    selection.click(rows[2].id, Qt::NoModifier, rows, &Row::id);
    selection.click(rows[0].id, Qt::ShiftModifier, rows, &Row::id);
    EXPECT_EQ(selection.selected(), (QSet<QUuid>{rows[0].id, rows[1].id, rows[2].id}));
    selection.selectOnly(std::nullopt);
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_FALSE(selection.anchor());
    selection.selectAll(rows, [](const Row &row) { return row.id; });
    EXPECT_EQ(selection.selected().size(), 3);
    selection.clear();
    EXPECT_TRUE(selection.isEmpty());
}

// A range over a long list (the library lists up to a million files) reads each id once: the
// walk is one pass, whichever way the range runs, and select all is one pass too. The ids read
// are counted, not timed, so the count shows a quadratic walk at any length.
TEST(AnchoredSelection, ARangeOverALongListReadsEachIdOnce)
{
    constexpr qsizetype count = 200'000;
    QList<QUuid> shown;
    shown.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        shown.append(QUuid::createUuid());
    qsizetype reads = 0;
    const auto counted = [&reads](const QUuid &id) {
        ++reads;
        return id;
    };

    struct Case
    {
        const char *name;
        qsizetype anchor;
        qsizetype clicked;
    };
    const Case cases[] = {
        {"down the whole list", 0, count - 1},
        {"up the whole list", count - 1, 0},
        {"a short range near the top", 10, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AnchoredSelection selection;
        selection.click(shown[c.anchor], Qt::NoModifier, shown);
        reads = 0;
        EXPECT_EQ(selection.click(shown[c.clicked], Qt::ShiftModifier, shown, counted), Outcome::extended);
        EXPECT_EQ(selection.selected().size(), std::abs(c.clicked - c.anchor) + 1);
        EXPECT_EQ(reads, std::max(c.anchor, c.clicked) + 1) << "one read of each id up to the later end";
    }

    AnchoredSelection all;
    reads = 0;
    all.selectAll(shown, counted);
    EXPECT_EQ(all.selected().size(), count);
    EXPECT_EQ(reads, count);
}

} // namespace
