#include <gtest/gtest.h>

#include "shelf/model/ShelfSelection.h"
#include "support/AnchoredSelectionTable.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>

namespace {

// Five texts named A to E; selections are written as their letters.
class ShelfSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *letter : {"A", "B", "C", "D", "E"})
            order.append(ShelfItem::text(QString::fromLatin1(letter)));
    }

    QUuid id(QChar letter) const { return order.at(letter.unicode() - u'A').id; }

    QSet<QUuid> ids(const QString &letters) const
    {
        QSet<QUuid> result;
        for (const QChar letter : letters)
            result.insert(id(letter));
        return result;
    }

    QString letters() const
    {
        QString result;
        for (const ShelfItem &item : order) {
            if (selection->contains(item.id))
                result += item.content.text;
        }
        return result;
    }

    // Clicks written as "C" (plain), "^C" (Ctrl) and "+C" (Shift), one after the other.
    void click(const QString &clicks)
    {
        for (const QString &one : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            Qt::KeyboardModifiers modifiers;
            if (one.startsWith(QLatin1Char('^')))
                modifiers = Qt::ControlModifier;
            else if (one.startsWith(QLatin1Char('+')))
                modifiers = Qt::ShiftModifier;
            selection->click(id(one.back()), modifiers, order);
        }
    }

    QList<ShelfItem> order;
    std::unique_ptr<ShelfSelection> selection = std::make_unique<ShelfSelection>();
};

} // namespace

TEST_F(ShelfSelectionTest, ClickRules)
{
    struct Case
    {
        const char *clicks;
        const char *selected;
    };
    const Case cases[] = {
        {"B", "B"},          {"B B", ""}, // a plain click on the only selected item clears it
        {"B ^D", "BD"},                   // Ctrl adds
        {"B ^D B", "B"},                  // a plain click on one of several selects only it
        {"B ^D ^B", "D"},                 // Ctrl toggles off
        {"B +D", "BCD"},                  // Shift selects from the anchor
        {"D +B", "BCD"},                  // in either direction
        {"B +D +E", "BCDE"},              // a Shift click keeps the anchor
        {"B +D +A", "AB"},                // and measures again from it
        {"B ^E +C", "CDE"},               // a Ctrl click moves the anchor
        {"^C ^C +A", "ABC"},              // even when it takes the item away
        {"+C", "C"},                      // no anchor yet: a plain click
        {"B ^D ^B +B", "B"},              // Shift from the anchor to itself
        {"A +E B", "B"},                  // a plain click after a range
    };
    for (const Case &c : cases) {
        selection = std::make_unique<ShelfSelection>(); // no anchor yet
        click(QString::fromLatin1(c.clicks));
        EXPECT_EQ(letters(), QString::fromLatin1(c.selected)) << c.clicks;
    }
}

TEST_F(ShelfSelectionTest, AShiftClickWhoseAnchorLeftIsAPlainClick)
{
    click(QStringLiteral("B ^D"));
    ASSERT_EQ(selection->anchor(), id(u'D'));
    QList<ShelfItem> withoutD = order; // D leaves the shelf
    withoutD.removeAt(3);
    selection->forget(ids(QStringLiteral("D")));
    EXPECT_EQ(letters(), QStringLiteral("B"));
    selection->click(id(u'E'), Qt::ShiftModifier, withoutD);
    EXPECT_EQ(letters(), QStringLiteral("E"));
    EXPECT_EQ(selection->anchor(), id(u'E'));
}

TEST_F(ShelfSelectionTest, TellsOnlyRealChanges)
{
    QSignalSpy changes(selection.get(), &ShelfSelection::selectionChanged);
    selection->selectAll(order);
    EXPECT_EQ(letters(), QStringLiteral("ABCDE"));
    selection->selectAll(order);
    selection->setSelected(ids(QStringLiteral("ABCDE")));
    selection->forget({});
    EXPECT_EQ(changes.count(), 1);
    selection->forget(ids(QStringLiteral("AE")));
    EXPECT_EQ(letters(), QStringLiteral("BCD"));
    EXPECT_EQ(changes.count(), 2);
    click(QStringLiteral("^C ^C"));
    EXPECT_EQ(changes.count(), 4);
}

namespace {

// The click table that every selection with a range anchor runs: on a shelf, a plain click on
// the only selected item takes it back, and there is select all.
class ShelfSelectionTableTest : public ::testing::TestWithParam<AnchoredSelectionTable::Case>
{ };

} // namespace

TEST_P(ShelfSelectionTableTest, LeavesTheSelectionAndAnchorOfTheCase)
{
    using namespace AnchoredSelectionTable;
    const Case &c = GetParam();
    QList<ShelfItem> items;
    for (int position = 0; position < itemCount; ++position)
        items.append(ShelfItem::text(QStringLiteral("item %1").arg(position)));
    QList<ShelfItem> shown = items;
    ShelfSelection selection;
    if (c.start == Start::first)
        selection.click(items.first().id, Qt::NoModifier, shown);
    for (const Step &step : c.steps) {
        switch (step.kind) {
        case Step::Kind::click:
            selection.click(items.at(step.item).id, step.modifiers, shown);
            break;
        case Step::Kind::selectAll:
            selection.selectAll(shown);
            break;
        case Step::Kind::unlist:
            shown.removeIf([&](const ShelfItem &item) { return item.id == items.at(step.item).id; });
            break;
        }
    }
    QSet<QUuid> expected;
    for (int position : c.selected)
        expected.insert(items.at(position).id);
    EXPECT_EQ(selection.selected(), expected);
    EXPECT_EQ(selection.anchor(), c.anchor ? std::optional<QUuid>(items.at(*c.anchor).id) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(ShelfSelection, ShelfSelectionTableTest,
                         ::testing::ValuesIn(AnchoredSelectionTable::casesFor(true, true)),
                         AnchoredSelectionTable::nameOf);
