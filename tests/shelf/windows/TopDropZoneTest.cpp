#include <gtest/gtest.h>

#include "shelf/windows/DropReceiverView.h"
#include "shelf/windows/TopDropZone.h"
#include "shelf/windows/TopDropZoneView.h"
#include "support/Artifacts.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

#include <memory>

using namespace std::chrono_literals;

namespace {

std::unique_ptr<QMimeData> textData(const QByteArray &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/plain"), text);
    return data;
}

class TopDropZoneTest : public ::testing::Test
{
protected:
    TopDropZone zone{clock, [this](const QList<ShelfItem> &items) { dropped.append(items); }};

    QScreen *screen() const { return QGuiApplication::primaryScreen(); }

    // Sends a drag over the zone's window; true when the window takes it.
    bool enter(const QMimeData &data)
    {
        QDragEnterEvent event(QPoint(150, 40), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone.window(), &event);
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(zone.window(), &event);
    }
    // Drops on the zone's window; true when the drop is taken.
    bool drop(const QMimeData &data)
    {
        QDropEvent event(QPointF(150, 40), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone.window(), &event);
        return event.isAccepted();
    }

    ManualClock clock;
    QList<ShelfItem> dropped;
};

} // namespace

TEST(TopDropZoneFrame, CentredOnTheTopEdgeOfTheScreen)
{
    struct Case
    {
        QRect screen;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(1440, 0, 1512, 982), QRect(2046, 0, 300, 92)},
        {QRect(0, 0, 1920, 1080), QRect(810, 0, 300, 92)},
        {QRect(-1280, -1024, 1280, 1024), QRect(-790, -1024, 300, 92)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TopDropZone::frame(c.screen), c.expected);
}

TEST_F(TopDropZoneTest, TheFirstShowMakesTheWindowAndLaterOnesReuseIt)
{
    EXPECT_EQ(zone.window(), nullptr);
    zone.hide(); // never shown: nothing to do
    EXPECT_EQ(clock.pendingCount(), 0);

    zone.show(screen());
    DropReceiverView *window = zone.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(zone.isVisible());
    EXPECT_TRUE(zone.model().isOpen());
    EXPECT_FALSE(zone.model().hasNotch());
    EXPECT_EQ(window->geometry(), TopDropZone::frame(screen()->geometry()));
    EXPECT_TRUE(window->acceptDrops());
    const Qt::WindowFlags flags = window->windowFlags();
    for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::BypassWindowManagerHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;

    zone.show(screen());
    EXPECT_EQ(zone.window(), window);
}

TEST_F(TopDropZoneTest, HidingWaitsForTheFadeAndAShowInBetweenKeepsTheWindow)
{
    zone.show(screen());
    zone.hide();
    EXPECT_FALSE(zone.model().isOpen());
    clock.advance(100ms);
    EXPECT_TRUE(zone.isVisible());
    zone.show(screen());
    clock.advance(200ms);
    EXPECT_TRUE(zone.isVisible());
    EXPECT_TRUE(zone.model().isOpen());

    // Two hides while fading: two checks, both find it closed.
    zone.hide();
    clock.advance(50ms);
    zone.hide();
    EXPECT_EQ(clock.pendingCount(), 2);
    clock.advance(130ms);
    EXPECT_FALSE(zone.isVisible());
    clock.advance(50ms);
    EXPECT_EQ(clock.pendingCount(), 0);
    // Once gone, a hide does nothing.
    zone.hide();
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(TopDropZoneTest, ADragOverTheZoneTargetsItUntilItLeaves)
{
    zone.show(screen());
    TopDropZoneView &view = *zone.view();
    view.settle();
    saveArtifact(*zone.window(), QStringLiteral("top-drop-zone-open"));

    auto unknown = std::make_unique<QMimeData>();
    unknown->setData(QStringLiteral("application/x-unknown"), "1");
    EXPECT_FALSE(enter(*unknown));
    EXPECT_FALSE(zone.model().isTargeted());

    const auto text = textData("hello");
    EXPECT_TRUE(enter(*text));
    EXPECT_TRUE(zone.model().isTargeted());
    view.settle();
    EXPECT_EQ(view.appearance().title, "Release to add");
    EXPECT_EQ(view.appearance().symbol, "tray.and.arrow.down.fill");
    EXPECT_DOUBLE_EQ(view.appearance().scale, 1.04);
    saveArtifact(*zone.window(), QStringLiteral("top-drop-zone-targeted"));

    leave();
    view.settle();
    const TopDropZoneView::Appearance after = view.appearance();
    EXPECT_FALSE(zone.model().isTargeted());
    EXPECT_EQ(after.title, "Drop on Shelf");
    EXPECT_FALSE(after.accent);
    EXPECT_DOUBLE_EQ(after.borderOpacity, 0);
    EXPECT_DOUBLE_EQ(after.scale, 1.0);

    // A new show clears a targeting left from before, at once.
    EXPECT_TRUE(enter(*text));
    zone.hide();
    EXPECT_TRUE(zone.model().isTargeted());
    zone.show(screen());
    EXPECT_FALSE(zone.model().isTargeted());
    EXPECT_DOUBLE_EQ(view.emphasis(), 0);
}

TEST_F(TopDropZoneTest, ADropThatGivesNothingIsRefusedAndOneThatGivesItemsCloses)
{
    zone.show(screen());
    const auto empty = textData("");
    EXPECT_TRUE(enter(*empty)); // what a drag gives is known only at the drop
    EXPECT_FALSE(drop(*empty));
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_FALSE(zone.model().isTargeted());
    EXPECT_TRUE(zone.model().isOpen());
    clock.advance(1s);
    EXPECT_TRUE(zone.isVisible());

    const auto text = textData("a note");
    EXPECT_TRUE(enter(*text));
    EXPECT_TRUE(drop(*text));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0].content, ShelfItem::Content::fromText(QStringLiteral("a note")));
    EXPECT_FALSE(zone.model().isOpen());
    clock.advance(TopDropZone::orderOutDelay);
    EXPECT_FALSE(zone.isVisible());
}

TEST(TopDropZoneView, TheTabsLookFromItsState)
{
    struct Case
    {
        bool targeted;
        qreal openness;
        qreal emphasis;
        bool reduceMotion;
        QSizeF size;
        qreal scale;
        qreal opacity;
        qreal shadow;
    };
    const Case cases[] = {
        {false, 1, 0, false, QSizeF(300, 92), 1.0, 1, 0.25},
        {true, 1, 1, false, QSizeF(300, 92), 1.04, 1, 0.45},
        {false, 0, 0, false, QSizeF(180, 32), 1.0, 0, 0.25},
        {false, 0.5, 0, false, QSizeF(240, 62), 1.0, 0.5, 0.25},
        // Reduced motion: no growing or scaling, only the fade.
        {true, 0.5, 1, true, QSizeF(300, 92), 1.0, 0.5, 0.45},
    };
    for (const Case &c : cases) {
        const TopDropZoneView::Appearance look =
            TopDropZoneView::appearance(c.targeted, c.openness, c.emphasis, c.reduceMotion);
        EXPECT_EQ(look.tabSize, c.size);
        EXPECT_DOUBLE_EQ(look.scale, c.scale);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
        EXPECT_DOUBLE_EQ(look.shadowOpacity, c.shadow);
        EXPECT_EQ(look.accent, c.targeted);
        EXPECT_EQ(look.title, c.targeted ? "Release to add" : "Drop on Shelf");
    }
    EXPECT_EQ(TopDropZoneView::rowTopPadding(false), 22);
    EXPECT_EQ(TopDropZoneView::rowTopPadding(true), 30);
}
