// The shelf panel's window kind and life, and the multi-file drag handle's click and drag rules.
#include "shelf/views/MultiFileDragHandle.h"
#include "shelf/windows/ShelfPanel.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>

#include <gtest/gtest.h>

// Tests two widgets directly, with no controller around them: the panel window that holds a shelf,
// and the handle that drags several files at once. Mouse events are made by hand and sent straight
// to a widget, so the tests decide which button is reported and which is held. The two actions
// that would leave the process, a window move and a drag, are replaced by callbacks that count or
// record them. Each interaction test then compares what the callbacks saw with the press, moves
// and release that were sent.
TEST(ShelfPanel, IsAFramelessFloatingToolWindowShownWithoutActivationAndKeptWhenClosed)
{
    ManualClock clock;
    // On the heap and watched by a QPointer, so an unwanted deletion on close shows up as null
    // further down.
    QPointer<ShelfPanel> panel = new ShelfPanel(clock);
    const Qt::WindowFlags flags = panel->windowFlags();
    // The window type is a value made of several bits and not a single flag, so it is masked out
    // and compared whole. A test for the bits of Qt::Tool would also hold for a splash screen.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(panel->testAttribute(Qt::WA_DeleteOnClose));
    // The panel comes up without being activated, yet it must still be able to take keyboard focus
    // later.
    EXPECT_NE(panel->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(panel->acceptDrops());
    EXPECT_EQ(panel->size(), ShelfPanel::compactSize);
    EXPECT_EQ(ShelfPanel::compactSize, QSize(200, 232));
    EXPECT_EQ(ShelfPanel::expandedSize, QSize(340, 460));
    EXPECT_EQ(panel->shelfID(), std::nullopt);

    auto *content = new QLabel(QStringLiteral("content"));
    panel->setContent(content);
    // Setting the content makes the panel its parent, so the label is deleted along with the
    // panel.
    EXPECT_EQ(content->parentWidget(), panel.data());
    panel->orderFront();
    EXPECT_TRUE(panel->isVisible());
    panel->close();
    // Flushes pending deletions, so a deleteLater() called during the close would take effect here
    // and fail the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(panel.isNull());
    EXPECT_FALSE(panel->isVisible());
    // A QPointer does not own its widget, so the test deletes the panel itself.
    delete panel.data();
}

TEST(ShelfPanel, ItsBackgroundMovesThePanelOnlyOnceDraggedTheDragDistanceWithTheButtonHeld)
{
    ManualClock clock;
    ShelfPanel panel(clock);
    panel.setContent(new QLabel(QStringLiteral("background")));
    int moves = 0;
    // Stands in for the handover to the window manager and counts how often it happens.
    panel.setSystemMove([&moves] { ++moves; });
    panel.show();
    // The events go to the content and not to the panel, so the panel has to follow a press that
    // lands on its child.
    QWidget *background = panel.content();
    const QPointF at(100, 100);
    const int distance = QApplication::startDragDistance();
    // The button is the one that changed and held is what remains down: a move changes none, and a
    // release no longer lists its own button as held.
    const auto send = [background](QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, point, background->mapToGlobal(point), button, held, Qt::NoModifier);
        QApplication::sendEvent(background, &event);
    };
    const auto press = [&](QPointF point) { send(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton); };
    const auto drag = [&](QPointF point) { send(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton); };
    const auto release = [&](QPointF point) { send(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton); };

    // A tap: nothing for the window manager to move.
    press(at);
    release(at);
    EXPECT_EQ(moves, 0);
    // A press that wobbles less than the drag distance, then lets go.
    press(at);
    // One point short of the threshold, which comes from Qt so that the test holds for whatever
    // distance the platform sets.
    drag(at + QPointF(distance - 1, 0));
    release(at + QPointF(distance - 1, 0));
    EXPECT_EQ(moves, 0);
    // The pointer moving after the release moves nothing either.
    drag(at + QPointF(3 * distance, 0));
    EXPECT_EQ(moves, 0);
    // A drag: one move, handed over once the drag distance is reached.
    press(at);
    // Exactly the drag distance is enough. The longer move that follows belongs to the same press
    // and must not hand the window over again.
    drag(at + QPointF(0, distance));
    EXPECT_EQ(moves, 1);
    drag(at + QPointF(0, 2 * distance));
    release(at + QPointF(0, 2 * distance));
    EXPECT_EQ(moves, 1);
    // Another button does not move the panel.
    send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, at + QPointF(3 * distance, 0), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(moves, 1);
}

TEST(MultiFileDragHandle, CarriesEveryURLInOrderAsAURIList)
{
    // The names are not in alphabetical order, so a sorted list would fail. The space in the
    // second has to come out as %20, and each line ends in CRLF, the last one too.
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/b.pdf")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/a b.png")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))};
    const std::unique_ptr<QMimeData> data = MultiFileDragHandle::mimeData(urls);
    EXPECT_EQ(data->urls(), urls);
    EXPECT_EQ(data->data(QStringLiteral("text/uri-list")),
              QByteArray("file:///tmp/b.pdf\r\nfile:///tmp/a%20b.png\r\nfile:///tmp/c.txt\r\n"));
}

TEST(MultiFileDragHandle, FansSevenIconsSixPointsApartUpToTwentyFour)
{
    // Each icon is 6 further along than the one before, up to 24. The fifth reaches 4 × 6 = 24,
    // and the sixth and seventh lie exactly on top of it.
    const QList<QPoint> expected{{0, 0}, {6, 6}, {12, 12}, {18, 18}, {24, 24}, {24, 24}, {24, 24}};
    EXPECT_EQ(MultiFileDragHandle::iconOffsets(7), expected);

    QList<QUrl> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(QUrl::fromLocalFile(QStringLiteral("/tmp/f%1.txt").arg(i)));
    QPoint hotSpot;
    const QPixmap image = MultiFileDragHandle::fanImage(seven, 2.0, &hotSpot);
    // The size is in device-independent units, so it does not grow with the pixel ratio. The
    // largest offset, 24, leaves 48 of the 72 for an icon.
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(72, 72));
    EXPECT_EQ(hotSpot, QPoint(24, 24));
}

namespace {

void send(QWidget &widget, QEvent::Type type, const QPoint &at)
{
    // Mirrors what Qt reports: nothing is held any more at the release, and a move names no button
    // as its cause.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(MultiFileDragHandle, APressWithoutADragClicksAndAPressThatMovesDragsOnceWithoutClicking)
{
    struct Case
    {
        const char *name;
        QList<QUrl> urls;
        QList<QPoint> moves; // between press and release
        int drags;
        int clicks;
    };
    const QList<QUrl> two{QUrl::fromLocalFile(QStringLiteral("/tmp/a")), QUrl::fromLocalFile(QStringLiteral("/tmp/b"))};
    // Just past the threshold, so the first move of a dragging case is already enough to start the
    // drag.
    const int far = QApplication::startDragDistance() + 1;
    // Every press is at (10, 10). The move to (12, 11) is 2 + 1 = 3 away, short of the drag
    // distance. The third case goes past it three times and must still start a single drag. The
    // last has no files to carry, so the same kind of movement ends as a click.
    const Case cases[] = {
        {"no movement", two, {}, 0, 1},
        {"a move short of the drag distance", two, {{12, 11}}, 0, 1},
        {"moves past the drag distance", two, {{10 + far, 10}, {10 + 2 * far, 10}, {10 + 3 * far, 10}}, 1, 0},
        {"no files: never a drag, always a click", {}, {{10 + far, 10}, {10 + 3 * far, 10}}, 0, 1},
    };
    for (const Case &c : cases) {
        MultiFileDragHandle handle(new QLabel(QStringLiteral("3 files")));
        handle.resize(100, 40);
        int clicks = 0;
        QList<QList<QUrl>> drags;
        handle.setUrls(c.urls);
        handle.setOnClick([&clicks] { ++clicks; });
        // The starter receives the data together with its ownership, as a real drag would take it,
        // so it has to delete it after noting the URLs.
        handle.setDragStarter([&drags](QMimeData *data, const QPixmap &, const QPoint &) {
            drags.append(data->urls());
            delete data;
        });
        send(handle, QEvent::MouseButtonPress, {10, 10});
        for (const QPoint &to : c.moves)
            send(handle, QEvent::MouseMove, to);
        // The release comes where the pointer last was, or at the press point when there were no
        // moves, so it adds no movement of its own.
        send(handle, QEvent::MouseButtonRelease, c.moves.isEmpty() ? QPoint(10, 10) : c.moves.last());
        EXPECT_EQ(drags.size(), c.drags) << c.name;
        EXPECT_EQ(clicks, c.clicks) << c.name;
        if (!drags.isEmpty()) {
            EXPECT_EQ(drags.first(), c.urls) << c.name;
        }
        // The label never takes the pointer itself.
        EXPECT_TRUE(handle.label()->testAttribute(Qt::WA_TransparentForMouseEvents)) << c.name;
    }
}
