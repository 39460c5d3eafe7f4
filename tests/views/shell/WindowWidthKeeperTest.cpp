/*
 * Checks the bare calculation first and then a real widget. step takes the open flag, the wanted
 * width, the window's place and the growth held so far, and returns the width change together with
 * the growth to remember. The widget test drives the keeper through update and waits for its
 * stepped signal before measuring the new width.
 */
#include <gtest/gtest.h>

#include "views/shell/WindowWidthKeeper.h"

#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

namespace {

using Step = WindowWidthKeeper::Step;
using Window = WindowWidthKeeper::Window;

// A 1000-wide window at x = 100 on a screen whose work area ends at x = 1920.
Window windowEndingAt(int right, bool fullScreenOrMaximized = false)
{
    return {QRect(right - 1000, 50, 1000, 700), QRect(0, 0, 1920, 1050), fullScreenOrMaximized};
}

TEST(WindowWidthKeeperStep, GrowsToTheRightAsFarAsTheWorkAreaAllows)
{
    struct Case
    {
        int right;
        Step expected;
    };
    // The step is the smaller of the wanted 300 and the room left, but not below zero: at 1620
    // exactly 300 remain, at 1800 only 120, and at 2000 the edge already lies 80 beyond the work
    // area.
    for (const Case &c : {Case{1100, {300, 300}}, Case{1620, {300, 300}}, Case{1800, {120, 120}}, Case{1920, {0, 0}},
                          Case{2000, {0, 0}}}) {
        SCOPED_TRACE(c.right);
        EXPECT_EQ(WindowWidthKeeper::step(true, 300, windowEndingAt(c.right), 0), c.expected);
    }
}

TEST(WindowWidthKeeperStep, WithoutAScreenTheWindowCannotGrow)
{
    Window window = windowEndingAt(1100);
    window.work.reset();
    EXPECT_EQ(WindowWidthKeeper::step(true, 300, window, 0), (Step{0, 0}));
}

TEST(WindowWidthKeeperStep, ClosingGivesBackExactlyWhatWasTaken)
{
    // 300 is passed again, but the 120 taken earlier decides what is given back.
    EXPECT_EQ(WindowWidthKeeper::step(false, 300, windowEndingAt(1920), 120), (Step{-120, 0}));
    EXPECT_EQ(WindowWidthKeeper::step(false, 300, windowEndingAt(1920), 0), (Step{0, 0}));
}

TEST(WindowWidthKeeperStep, FullScreenOrMaximizedWindowsAreLeftAloneAndKeepTheirGrowth)
{
    EXPECT_EQ(WindowWidthKeeper::step(true, 300, windowEndingAt(1100, true), 0), (Step{0, 0}));
    EXPECT_EQ(WindowWidthKeeper::step(false, 300, windowEndingAt(1400, true), 300), (Step{0, 300}));
    // The next opening outside full screen replaces the kept growth.
    EXPECT_EQ(WindowWidthKeeper::step(true, 300, windowEndingAt(1800), 300), (Step{120, 120}));
}

TEST(WindowWidthKeeper, ResizesItsWindowAfterTheUpdateAndOnlyOnChanges)
{
    QWidget window;
    window.setGeometry(10, 10, 200, 150);
    window.show();
    // QRect::right() is the last column inside the area, hence the + 1 below to get its edge.
    const QRect work = window.screen()->availableGeometry();
    // Leave 120 before the right edge of the work area.
    window.move(work.right() + 1 - 120 - window.frameGeometry().width(), window.y());
    auto *view = new QWidget(&window);
    WindowWidthKeeper keeper(view);
    QSignalSpy stepped(&keeper, &WindowWidthKeeper::stepped);

    keeper.update(true, 300);
    EXPECT_EQ(window.width(), 200) << "the resize waits for the current update to end";
    ASSERT_TRUE(stepped.wait(1000));
    EXPECT_EQ(window.width(), 320);
    EXPECT_EQ(keeper.grewBy(), 120);

    // Opening again with nothing changed gives no signal, and the width stays at 320.
    keeper.update(true, 300);
    EXPECT_FALSE(stepped.wait(50));
    EXPECT_EQ(window.width(), 320);

    keeper.update(false, 300);
    ASSERT_TRUE(stepped.wait(1000));
    EXPECT_EQ(window.width(), 200);
    EXPECT_EQ(keeper.grewBy(), 0);
}

} // namespace
