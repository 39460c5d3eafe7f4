/*
 * WindowPlacement::fitted is checked with plain numbers first, then centreOnScreen is run on real
 * widgets and compared with it. Sizes and results are the window's inside, while the frame's
 * margins are what must also fit in the area. The widget test needs a running QGuiApplication with
 * a primary screen.
 */
#include "platform/desktop/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct FitCase
{
    const char *what;
    QSize size;
    QMargins frame;
    QRect area;
    QRect expected; // the window's inside
};

TEST(WindowPlacementTest, TheFrameLiesInsideTheAreaAndTooLargeAWindowIsMadeSmaller)
{
    const QMargins titleBar(0, 30, 0, 0);
    const QMargins border(2, 28, 2, 2);
    // First row: across, (1920 - 560) / 2 = 680. Down, the framed height is 520 + 30 = 550, so the
    // frame starts at (1040 - 550) / 2 = 245 and the inside 30 lower, at 275.
    const FitCase cases[] = {
        {"fits: centred, frame included", {560, 520}, titleBar, {0, 0, 1920, 1040}, {680, 275, 560, 520}},
        {"a second screen to the right", {560, 520}, border, {1920, 0, 1280, 1024}, {2280, 265, 560, 520}},
        {"a short screen: the height goes, the title bar stays on it",
         {560, 520},
         titleBar,
         {0, 0, 960, 510},
         {200, 30, 560, 480}},
        {"a panel at the top of the screen", {560, 520}, titleBar, {0, 40, 960, 500}, {200, 70, 560, 470}},
        {"larger than the screen both ways", {1280, 820}, border, {0, 0, 800, 600}, {2, 28, 796, 570}},
        {"exactly the room", {796, 570}, border, {0, 0, 800, 600}, {2, 28, 796, 570}},
        {"frameless", {200, 232}, {}, {0, 0, 1024, 768}, {412, 268, 200, 232}},
    };
    for (const FitCase &c : cases) {
        const QRect placed = WindowPlacement::fitted(c.size, c.frame, c.area);
        EXPECT_EQ(placed, c.expected) << c.what;
        // Adding the margins turns the inside back into the whole framed window.
        EXPECT_TRUE(c.area.contains(placed.marginsAdded(c.frame))) << c.what;
    }
}

TEST(WindowPlacementTest, AWindowIsCentredOnTheScreenInsideItsAvailableArea)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();

    QWidget fixed;
    // Larger than the area both ways, so centring has to change a size that was fixed.
    fixed.setFixedSize(area.size() + QSize(100, 100));
    WindowPlacement::centreOnScreen(fixed, screen);
    const QMargins frame = WindowPlacement::frameMargins(fixed);
    EXPECT_TRUE(area.contains(fixed.geometry().marginsAdded(frame)));
    EXPECT_EQ(fixed.minimumSize(), fixed.maximumSize()) << "a fixed window stays fixed, at the smaller size";

    QWidget small;
    small.resize(300, 200);
    WindowPlacement::centreOnScreen(small, screen);
    EXPECT_EQ(small.size(), QSize(300, 200));
    EXPECT_EQ(small.geometry(), WindowPlacement::fitted({300, 200}, WindowPlacement::frameMargins(small), area));

    QWidget frameless(nullptr, Qt::FramelessWindowHint);
    EXPECT_TRUE(WindowPlacement::frameMargins(frameless).isNull());
}

} // namespace
