// What a screen reader reads of a shelf: the grid's tiles and the pile's cards as elements of
// their own, named by their items' titles; the symbol-only buttons by their labels; the notice
// as one element whose Undo is its action.

#include "ShelfViewFixture.h"
#include "shelf/views/FannedStack.h"
#include "shelf/views/HoverButton.h"
#include "shelf/views/ShelfCompactView.h"
#include "shelf/views/ShelfRootView.h"
#include "support/FakeShelfRecipeActions.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QPushButton>

namespace {

// The elements of painted items among a widget's children (those without an object), in order.
QList<QAccessibleInterface *> paintedChildren(QWidget *widget)
{
    QList<QAccessibleInterface *> children;
    // QAccessible keeps the interfaces it hands out, so callers must not delete the pointers
    // collected here. A widget with no interface gives an empty list, which a test then sees as
    // missing names and not as a crash.
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(widget);
    if (!element)
        return children;
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface *child = element->child(i);
        // An interface that stands for a real child widget, such as a button over the grid,
        // returns that widget from object(), so a null object marks an element that exists for
        // accessibility alone.
        if (child && !child->object())
            children.append(child);
    }
    return children;
}

QStringList names(const QList<QAccessibleInterface *> &elements)
{
    QStringList result;
    for (QAccessibleInterface *element : elements)
        result.append(element->text(QAccessible::Name));
    return result;
}

} // namespace

TEST_F(ShelfViewFixture, EachTileIsAnElementNamedByItsTitleAndDescribedByItsSizeLine)
{
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("Report.pdf"))),
                ShelfItem::link(QUrl(QStringLiteral("https://www.example.com/page"))),
                ShelfItem::text(QStringLiteral("  buy milk\nand bread")),
                ShelfItem::text(QStringLiteral("named"), QStringLiteral("My note"))});
    // Runs what the add has left in the event queue before the tiles and their places are read.
    QCoreApplication::processEvents();

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&grid());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const QList<QAccessibleInterface *> tiles = paintedChildren(&grid());
    EXPECT_EQ(names(tiles), (QStringList{QStringLiteral("Report.pdf"), QStringLiteral("www.example.com"),
                                        QStringLiteral("buy milk"), QStringLiteral("My note")}));
    // Stops the test here if the count is off, since tiles[1] and tiles[2] are indexed below.
    ASSERT_EQ(tiles.size(), 4);
    for (QAccessibleInterface *tile : tiles) {
        EXPECT_EQ(tile->role(), QAccessible::ListItem);
        EXPECT_EQ(tile->parent(), list);
        // The left side counts among all children of the grid, the right side among the painted
        // ones alone. They agree only if the tiles come before the grid's child widgets in the
        // child order.
        EXPECT_EQ(list->indexOfChild(tile), tiles.indexOf(tile));
    }
    EXPECT_EQ(tiles[1]->text(QAccessible::Description), QStringLiteral("Link"));
    EXPECT_EQ(tiles[2]->text(QAccessible::Description), QStringLiteral("Note"));

    // Each element lies on its tile, and a point on a tile finds that tile's element.
    for (int row = 0; row < tiles.size(); ++row) {
        // Accessible rectangles and childAt() work in screen coordinates, so the tile's centre in
        // the viewport has to be mapped first.
        const QPoint centre = viewport()->mapToGlobal(centreOf(row));
        EXPECT_EQ(tiles[row]->rect().center(), centre) << row;
        EXPECT_EQ(list->childAt(centre.x(), centre.y()), tiles[row]) << row;
    }
}

TEST_F(ShelfViewFixture, ATilesElementFollowsItsItemAndReadsTheSelection)
{
    shelf->add({ShelfItem::text(QStringLiteral("first")), ShelfItem::text(QStringLiteral("second")),
                ShelfItem::text(QStringLiteral("third"))});
    QCoreApplication::processEvents();
    QList<QAccessibleInterface *> tiles = paintedChildren(&grid());
    ASSERT_EQ(tiles.size(), 3);
    // This pointer is kept over the selection and the removal below. The element must therefore
    // read its item afresh at each call and be tied to the item, not to row 2.
    QAccessibleInterface *third = tiles[2];
    EXPECT_FALSE(third->state().selected);

    shelf->setSelection({item(2).id});
    EXPECT_TRUE(third->state().selected);
    EXPECT_FALSE(tiles[0]->state().selected);

    // The first item goes: the third's element still reads the third, now second in the list.
    QAccessibleInterface *first = tiles[0];
    shelf->remove(item(0));
    QCoreApplication::processEvents();
    // A screen reader may still hold the element of a tile that is gone, so the element has to
    // stay callable and answer that it is invalid.
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(third->isValid());
    EXPECT_EQ(third->text(QAccessible::Name), QStringLiteral("third"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&grid());
    // The rows were first 0, second 1, third 2; without the first, the third moves to index 1
    // under the same element.
    EXPECT_EQ(list->indexOfChild(third), 1);
    EXPECT_EQ(list->child(1), third);
    EXPECT_EQ(names(paintedChildren(&grid())), (QStringList{QStringLiteral("second"), QStringLiteral("third")}));
}

TEST_F(ShelfViewFixture, TheSymbolOnlyButtonsReadTheirLabels)
{
    shelf->add({ShelfItem::text(QStringLiteral("a note"))});
    QCoreApplication::processEvents();
    ManualClock compactClock;
    // The first bool makes this shelf pinned, which turns the close button's label from "Close
    // Shelf" into "Hide Shelf". The store is declared before the card built on it, so it is
    // destroyed after that card.
    ShelfStore pinned(compactClock, QUuid::createUuid(), QStringLiteral("Desk"), ShelfColor::graphite,
                      ShelfKind::regular(), true, std::nullopt);
    pinned.add({ShelfItem::text(QStringLiteral("b"))});
    ShelfCompactView regularCard(*shelf, state, {}, [] { }, [] { });
    ShelfCompactView pinnedCard(pinned, state, {}, [] { }, [] { });

    // One button and the label it must read. Rows that leave out the last value also have their
    // tool tip compared with the label; the shelf menu and the name pass false and skip that.
    struct Case
    {
        const char *what;
        QWidget *button;
        QString label;
        // The label is the help text too.
        bool helpToo = true;
    };
    const QList<Case> cases{
        {"close of a regular shelf", regularCard.findChild<QWidget *>(QStringLiteral("closeButton")),
         QStringLiteral("Close Shelf")},
        {"close of a pinned shelf", pinnedCard.findChild<QWidget *>(QStringLiteral("closeButton")),
         QStringLiteral("Hide Shelf")},
        {"collapse", view->findChild<QWidget *>(QStringLiteral("shelfCircleButton")), QStringLiteral("Collapse Shelf")},
        {"shelf menu", view->findChild<QWidget *>(QStringLiteral("shelfActionsMenu")), QStringLiteral("Shelf actions"), false},
        {"name", view->findChild<QWidget *>(QStringLiteral("shelfNameField")), QStringLiteral("Shelf: Trip"), false},
        {"tile remove", grid().removeButton(), QStringLiteral("Remove from Shelf")},
        {"tile copy", grid().copyButton(), QStringLiteral("Copy")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // findChild gives null for an object name that has changed, so a renamed button ends the
        // test here, with the row's name in the trace.
        ASSERT_NE(c.button, nullptr);
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(c.button);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), c.label);
        if (c.helpToo) {
            EXPECT_EQ(c.button->toolTip(), c.label);
        }
    }
}

TEST(ShelfPileAccessibility, TheCardsOfThePileAreNamedByTheirItemsFrontFirst)
{
    // The null argument is the thumbnail service, so the cards are made without pictures.
    FannedStack stack(nullptr);
    stack.show();
    QAccessibleInterface *pile = QAccessible::queryAccessibleInterface(&stack);
    ASSERT_NE(pile, nullptr);
    EXPECT_TRUE(paintedChildren(&stack).isEmpty());

    const QList<ShelfItem> items{ShelfItem::text(QStringLiteral("oldest")),
                                 ShelfItem::link(QUrl(QStringLiteral("https://www.kde.org/x"))),
                                 ShelfItem::file(QStringLiteral("/tmp/Holiday.jpg")),
                                 ShelfItem::text(QStringLiteral("newest"))};
    struct Case
    {
        qsizetype count;
        QStringList names;
    };
    // Each row puts the first count items on the pile. With 4, items.mid(0, 4) holds all of them
    // and the pile drops "oldest", so the front card is the link.
    const QList<Case> cases{
        {1, {QStringLiteral("oldest")}},
        {2, {QStringLiteral("oldest"), QStringLiteral("www.kde.org")}},
        // Only the last three items are on the pile.
        {4, {QStringLiteral("www.kde.org"), QStringLiteral("Holiday.jpg"), QStringLiteral("newest")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // The same stack is filled again for each row, so the elements must also follow a change
        // of items.
        stack.setItems(items.mid(0, c.count));
        const QList<QAccessibleInterface *> cards = paintedChildren(&stack);
        EXPECT_EQ(names(cards), c.names);
        for (int i = 0; i < cards.size(); ++i) {
            EXPECT_EQ(cards[i]->role(), QAccessible::Graphic);
            // Each card's box is centred where the pile places it (to the pixel: offsets come in
            // halves).
            const QPointF middle = QRectF(stack.rect()).center() + FannedStack::placement(i, int(cards.size())).offset;
            // toPoint() and QRect::center() both round to whole pixels, hence the tolerance of 2
            // over both axes together. With three cards the front one has the offset (-7, 0), so
            // its box is centred 7 pixels left of the pile's middle.
            EXPECT_LE((QPointF(cards[i]->rect().center()) - QPointF(stack.mapToGlobal(middle.toPoint()))).manhattanLength(),
                      2.0);
        }
    }
}

TEST(ShelfNoticeAccessibility, TheNoticeIsOneElementWithItsTextAndUndoAsItsAction)
{
    // The clock, the recipes and the store are declared before the root view that is given them,
    // so they outlive it.
    ManualClock clock;
    FakeShelfRecipeActions recipes;
    ShelfStore shelf(clock, QUuid::createUuid(), QStringLiteral("Desk"), ShelfColor::graphite, ShelfKind::regular(),
                     false, std::nullopt);
    ShelfViewServices services;
    services.recipes = &recipes;
    ShelfRootView root(shelf, services, [] { }, [](bool) { });
    root.resize(200, 232);
    root.show();
    const ShelfItem note = ShelfItem::text(QStringLiteral("a note"));
    shelf.add({note, ShelfItem::text(QStringLiteral("another"))});
    shelf.remove(note);
    // The removal is what raises the notice. Both checks must hold before *shelf.notice() is
    // dereferenced below.
    ASSERT_TRUE(root.noticeCapsule()->isVisible());
    ASSERT_TRUE(shelf.notice().has_value());

    QAccessibleInterface *notice = QAccessible::queryAccessibleInterface(root.noticeCapsule());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->role(), QAccessible::Notification);
    EXPECT_EQ(notice->text(QAccessible::Name), *shelf.notice());
    // The capsule hides its parts from the tree; a reader meets the text as the name and Undo as
    // an action, not as children.
    EXPECT_EQ(notice->childCount(), 0);
    ASSERT_NE(notice->actionInterface(), nullptr);
    EXPECT_EQ(notice->actionInterface()->actionNames(), QStringList{QStringLiteral("Undo")});
    notice->actionInterface()->doAction(QStringLiteral("Undo"));
    ASSERT_EQ(shelf.items().size(), 2);
    // Undo puts the note back in its old place at the front, not at the end.
    EXPECT_EQ(shelf.items().first(), note);

    // A notice without undo is its text alone.
    shelf.showNotice(QStringLiteral("Copied"));
    // The interface fetched for the first notice is read again, so name and actions must come from
    // the current notice. The action interface itself stays; just its list of names becomes empty.
    EXPECT_EQ(notice->text(QAccessible::Name), QStringLiteral("Copied"));
    EXPECT_TRUE(notice->actionInterface()->actionNames().isEmpty());
}
