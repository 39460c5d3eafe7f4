/*
 * Checks how tiles, selection, hover buttons, footer totals and the item count move from one state
 * to the next. Time comes from the fixture's clock, which stands still until a test advances it,
 * so values half-way and at the last millisecond can be read exactly. A typical test fills the
 * shelf, lets it come to rest, notes the clock, makes one change, looks at the motion part-way and
 * then checks that it ends with the expected curve. The start has to be noted before the change,
 * because the end is reckoned from it. Reduced motion is a process-wide setting that some tests
 * turn on through a scoped helper.
 */
#include "ShelfViewFixture.h"

#include "domain/ByteCountFormat.h"
#include "shelf/views/HoverButton.h"
#include "shelf/views/ShelfExportFooter.h"
#include "shelf/views/ShelfItemDrag.h"
#include "views/common/MotionSettings.h"

#include <QDragMoveEvent>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Numbers the notes from 0, so their texts differ within one call.
QList<ShelfItem> notes(int count)
{
    QList<ShelfItem> items;
    for (int i = 0; i < count; ++i)
        items.append(ShelfItem::text(QStringLiteral("note %1").arg(i)));
    return items;
}

// Reduced motion for one test, set back whatever happens.
struct ReducedMotion
{
    ReducedMotion() { MotionSettings::setReduced(true); }
    // Sets the flag to false and not to its earlier value, so these must not be nested: the inner
    // one would end reduced motion for the outer one too.
    ~ReducedMotion() { MotionSettings::setReduced(false); }
};

// Both ends are excluded, so a value that has not left its start or has already reached its end
// fails. That is what proves a motion is under way.
bool between(qreal value, qreal low, qreal high)
{
    return value > low && value < high;
}

} // namespace

// Adds the steps the motion tests share: filling the shelf, running motions out and comparing
// tiles with their cells. Tiles are read by item id and cells by row, which is how a tile can be
// told apart from the place it is heading for.
class ShelfGridMotion : public ShelfViewFixture
{
protected:
    // A shelf of `count` notes whose tiles are at rest.
    void fill(int count)
    {
        shelf->add(notes(count));
        settle();
    }
    void settle()
    {
        // Two seconds has to be longer than the longest motion in the grid; the ASSERT below
        // reports it if a curve outgrows that. An ASSERT in a helper leaves only the helper, so
        // the calling test still goes on.
        clock.advance(2s);
        QCoreApplication::processEvents();
        ASSERT_FALSE(grid().isMoving());
    }
    // An id the grid does not show gives a default look instead of an empty optional. To check
    // that a tile is gone, ask tileLook itself.
    ShelfGrid::TileLook look(const QUuid &id) { return grid().tileLook(id).value_or(ShelfGrid::TileLook{}); }
    // Every tile on the shelf shows exactly in its cell.
    void expectAtRest()
    {
        EXPECT_FALSE(grid().isMoving());
        EXPECT_TRUE(grid().leavingIDs().isEmpty());
        for (int row = 0; row < shelf->items().size(); ++row) {
            const ShelfGrid::TileLook shown = look(item(row).id);
            // These are exact comparisons of floating-point values on purpose: a motion has to end
            // on its target, not merely near it.
            EXPECT_EQ(shown.rect, QRectF(grid().cellRect(row))) << "row " << row;
            EXPECT_EQ(shown.scale, 1.0) << "row " << row;
            EXPECT_EQ(shown.opacity, 1.0) << "row " << row;
        }
    }
    // Still moving just before `curve`, started at `start` on the clock, settles, and at rest
    // once it has.
    void expectSettlesWith(const MotionCurve &curve, std::chrono::milliseconds start)
    {
        // Goes to one millisecond before the end, however far the test has already advanced. With
        // a start at 2000 ms, a curve of 300 ms and the clock at 2060 ms, it advances 239 ms to
        // 2299 ms. The clock must not be past that point when this is called.
        clock.advance(start + curve.duration() - 1ms - clock.elapsed());
        EXPECT_TRUE(grid().isMoving()) << "ended before its curve";
        clock.advance(1ms);
        expectAtRest();
    }
};

TEST_F(ShelfGridMotion, ANewTileGrowsFromSixtyPercentAndFadesInWhereItGoes)
{
    fill(4);
    const QRect before0 = grid().cellRect(0);
    const auto start = clock.elapsed();
    shelf->add({ShelfItem::text(QStringLiteral("new"))});
    // New items go to the end, so after four notes the added one is in row 4.
    const QUuid added = item(4).id;
    ASSERT_TRUE(grid().isMoving());
    // No time has passed since the change, so the first look must equal the starting values
    // exactly.
    EXPECT_EQ(look(added).scale, ShelfGrid::enteringScale);
    EXPECT_EQ(look(added).opacity, 0.0);

    clock.advance(60ms);
    const ShelfGrid::TileLook midway = look(added);
    EXPECT_TRUE(between(midway.scale, ShelfGrid::enteringScale, 1.0)) << midway.scale;
    EXPECT_TRUE(between(midway.opacity, 0.0, 1.0)) << midway.opacity;
    EXPECT_EQ(midway.rect, QRectF(grid().cellRect(4))) << "it grows in its own cell";
    EXPECT_EQ(look(item(0).id).rect, QRectF(before0)) << "the tiles before it stay";
    expectSettlesWith(ShelfGrid::itemsMotion(), start);
}

TEST_F(ShelfGridMotion, ARemovedTileShrinksAndFadesWhereItWasWhileTheOthersSlideUp)
{
    // Six tiles take up more than one line, so one removal shows both a slide along the line and a
    // wrap from the line below.
    fill(6);
    const QUuid gone = item(1).id;
    const QUuid next = item(2).id;
    // The old cells and ids are read before the removal, since afterwards the same rows belong to
    // other items.
    const QRectF oldCell = grid().cellRect(1);
    const QRectF nextFrom = grid().cellRect(2);
    const auto start = clock.elapsed();
    shelf->remove(item(1));
    ASSERT_EQ(grid().leavingIDs(), QList<QUuid>{gone});

    clock.advance(50ms);
    const ShelfGrid::TileLook leaving = look(gone);
    EXPECT_EQ(leaving.rect, oldCell);
    EXPECT_TRUE(between(leaving.scale, ShelfGrid::enteringScale, 1.0)) << leaving.scale;
    EXPECT_TRUE(between(leaving.opacity, 0.0, 1.0)) << leaving.opacity;
    // The next tile is on its way from its old cell to the removed one's.
    const ShelfGrid::TileLook sliding = look(next);
    EXPECT_TRUE(between(sliding.rect.x(), oldCell.x(), nextFrom.x())) << sliding.rect.x();
    EXPECT_EQ(sliding.scale, 1.0);
    EXPECT_EQ(sliding.opacity, 1.0);
    // The tile from the next line moves up and across.
    const ShelfGrid::TileLook wrapping = look(item(2).id);
    // Row 2 now holds the tile that was in row 3, on the next line. Part-way it must still be
    // lower than the cell it is heading for.
    EXPECT_GT(wrapping.rect.y(), grid().cellRect(2).y());

    expectSettlesWith(ShelfGrid::removalMotion(), start);
    EXPECT_FALSE(grid().tileLook(gone).has_value()) << "once out it shows nowhere";
}

// Each way of removing moves with the removal's spring, not the items' own.
TEST_F(ShelfGridMotion, EveryRemovalMovesWithTheRemovalSpring)
{
    // expectSettlesWith knows a curve only by its duration, so with equal lengths this test would
    // pass with the wrong spring.
    ASSERT_NE(ShelfGrid::removalMotion().duration(), ShelfGrid::itemsMotion().duration())
        << "the springs must be told apart by their length";
    // The steps are stored and run later, once each round has made its own view. They therefore
    // reach the grid and shelf through the fixture and hold no pointer to an earlier view.
    const std::vector<std::pair<const char *, std::function<void()>>> ways{
        {"the tile's remove button",
         [this] {
             // The remove button belongs to the tile under the pointer, so the pointer has to be
             // over row 1 before the click.
             QTest::mouseMove(viewport(), centreOf(1));
             grid().removeButton()->click();
         }},
        {"the Delete key",
         [this] {
             shelf->setSelection({item(1).id});
             grid().setFocus();
             QTest::keyClick(&grid(), Qt::Key_Delete);
         }},
        {"the header's Remove button",
         [this] {
             shelf->setSelection({item(1).id});
             view->removeButton()->click();
         }},
        {"the tile's menu",
         [this] {
             QMenu *menu = grid().contextMenu(item(1).id);
             // Removing is the menu's last action. It is triggered without opening the menu, which
             // the caller then has to delete.
             menu->actions().last()->trigger();
             delete menu;
         }},
    };
    for (const auto &[name, remove] : ways) {
        SCOPED_TRACE(name);
        // Each round starts with an empty shelf, which is why the count after one removal from
        // four is 3 every time.
        makeView(ShelfKind::regular());
        fill(4);
        const auto start = clock.elapsed();
        remove();
        ASSERT_EQ(shelf->items().size(), 3);
        ASSERT_TRUE(grid().isMoving());
        expectSettlesWith(ShelfGrid::removalMotion(), start);
        // Moves the pointer off the grid so that the next round does not begin with a tile under
        // it.
        QCursor::setPos(viewport()->mapToGlobal(QPoint(-20, -20)));
    }
}

// Ctrl+Z in the grid, and the shelf's own undo as the notice's Undo link runs it.
TEST_F(ShelfGridMotion, UndoPutsTheTileBackGrowingInItsOldCellWithTheRemovalSpring)
{
    const std::vector<std::pair<const char *, std::function<void()>>> ways{
        {"Ctrl+Z", [this] { QTest::keyClick(&grid(), Qt::Key_Z, Qt::ControlModifier); }},
        {"the shelf's undo", [this] { shelf->undoRemove(); }},
    };
    for (const auto &[name, undo] : ways) {
        SCOPED_TRACE(name);
        makeView(ShelfKind::regular());
        fill(5);
        const QUuid gone = item(1).id;
        shelf->setSelection({gone});
        grid().setFocus();
        QTest::keyClick(&grid(), Qt::Key_Delete);
        // The removal has to finish first, or the tile would come back from a half-faded state and
        // the timing would mix two motions.
        settle();

        const auto start = clock.elapsed();
        undo();
        // The item returns to row 1, not to the end as a newly added one would.
        ASSERT_EQ(item(1).id, gone);
        clock.advance(50ms);
        const ShelfGrid::TileLook back = look(gone);
        EXPECT_EQ(back.rect, QRectF(grid().cellRect(1)));
        EXPECT_TRUE(between(back.scale, ShelfGrid::enteringScale, 1.0)) << back.scale;
        EXPECT_TRUE(between(look(item(2).id).rect.x(), grid().cellRect(1).x(), grid().cellRect(2).x()))
            << "the tile after it slides back";
        expectSettlesWith(ShelfGrid::removalMotion(), start);
    }
}

TEST_F(ShelfGridMotion, NewItemsAfterARemovalStillComeWithTheItemsSpring)
{
    fill(3);
    shelf->remove(item(0));
    settle();
    // There must still be a removal to undo here. Otherwise the test would not show that an
    // ordinary add is told apart from an undo.
    ASSERT_FALSE(shelf->lastRemoved().isEmpty());
    const auto start = clock.elapsed();
    shelf->add({ShelfItem::text(QStringLiteral("new"))});
    expectSettlesWith(ShelfGrid::itemsMotion(), start);
}

TEST_F(ShelfGridMotion, ATileDraggedOverAnotherSlidesToItsNewCellWithTheReorderSpring)
{
    fill(3);
    // Events made by a test have no drag source, so the grid's check for a drag from this process
    // is replaced.
    grid().setSourceCheck([](const QDropEvent &) { return true; });
    const QUuid dragged = item(0).id;
    // Marks the item as being dragged, which startDrag does in a real drag; the reorder needs to
    // know it.
    shelf->setDraggingItemID(dragged);
    std::unique_ptr<QMimeData> data(ShelfItemDrag::mimeData(item(0)));
    const QRectF from = grid().cellRect(0);
    const auto start = clock.elapsed();
    QDragEnterEvent enter(centreOf(0), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &enter);
    QDragMoveEvent move(centreOf(2), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &move);
    // The order has changed on the move event alone, before any drop.
    ASSERT_EQ(item(2).id, dragged);

    clock.advance(50ms);
    const ShelfGrid::TileLook sliding = look(dragged);
    EXPECT_TRUE(between(sliding.rect.x(), from.x(), grid().cellRect(2).x())) << sliding.rect.x();
    EXPECT_EQ(sliding.scale, 1.0) << "a move does not scale";
    // Row 0 now holds the tile that was in row 1, so it is between those two cells and moving
    // back.
    EXPECT_TRUE(between(look(item(0).id).rect.x(), grid().cellRect(0).x(), grid().cellRect(1).x()))
        << "the one it passed slides the other way";
    expectSettlesWith(ShelfGrid::reorderMotion(), start);
    // No drop was sent to end the drag, so the dragged item is cleared by hand.
    shelf->setDraggingItemID(std::nullopt);
}

TEST_F(ShelfGridMotion, AChangeMidWayGoesOnFromWhereTheTilesShowWithoutAJump)
{
    fill(6);
    shelf->remove(item(0));
    clock.advance(60ms);
    const QUuid watched = item(3).id;
    const ShelfGrid::TileLook before = look(watched);
    // The tile must still be on its way, or the second change would not interrupt anything.
    ASSERT_NE(before.rect, QRectF(grid().cellRect(3)));

    shelf->add({ShelfItem::text(QStringLiteral("late"))});
    // The clock has not moved since the add, so any difference here would be a visible jump.
    EXPECT_EQ(look(watched).rect, before.rect) << "a tile on its way is taken from where it shows";
    clock.advance(20ms);
    EXPECT_NE(look(watched).rect, before.rect);
    settle();
    expectAtRest();
}

TEST_F(ShelfGridMotion, ReducedMotionOnlyFadesAndPutsTheOthersInPlaceAtOnce)
{
    ReducedMotion reduced;
    fill(6);

    auto start = clock.elapsed();
    shelf->add({ShelfItem::text(QStringLiteral("new"))});
    const QUuid added = item(6).id;
    clock.advance(50ms);
    EXPECT_EQ(look(added).scale, 1.0) << "no growing";
    EXPECT_TRUE(between(look(added).opacity, 0.0, 1.0));
    expectSettlesWith(MotionCurve::reducedFade(), start);

    const QUuid gone = item(1).id;
    start = clock.elapsed();
    shelf->remove(item(1));
    // This runs before the clock advances, so the remaining tiles must already be in their new
    // cells.
    for (int row = 0; row < shelf->items().size(); ++row)
        EXPECT_EQ(look(item(row).id).rect, QRectF(grid().cellRect(row))) << "no sliding, row " << row;
    clock.advance(50ms);
    EXPECT_EQ(look(gone).scale, 1.0) << "no shrinking";
    EXPECT_TRUE(between(look(gone).opacity, 0.0, 1.0));
    expectSettlesWith(MotionCurve::reducedFade(), start);

    // A reorder has nothing left to fade.
    shelf->move(item(0).id, item(2).id);
    EXPECT_FALSE(grid().isMoving());
    expectAtRest();
}

TEST_F(ShelfGridMotion, TheSelectionLookFadesInAndOutOverItsEaseOut)
{
    fill(3);
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_A, Qt::ControlModifier);
    clock.advance(40ms);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(between(grid().selectionOpacity(item(row).id), 0.0, 1.0)) << row;
    // Together with the 40 ms above this makes exactly one full fade.
    clock.advance(ShelfGrid::selectionMotion().duration() - 40ms);
    EXPECT_FALSE(grid().isFadingSelection());
    EXPECT_EQ(grid().selectionOpacity(item(0).id), 1.0);

    shelf->setSelection({item(2).id});
    clock.advance(60ms);
    EXPECT_TRUE(between(grid().selectionOpacity(item(0).id), 0.0, 1.0)) << "the unselected fade out";
    // Row 2 was selected before and after, so its opacity must not start again from 0.
    EXPECT_EQ(grid().selectionOpacity(item(2).id), 1.0) << "a tile that stays selected does not flicker";
    clock.advance(60ms);
    // The two steps make 120 ms, so this holds as long as the fade lasts no longer than that.
    EXPECT_EQ(grid().selectionOpacity(item(0).id), 0.0);
}

TEST_F(ShelfGridMotion, HoverButtonsAndTheHeadersRemoveButtonFadeOnTheClock)
{
    fill(2);
    HoverButton *remove = grid().removeButton();
    QTest::mouseMove(viewport(), centreOf(0));
    ASSERT_TRUE(remove->isShown());
    clock.advance(60ms);
    EXPECT_TRUE(between(remove->opacity(), 0.0, 1.0)) << remove->opacity();
    clock.advance(60ms);
    EXPECT_EQ(remove->opacity(), 1.0);
    QCursor::setPos(viewport()->mapToGlobal(QPoint(-20, -20)));

    shelf->setSelection({item(0).id});
    EXPECT_TRUE(view->removeButton()->isVisible());
    clock.advance(60ms);
    EXPECT_TRUE(between(view->removeButtonOpacity(), 0.0, 1.0)) << view->removeButtonOpacity();
    clock.advance(60ms);
    EXPECT_EQ(view->removeButtonOpacity(), 1.0);

    shelf->setSelection({});
    EXPECT_FALSE(view->removeButton()->isVisible()) << "the button itself goes at once";
    // The real button hides at once so that it cannot be used, and a separate widget does the
    // fading out.
    ASSERT_NE(view->removeButtonFadingOut(), nullptr);
    EXPECT_TRUE(view->removeButtonFadingOut()->isVisible());
    clock.advance(ShelfGrid::selectionMotion().duration());
    // A deferred delete waits for an event loop to run it and the test runs none at this point, so
    // it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->removeButtonFadingOut(), nullptr);
}

TEST_F(ShelfGridMotion, TheFootersTotalsCountToTheNewSumsAndEndExactlyOnThem)
{
    TableEstimates estimates;
    // The table's sizes have nothing to do with the 10-byte files made below, so the totals can
    // only come from the estimates: 400,000 and 4,000,000 make 4,400,000, and 300,000 and
    // 2,000,000 make 2,300,000.
    estimates.table.insert(QStringLiteral("a.jpg"), ExportEstimate{400'000, 300'000, QSizeF(10, 10), QStringLiteral("jpg"), true});
    estimates.table.insert(QStringLiteral("b.jpg"), ExportEstimate{4'000'000, 2'000'000, QSizeF(10, 10), QStringLiteral("jpg"), true});
    shelf->setServices(&estimates);
    ShelfExportFooter *footer = view->footer();
    auto *output = footer->findChild<QLabel *>(QStringLiteral("outputTotal"));
    ASSERT_NE(output, nullptr);

    shelf->add({ShelfItem::file(makeFile(QStringLiteral("a.jpg"), 10)), ShelfItem::file(makeFile(QStringLiteral("b.jpg"), 10))});
    QCoreApplication::processEvents();
    ASSERT_TRUE(shelf->estimatesSettled());
    EXPECT_FALSE(footer->isCounting()) << "the first totals after measuring show at once";
    EXPECT_EQ(footer->shownOutputBytes(), 2'300'000);

    // A removal changes the sums without measuring again: the totals count to them.
    shelf->remove(item(1));
    QCoreApplication::processEvents();
    ASSERT_TRUE(shelf->estimatesSettled());
    // Without a count under way the checks part-way would mean nothing, so the test stops here.
    ASSERT_TRUE(footer->isCounting());
    clock.advance(100ms);
    EXPECT_TRUE(between(footer->shownOutputBytes(), 300'000, 2'300'000)) << footer->shownOutputBytes();
    EXPECT_TRUE(between(footer->shownOriginalBytes(), 400'000, 4'400'000)) << footer->shownOriginalBytes();
    EXPECT_EQ(output->text(), ByteCountFormat::string(footer->shownOutputBytes()));
    // Now 300,000 of 400,000 bytes remain, a saving of 25 %. The badge does not pass through
    // values between that and the earlier 48 %.
    EXPECT_EQ(footer->findChild<QLabel *>(QStringLiteral("savingBadge"))->text(), QStringLiteral("\u221225%"))
        << "the saving is the new one at once";
    // This goes 100 ms past the end of the count, so the totals must stop on the sums and not
    // overshoot.
    clock.advance(ShelfExportFooter::countMotion().duration());
    EXPECT_FALSE(footer->isCounting());
    EXPECT_EQ(footer->shownOutputBytes(), 300'000);
    EXPECT_EQ(footer->shownOriginalBytes(), 400'000);
    EXPECT_EQ(output->text(), ByteCountFormat::string(300'000));

    // With reduced motion the totals change at once.
    ReducedMotion reduced;
    shelf->remove(item(0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(footer->isCounting());
    EXPECT_EQ(footer->shownOutputBytes(), 0);
}

TEST_F(ShelfGridMotion, TheItemCountCountsToTheNewNumberWithTheItemsSpring)
{
    fill(2);
    QLabel *badge = view->countBadge();
    EXPECT_EQ(badge->text(), QStringLiteral("2"));
    const auto start = clock.elapsed();
    // Adding 40 leaves plenty of whole numbers between 2 and 42, so the rounded badge has moved
    // off 2 by 60 ms and is not yet at 42.
    shelf->add(notes(40));
    clock.advance(60ms);
    const int midway = badge->text().toInt();
    EXPECT_TRUE(between(midway, 2, 42)) << midway;
    // Lands exactly on the end of the spring, where the badge must read the final number and not
    // one rounded short of it.
    clock.advance(start + ShelfGrid::itemsMotion().duration() - clock.elapsed());
    EXPECT_EQ(badge->text(), QStringLiteral("42"));

    ReducedMotion reduced;
    shelf->remove(item(0));
    EXPECT_EQ(badge->text(), QStringLiteral("41")) << "at once with reduced motion";
}
