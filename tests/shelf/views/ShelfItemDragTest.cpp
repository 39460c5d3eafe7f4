/*
 * Checks what a shelf item hands out when dragged and when a drag over the grid reorders it. The
 * drag starter is replaced so that no system drag begins: the test receives the payload and sends
 * the drag events itself. A reorder needs three things together: the shelf's own type in the
 * payload, a source in this process and an item marked as being dragged. Two tests use dragAcross,
 * which sends a whole drag and reports which events were accepted.
 */
#include "ShelfViewFixture.h"

#include "shelf/model/ShelfDrag.h"
#include "shelf/views/ShelfItemDrag.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace {

// Sends the drag events a drag over the viewport delivers, from `from` over each point and a
// drop at the last; whether each was accepted.
QList<bool> dragAcross(QWidget *viewport, const QMimeData &data, const QList<QPoint> &points)
{
    // Holds one entry for the enter, one for each point and one for the drop, so four points give
    // six results.
    QList<bool> accepted;
    QDragEnterEvent enter(points.first(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    accepted.append(enter.isAccepted());
    for (const QPoint &point : points) {
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        accepted.append(move.isAccepted());
    }
    QDropEvent drop(QPointF(points.last()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    accepted.append(drop.isAccepted());
    return accepted;
}

} // namespace

TEST_F(ShelfViewFixture, EachKindDragsOutItsOwnPayloadForCopyingOnly)
{
    const QString path = makeFile(QStringLiteral("IMG_1.jpg"));
    shelf->add({ShelfItem::file(path), ShelfItem::link(QUrl(QStringLiteral("https://example.com/a"))),
                ShelfItem::text(QStringLiteral("hello")), ShelfItem::file(QDir(home.path()).filePath("gone.txt"))});
    // The starter receives a raw pointer and has to own it, so each payload is kept here until the
    // checks are done.
    struct Drag
    {
        std::unique_ptr<QMimeData> data;
        Qt::DropActions actions;
    };
    std::vector<Drag> drags;
    grid().setDragStarter([&drags](QMimeData *data, const QPixmap &, Qt::DropActions actions) {
        drags.push_back({std::unique_ptr<QMimeData>(data), actions});
    });
    for (int row = 0; row < 4; ++row)
        grid().startDrag(item(row));
    // Stops before the indexing below if a row started no drag; the row with the missing file must
    // start one too.
    ASSERT_EQ(drags.size(), 4u);
    for (const Drag &drag : drags) {
        EXPECT_EQ(drag.actions, Qt::CopyAction);
        EXPECT_TRUE(drag.data->hasFormat(ShelfDrag::type()));
    }
    EXPECT_EQ(drags[0].data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(drags[0].data->hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_EQ(drags[1].data->urls(), QList<QUrl>{QUrl(QStringLiteral("https://example.com/a"))});
    EXPECT_EQ(drags[1].data->text(), QStringLiteral("https://example.com/a"));
    EXPECT_EQ(drags[2].data->text(), QStringLiteral("hello"));
    EXPECT_FALSE(drags[2].data->hasUrls());
    // The shelf's own type is still there, so such a tile can be reordered even though other
    // programs get nothing from it.
    EXPECT_EQ(drags[3].data->formats(), QStringList{ShelfDrag::type()}) << "a file that is gone hands out nothing";
    // The payload is the item's id as upper-case text without braces, in UTF-8.
    EXPECT_EQ(drags[2].data->data(ShelfDrag::type()), item(2).id.toString(QUuid::WithoutBraces).toUpper().toUtf8());
    EXPECT_EQ(shelf->draggingItemID(), std::nullopt) << "a drag that ended elsewhere leaves no dragged item";
}

TEST_F(ShelfViewFixture, ATileDraggedAcrossOthersReordersLiveAndAddsNothing)
{
    shelf->add({ShelfItem::text(QStringLiteral("a")), ShelfItem::text(QStringLiteral("b")),
                ShelfItem::text(QStringLiteral("c")), ShelfItem::text(QStringLiteral("d")),
                ShelfItem::text(QStringLiteral("e"))});
    // Lets the grid lay out its tiles, since the points below are taken from their cells.
    QCoreApplication::processEvents();
    grid().setSourceCheck([](const QDropEvent &) { return true; });
    QList<bool> accepted;
    QStringList orderDuringDrag;
    // The drag runs inside the starter, as QDrag::exec does; "a" passes over its own cell,
    // then over b, c and d, and is dropped on d's place.
    const QList<QPoint> path{centreOf(0), centreOf(1), centreOf(2), centreOf(3)};
    grid().setDragStarter([&](QMimeData *data, const QPixmap &, Qt::DropActions) {
        std::unique_ptr<QMimeData> owned(data);
        EXPECT_EQ(shelf->draggingItemID(), item(0).id);
        // The events are sent while startDrag is still running, the only time the item is marked
        // as dragged.
        accepted = dragAcross(viewport(), *owned, path);
        orderDuringDrag = titles();
        EXPECT_EQ(shelf->draggingItemID(), std::nullopt) << "the drop on a tile ends the drag";
    });
    grid().startDrag(item(0));
    // Each move puts "a" in the cell under the pointer: b a c d e, then b c a d e, then b c d a e.
    // The drop adds no further change.
    EXPECT_EQ(orderDuringDrag, (QStringList{"b", "c", "d", "a", "e"}));
    EXPECT_EQ(titles(), orderDuringDrag);
    EXPECT_EQ(accepted, QList<bool>(6, true));
}

TEST_F(ShelfViewFixture, ADragFromElsewhereNeverReorders)
{
    shelf->add({ShelfItem::text(QStringLiteral("a")), ShelfItem::text(QStringLiteral("b"))});
    QCoreApplication::processEvents();
    std::unique_ptr<QMimeData> own(ShelfItemDrag::mimeData(item(0)));
    // The item is marked as dragged for both cases, so each refusal comes from the one condition
    // that is missing.
    shelf->setDraggingItemID(item(0).id);

    // The shelf's own type from another program (no source in this process).
    grid().setSourceCheck([](const QDropEvent &) { return false; });
    // One point makes three events: enter, move and drop. The enter must be refused as well, so
    // that the grid does not claim the drag.
    EXPECT_EQ(dragAcross(viewport(), *own, {centreOf(1)}), QList<bool>(3, false));
    EXPECT_EQ(titles(), (QStringList{"a", "b"}));

    // Files from this process without the shelf's type: left to the panel.
    grid().setSourceCheck([](const QDropEvent &) { return true; });
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(makeFile(QStringLiteral("x.txt")))});
    EXPECT_EQ(dragAcross(viewport(), files, {centreOf(1)}), QList<bool>(3, false));
    EXPECT_EQ(titles(), (QStringList{"a", "b"}));

    // The same payload gives an item or nothing depending only on the flag for a source in this
    // process.
    EXPECT_EQ(ShelfItemDrag::reorderedItem(own.get(), true), item(0).id);
    EXPECT_EQ(ShelfItemDrag::reorderedItem(own.get(), false), std::nullopt);
}
