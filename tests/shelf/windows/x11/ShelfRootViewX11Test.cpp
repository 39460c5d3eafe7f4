// A drop from another client onto a shelf panel on a real X server: the panel's root view takes
// it, runs the tile under the pointer or adds.
#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfRootView.h"
#include "shelf/views/ShelfViewState.h"
#include "shelf/windows/ShelfPanel.h"
#include "support/ManualClock.h"
#include "support/x11/TextDragSource.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

// The panel is driven twice from outside: a drop on the Copy Text tile must run it and leave the
// shelf empty, while a drop beside the tiles must add an item. The tile's place is learned first
// with a made-up drag inside this process.
TEST(ShelfRootViewX11, ADropFromAnotherClientRunsTheTileUnderThePointerOrAdds)
{
    // Must come before the panel is made, so that look-ups on the session bus already see the
    // address; a bus the session does have is left in use.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavvo-test-bus");
    ManualClock clock;
    ShelfStore shelf(clock, QUuid::createUuid(), QStringLiteral("Desk"), ShelfColor::graphite, ShelfKind::regular(),
                     false, std::nullopt);
    ShelfPanel panel(clock);
    auto *root = new ShelfRootView(
        shelf, {}, [] {}, [](bool) {});
    panel.setContent(root);
    panel.setGeometry(200, 200, ShelfPanel::compactSize.width(), ShelfPanel::compactSize.height());
    panel.orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    // Where the Copy Text tile lies while a drag hovers.
    QMimeData probe;
    probe.setText(QStringLiteral("probe"));
    // Sent straight to the root view, with no X drag behind it, so that the view goes into its
    // hover state and tileFrames() can be read.
    QDragEnterEvent enter(QPoint(100, 30), Qt::CopyAction, &probe, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root, &enter);
    const QPoint copyText =
        root->mapToGlobal(root->tileFrames().value(DropTarget::forAction(InstantAction::copyText)).center());
    // Ends the made-up hover, so the real drag below starts from an untargeted view.
    QDragLeaveEvent leave;
    QApplication::sendEvent(root, &leave);

    {
        TextDragSource source("copied, not kept");
        source.dropOn(xcb_window_t(panel.winId()), copyText);
        // The wait runs this thread's event loop, which the panel needs to answer the source's
        // messages.
        ASSERT_TRUE(QTest::qWaitFor([&] { return source.done(); }, 10000));
        EXPECT_TRUE(source.finishedWithSuccess());
        // The tile uses up the text: the notice is the only trace it leaves on the shelf.
        EXPECT_TRUE(shelf.isEmpty());
        EXPECT_EQ(shelf.notice(), QStringLiteral("Text copied"));
    }
    {
        TextDragSource source("a note from elsewhere");
        // The same point as the made-up enter event; no tile lies there, so the text becomes an
        // item.
        source.dropOn(xcb_window_t(panel.winId()), root->mapToGlobal(QPoint(100, 30)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return source.done(); }, 10000));
        EXPECT_TRUE(source.finishedWithSuccess());
        ASSERT_EQ(shelf.items().size(), 1);
        EXPECT_EQ(shelf.items().first().content, ShelfItem::Content::fromText(QStringLiteral("a note from elsewhere")));
    }
    EXPECT_FALSE(root->state().isTargeted());
}
