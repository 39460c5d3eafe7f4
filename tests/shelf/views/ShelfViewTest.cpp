/*
 * Tests the expanded shelf from its pure rules up to the whole view. The column layout and the key
 * decisions are checked as tables of cases without any widget. The fixture tests then send clicks,
 * keys and hover moves to the real grid and compare the store's items, selection, notice and the
 * system clipboard. The last test drives a hover button alone on a manual clock. The clipboard is
 * shared by the whole process, so tests that depend on its earlier content set or clear it first.
 */
#include "ShelfViewFixture.h"

#include "shelf/views/HoverButton.h"
#include "shelf/views/ShelfExportFooter.h"
#include "shelf/views/ShelfGridKeys.h"
#include "shelf/views/ShelfGridLayout.h"

#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

using Action = ShelfGridKeys::Action;

// The tests rely on a short note's title being its text, so titles() can be compared with the same
// strings.
QList<ShelfItem> notes(const QStringList &texts)
{
    QList<ShelfItem> items;
    for (const QString &text : texts)
        items.append(ShelfItem::text(text));
    return items;
}

} // namespace

// Checks how many tiles share a row and how wide they get, including widths too small for one tile
// of the least width.
TEST(ShelfGridLayout, ColumnsFitBetweenTheirLeastAndMostWidth)
{
    struct Case
    {
        qreal width;
        int columns;
        qreal tileWidth;
    };
    // The cases fit tiles of 88 to 120 with gaps of 8. Two columns need 88 + 8 + 88 = 184, so 183
    // still has one column, held at 120. At 316 three columns share 316 - 16 = 300, which is 100
    // each; at 500 five share 500 - 32 = 468, which is 93.6 each. Below 88 the single tile shrinks
    // with the width, and a negative width gives 0.
    const Case cases[] = {
        {-5, 1, 0}, {60, 1, 60}, {88, 1, 88}, {183, 1, 120}, {184, 2, 88}, {316, 3, 100}, {500, 5, 93.6},
    };
    for (const Case &c : cases) {
        // Names the failing case in the output, as the checks in the loop share the same lines.
        SCOPED_TRACE(c.width);
        const ShelfGridLayout layout = ShelfGridLayout::forWidth(c.width);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_NEAR(layout.tileWidth, c.tileWidth, 0.01);
    }
}

// Checks the mapping from a key, its modifiers, Caps Lock and the shelf's state to an action. No
// event or grid is involved; the key test further down covers the way through the grid.
TEST(ShelfGridKeys, Decisions)
{
    // The first state has items, a selection and something to undo, the second has items alone,
    // and the last has none of these.
    const ShelfGridKeys::State full{true, true, true};
    const ShelfGridKeys::State noSelection{true, false, false};
    const ShelfGridKeys::State empty{};
    struct Case
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool capsLock;
        ShelfGridKeys::State state;
        Action action;
    };
    // The letter shortcuts need Ctrl and no Shift, Alt or Meta, while the keypad flag makes no
    // difference. Caps Lock turns Ctrl+C off but leaves Backspace working, and Delete also accepts
    // Shift. Ctrl+C does not need a selection, only items, whereas removing needs a selection and
    // undoing needs something removed.
    const Case cases[] = {
        {"Ctrl+C copies", Qt::Key_C, Qt::ControlModifier, false, noSelection, Action::copySelection},
        {"Ctrl+C on an empty shelf", Qt::Key_C, Qt::ControlModifier, false, empty, Action::ignored},
        {"Ctrl+A selects all", Qt::Key_A, Qt::ControlModifier, false, noSelection, Action::selectAll},
        {"Ctrl+Z undoes", Qt::Key_Z, Qt::ControlModifier, false, full, Action::undoRemove},
        {"Ctrl+Z with nothing to undo", Qt::Key_Z, Qt::ControlModifier, false, noSelection, Action::ignored},
        {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false, full, Action::ignored},
        {"Ctrl+Alt+C", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, false, full, Action::ignored},
        {"Ctrl+C with Caps Lock", Qt::Key_C, Qt::ControlModifier, true, full, Action::ignored},
        {"Meta+Ctrl+A", Qt::Key_A, Qt::ControlModifier | Qt::MetaModifier, false, full, Action::ignored},
        {"plain C", Qt::Key_C, Qt::NoModifier, false, full, Action::ignored},
        {"keypad Ctrl+C", Qt::Key_C, Qt::ControlModifier | Qt::KeypadModifier, false, full, Action::copySelection},
        {"Backspace removes", Qt::Key_Backspace, Qt::NoModifier, false, full, Action::removeSelected},
        {"Shift+Delete removes", Qt::Key_Delete, Qt::ShiftModifier, false, full, Action::removeSelected},
        {"Backspace with Caps Lock", Qt::Key_Backspace, Qt::NoModifier, true, full, Action::removeSelected},
        {"Delete without selection", Qt::Key_Delete, Qt::NoModifier, false, noSelection, Action::ignored},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false, full, Action::ignored},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShelfGridKeys::decide(c.key, c.modifiers, c.capsLock, c.state), c.action);
    }
}

// Follows the view from empty to its first item. The checks come straight after each change with
// no events run in between, so the view has to update within the call that changes the store or
// the state.
TEST_F(ShelfViewFixture, EmptyShelfInvitesDropsAndTheFirstItemBringsGridBadgeAndFooter)
{
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_FALSE(grid().isVisible());
    EXPECT_FALSE(view->countBadge()->isVisible());
    EXPECT_FALSE(view->removeButton()->isVisible());
    EXPECT_FALSE(view->footer()->isVisible());
    // Found by its object name; if the view's name for it changes, findChild returns null here.
    EXPECT_FALSE(view->findChild<QFrame *>(QStringLiteral("footerDivider"))->isVisible());

    EXPECT_FALSE(view->emptySymbol()->property("targeted").toBool());
    // The state object is shared with the view, so setting it stands in for a drag entering and
    // leaving.
    state.setTargeted(true);
    EXPECT_TRUE(view->emptySymbol()->property("targeted").toBool());
    state.setTargeted(false);
    EXPECT_FALSE(view->emptySymbol()->property("targeted").toBool());

    // Emptied first, because content left by another test would be pasted as an item and no notice
    // would appear.
    QGuiApplication::clipboard()->clear();
    view->pasteButton()->click();
    EXPECT_EQ(shelf->notice(), QStringLiteral("Clipboard is empty"));
    EXPECT_TRUE(shelf->items().isEmpty());

    shelf->add({ShelfItem::text(QStringLiteral("first"))});
    EXPECT_TRUE(grid().isVisible());
    EXPECT_FALSE(view->emptyState()->isVisible());
    EXPECT_EQ(view->countBadge()->text(), QStringLiteral("1"));
    EXPECT_TRUE(view->footer()->isVisible());
    EXPECT_EQ(view->footer()->currentPage()->objectName(), QStringLiteral("prepareFooter"));
}

// Covers the selection rules of a regular shelf: a plain click replaces, Ctrl toggles one tile,
// Shift extends, and a click on free space clears.
TEST_F(ShelfViewFixture, ClicksSelectToggleAndExtend)
{
    shelf->add(notes({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    // Lets pending layout work finish, so the tile centres are read from settled positions.
    QCoreApplication::processEvents();

    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("b")});
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    EXPECT_TRUE(selectedTitles().isEmpty()) << "a second click on the only selected tile clears";

    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0));
    // Ctrl adds c to a; the Ctrl click on a further down then takes only a out again.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(2));
    EXPECT_EQ(selectedTitles(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(0));
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("c")});
    // The plain click drops c and selects b alone, which is where the Shift click on row 3 starts
    // its range, giving b, c and d.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(3));
    EXPECT_EQ(selectedTitles(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));

    // The gap between the first two tiles, then the space under the last row.
    const QRect first = grid().viewportRect(0);
    // Half the spacing beyond the first tile's right edge: with a spacing of 8, 4 pixels on. This
    // needs the first two tiles to be in the same row.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(first.right() + int(ShelfGridLayout::spacing) / 2, first.center().y()));
    EXPECT_TRUE(selectedTitles().isEmpty());
    // Selects again, since the click in the gap has just cleared the selection and the next check
    // would otherwise prove nothing.
    shelf->selectAll();
    // Five pixels above the bottom edge, which the few rows of four tiles do not reach in a frame
    // 460 high.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, viewport()->height() - 5));
    EXPECT_TRUE(selectedTitles().isEmpty());
    EXPECT_TRUE(shelf->notice() == std::nullopt) << "a regular shelf copies nothing on click";
}

TEST_F(ShelfViewFixture, ClipboardShelfCopiesOnAPlainClickOnly)
{
    // Replaces the regular shelf that SetUp has already built. Anything fetched from the earlier
    // view or store would be dangling after this.
    makeView(ShelfKind::clipboard());
    shelf->add(notes({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    QCoreApplication::processEvents();

    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("beta")});
    EXPECT_EQ(shelf->notice(), QStringLiteral("Copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
    // A second plain click keeps it selected, unlike on a regular shelf.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("beta")});

    // A marker text: if the Ctrl or Shift click copied anything, it would be overwritten and the
    // last check would fail.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // Ctrl adds alpha to the selected beta, and Shift then extends to gamma, so the selection ends
    // with all three.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(0));
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(2));
    EXPECT_EQ(selectedTitles(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

// Sends keys to the grid and follows their effect into the store, the clipboard and the remove
// button. The steps depend on each other: the undo needs the removal before it, and the later rows
// count on the restored order.
TEST_F(ShelfViewFixture, KeysRemoveUndoSelectAndCopyThroughTheGrid)
{
    shelf->add(notes({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    grid().setFocus();
    QCoreApplication::processEvents();

    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(shelf->selection().size(), 4);
    shelf->setSelection({item(0).id, item(1).id, item(2).id});
    EXPECT_TRUE(view->removeButton()->isVisible());
    EXPECT_EQ(view->removeButton()->text(), QStringLiteral("Remove 3"));

    // Holding Delete: the key press and its repeats; only the first finds a selection.
    QTest::sendKeyEvent(QTest::Press, &grid(), Qt::Key_Delete, QString(), Qt::NoModifier);
    // The last argument marks the event as an auto-repeat. It is built by hand because the test
    // has to read afterwards whether the grid accepted it.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&grid(), &repeat);
    EXPECT_FALSE(repeat.isAccepted());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("d")});
    // Had the repeat started a new record, the three items would be lost to undo; one Ctrl+Z
    // brings them back together, at their old places before d.
    EXPECT_EQ(shelf->lastRemoved().size(), 3) << "one undo record";
    EXPECT_FALSE(view->removeButton()->isVisible());

    QTest::keyClick(&grid(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    // With the record used up, the grid must leave the event unaccepted so that it can travel on
    // to its parents.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(&grid(), &again);
    EXPECT_FALSE(again.isAccepted()) << "a second Ctrl+Z is left to the window";

    shelf->setSelection({item(3).id});
    QTest::keyClick(&grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("d"));

    shelf->setSelection({item(0).id, item(1).id});
    // The button removes the same way as the key: the selected a and b go, c and d stay.
    view->removeButton()->click();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("c"), QStringLiteral("d")}));
}

// Checks that the two buttons on a tile follow the pointer and work on the hovered item, not on
// the selection.
TEST_F(ShelfViewFixture, HoverButtonsFollowThePointerAndActOnTheirTileAlone)
{
    shelf->add(notes({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // Rows 0 and 2 are selected while row 1 is hovered, so a button that wrongly used the
    // selection would copy or remove the wrong items.
    shelf->setSelection({item(0).id, item(2).id});
    QCoreApplication::processEvents();
    HoverButton *remove = grid().removeButton();
    EXPECT_FALSE(remove->isShown());

    // Hovers another tile first, so the next move has to carry the hover and the buttons over to
    // row 1.
    QTest::mouseMove(viewport(), centreOf(0));
    EXPECT_EQ(grid().hoveredID(), item(0).id);
    QTest::mouseMove(viewport(), centreOf(1));
    EXPECT_EQ(grid().hoveredID(), item(1).id);
    EXPECT_TRUE(remove->isShown());
    EXPECT_TRUE(grid().viewportRect(1).contains(remove->geometry()));
    EXPECT_TRUE(grid().viewportRect(1).contains(grid().copyButton()->geometry()));

    // Onto the button itself: the viewport hears a Leave, the tile stays hovered.
    QCursor::setPos(viewport()->mapToGlobal(remove->geometry().center()));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport(), &leave);
    EXPECT_EQ(grid().hoveredID(), item(1).id);
    EXPECT_TRUE(remove->isShown());

    // Copies b although a and c are the selected items.
    grid().copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("b"));
    remove->click();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(shelf->selection().size(), 2) << "the other tiles' selection stays";
    EXPECT_FALSE(remove->isShown());
    // Now the pointer is outside the viewport, so the same Leave event does end the hover.
    QCursor::setPos(viewport()->mapToGlobal(QPoint(-20, -20)));
    QCoreApplication::sendEvent(viewport(), &leave);
    EXPECT_EQ(grid().hoveredID(), std::nullopt);

    // Hidden, the button takes no clicks and runs nothing.
    remove->click();
    EXPECT_EQ(titles().size(), 2);
}

// Tests the button without a grid. Clicks made in code bypass the mouse-transparent attribute, so
// the button itself has to refuse them while it is hidden.
TEST(HoverButton, TakesClicksOnlyWhileShownAndDarkensUnderThePointer)
{
    // Declared before the button, whose callback holds a reference to it.
    int runs = 0;
    ManualClock clock;
    HoverButton button(clock, QStringLiteral("xmark"), QStringLiteral("Remove from Shelf"), [&runs] { ++runs; });
    EXPECT_EQ(button.toolTip(), QStringLiteral("Remove from Shelf"));
    EXPECT_TRUE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
    button.click();
    EXPECT_EQ(runs, 0);
    button.setShown(true);
    EXPECT_FALSE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
    button.click();
    EXPECT_EQ(runs, 1);
    EXPECT_DOUBLE_EQ(button.discOpacity(), 0.55);
    // The enter event is made by hand; the disc goes from 0.55 to 0.8 at once, without the clock
    // being advanced.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_DOUBLE_EQ(button.discOpacity(), 0.8);
}
