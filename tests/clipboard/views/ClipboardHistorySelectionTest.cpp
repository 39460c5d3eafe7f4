// The click table that every selection with a range anchor runs, through the clipboard panel's
// list: a plain click on the only selected clip keeps it (and copies it), and there is no select
// all.

#include "ClipboardViewFixture.h"

#include "support/AnchoredSelectionTable.h"

namespace {

class ClipboardHistorySelectionTest : public ClipboardViewFixture,
                                      public ::testing::WithParamInterface<AnchoredSelectionTable::Case>
{
protected:
    static QString textOf(int position) { return QStringLiteral("item %1").arg(position); }

    // Records the items so that item 0 is listed first.
    void recordItems()
    {
        for (int position = AnchoredSelectionTable::itemCount - 1; position >= 0; --position)
            record({textOf(position)});
    }

    QUuid idOf(int position) { return clipOf(textOf(position)).id; }
};

TEST_P(ClipboardHistorySelectionTest, LeavesTheSelectionAndAnchorOfTheCase)
{
    using namespace AnchoredSelectionTable;
    const Case &c = GetParam();
    // The list follows the history (copies, deletions) while the panel shows.
    if (c.start == Start::first) {
        // A showing selects and anchors the first listed clip, and freezes the list's order.
        recordItems();
        view().show();
        session.begin();
    } else {
        // A panel first shown with nothing to list has no anchor; the clips come after.
        view().show();
        session.begin();
        recordItems();
    }
    ASSERT_EQ(listed().size(), itemCount);
    ASSERT_EQ(listed().first(), textOf(0));
    QHash<int, QUuid> ids;
    for (int position = 0; position < itemCount; ++position)
        ids.insert(position, idOf(position));
    for (const Step &step : c.steps) {
        switch (step.kind) {
        case Step::Kind::click:
            view().click(clipOf(textOf(step.item)), step.modifiers);
            break;
        case Step::Kind::selectAll:
            FAIL() << "the clipboard history has no select all";
            break;
        case Step::Kind::unlist:
            history.deleteClips({ids.value(step.item)});
            break;
        }
    }
    QSet<QUuid> expected;
    for (int position : c.selected)
        expected.insert(ids.value(position));
    EXPECT_EQ(view().selection(), expected);
    EXPECT_EQ(view().anchorID(), c.anchor ? std::optional<QUuid>(ids.value(*c.anchor)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(ClipboardHistoryView, ClipboardHistorySelectionTest,
                         ::testing::ValuesIn(AnchoredSelectionTable::casesFor(false, false)),
                         AnchoredSelectionTable::nameOf);

} // namespace
