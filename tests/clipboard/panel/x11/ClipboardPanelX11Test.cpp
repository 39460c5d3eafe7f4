// The clipboard panel and Meta+Alt+V against a real X server with a window manager (openbox,
// started by the test), xdotool playing the user.
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/panel/ClipboardPanel.h"
#include "platform/x11/X11Layers.h"
#include "support/WindowManagerProbe.h"
#include "support/FakeSystemClipboard.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

class ClipboardPanelX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("version")}) != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_windowManager.waitForStarted(5000))
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(QTest::qWaitFor(windowManagerRuns, 10000)) << "openbox did not take the screen";
        QTest::qWait(300);
        ClipboardController::Desktop desktop;
        desktop.hotKeys = [this](GlobalHotKey::Handler handler) {
            return x11.createHotKey(ClipboardController::hotKeyCombination.keyCode,
                                    ClipboardController::hotKeyCombination.modifiers, std::move(handler));
        };
        desktop.activation = x11.windowActivation();
        controller = std::make_unique<ClipboardController>(home.path() + "/Clipboard", board, clock, desktop);
    }

    void TearDown() override
    {
        controller.reset();
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_windowManager.terminate();
            m_windowManager.waitForFinished(5000);
        }
    }

    bool shownAndActive()
    {
        return QTest::qWaitFor([this] { return controller->isVisible(); }, 5000) &&
               QTest::qWaitForWindowActive(controller->panel(), 5000);
    }
    bool hidden()
    {
        return QTest::qWaitFor([this] { return controller->panel() && !controller->panel()->isVisible(); }, 5000);
    }

    TempHome home;
    X11Layers x11;
    ManualClock clock;
    FakeSystemClipboard board;
    std::unique_ptr<ClipboardController> controller;

private:
    QProcess m_windowManager;
};

} // namespace

TEST_F(ClipboardPanelX11Test, MetaAltVShowsThePanelTakingFocusThenHidesIt)
{
    QWidget other;
    other.setGeometry(40, 40, 300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 5000));

    ASSERT_TRUE(controller->installHotKey()) << "Meta+Alt+V could not be had";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+v")}));
    ASSERT_TRUE(shownAndActive());
    EXPECT_EQ(controller->session().openCount(), 1);

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+alt+v")}));
    EXPECT_TRUE(hidden());
    EXPECT_EQ(controller->session().openCount(), 1);
}

TEST_F(ClipboardPanelX11Test, FocusGoneToAnotherWindowHidesItWhileItsOwnMenuAndDialogDoNot)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.setGeometry(40, 40, 300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 5000));

    controller->show();
    ASSERT_TRUE(shownAndActive());

    QMenu menu(controller->panel());
    menu.addAction(QStringLiteral("Pin"));
    menu.popup(controller->panel()->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, 5000));
    QTest::qWait(300);
    EXPECT_TRUE(controller->isVisible()) << "its own menu keeps it";
    menu.close();

    QDialog dialog(controller->panel());
    dialog.resize(200, 100);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 5000));
    QTest::qWait(300);
    EXPECT_TRUE(controller->isVisible()) << "its own dialog keeps it";
    dialog.close();
    controller->panel()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->panel(), 5000));

    const QPoint at = other.mapToGlobal(other.rect().center());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(hidden()) << "a click into another window hides it";
}
