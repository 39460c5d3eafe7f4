// Kavvo's own windows over its shelf panels, with a window manager (openbox, started by the
// test) doing the stacking: the folder chooser, an alert and the settings window open above an
// expanded shelf standing in the middle of the screen; the library window stays under it.

#include "../SettingsFixture.h"

#include "platform/desktop/FolderChooserLinux.h"
#include "platform/x11/OwnWindowLayer.h"
#include "platform/x11/X11Layers.h"
#include "platform/x11/XConnection.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfRootView.h"
#include "shelf/windows/ShelfPanel.h"
#include "support/Artifacts.h"
#include "support/x11/OpenboxSession.h"
#include "views/settings/SettingsWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Stacking is decided by another process here, so the tests compare the order that the window
// manager publishes on the root window and poll for it instead of reading it once.
class OwnWindowsAbovePanelsTest : public SettingsFixture
{
protected:
    // A missing openbox skips the test, while one that is installed but fails to start is a
    // failure. Either way the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(x11.hasX11()) << "these tests need an X server (run them under xvfb-run)";
        const OpenboxSession::Start started = m_windowManager.start();
        if (started == OpenboxSession::Start::notInstalled)
            GTEST_SKIP() << "openbox is not installed";
        ASSERT_EQ(started, OpenboxSession::Start::running) << "openbox did not take the screen";
    }

    // GoogleTest calls this after a skip or a failed SetUp too, so stop() is also reached when no
    // window manager is running.
    void TearDown() override { m_windowManager.stop(); }

    // The managed windows from the bottom of the stack to its top, as the window manager
    // keeps them.
    std::vector<xcb_window_t> stacking()
    {
        // An empty result means that the property could not be read or holds no windows. Callers
        // then find neither widget in the list and simply poll again.
        xcb_connection_t *c = x11.connection()->connection();
        static constexpr char kName[] = "_NET_CLIENT_LIST_STACKING";
        // The third argument, 0, makes the server create the atom if nobody has named it yet. The
        // reply is allocated by xcb and must be released with free().
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(kName)), kName), nullptr);
        const xcb_atom_t list = atom ? atom->atom : XCB_NONE;
        std::free(atom);
        // The length 1024 counts 32-bit units, so at most 1024 window ids are read.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, x11.connection()->root(), list, XCB_ATOM_WINDOW, 0, 1024), nullptr);
        std::vector<xcb_window_t> windows;
        if (reply) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
            // The value length is in bytes and an id takes four of them: 12 bytes give 3 windows.
            // The ids are copied because they lie inside the reply, which is freed next.
            windows.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return windows;
    }

    // Whether the window manager stacks `upper` above `lower` (both managed).
    bool stacksAbove(const QWidget &upper, const QWidget &lower)
    {
        // Both positions come from one snapshot, so a restack between two reads cannot mix two
        // orders. With the order {panel, dialog} the dialog is at 1 and the panel at 0, so the
        // dialog is above.
        const std::vector<xcb_window_t> order = stacking();
        const auto at = [&order](const QWidget &widget) {
            const auto found = std::find(order.begin(), order.end(), xcb_window_t(widget.winId()));
            return found == order.end() ? -1 : int(found - order.begin());
        };
        const int top = at(upper);
        const int bottom = at(lower);
        // A window missing from the list has position -1. Without the two checks, an upper window
        // at 0 would count as above a lower one that is not managed yet.
        return top >= 0 && bottom >= 0 && top > bottom;
    }

    // An expanded shelf with a few notes, in the middle of the screen.
    void showPanel()
    {
        auto *root = new ShelfRootView(
            shelf, {}, [] {}, [](bool) {});
        panel.setContent(root);
        shelf.add({ShelfItem::text(QStringLiteral("Call Ada")), ShelfItem::text(QStringLiteral("Send the slides"))});
        root->toggle(true);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The point is the panel's top left corner. On an available area of 1920 × 1080 at the
        // origin the centre is (959, 539), which puts the corner at (929, 309).
        panel.setGeometry(QRect(area.center() - QPoint(30, 230), ShelfPanel::expandedSize));
        panel.orderFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 5000));
    }

    X11Layers x11;
    // Declared before the panel, so it is destroyed after it: the panel's content works on this
    // store.
    ShelfStore shelf;
    ShelfPanel panel{clock};

private:
    OpenboxSession m_windowManager;
};

} // namespace

TEST_F(OwnWindowsAbovePanelsTest, TheChooserAnAlertAndTheSettingsOpenAboveAnExpandedShelf)
{
    showPanel();

    FolderChooserLinux chooser;
    // The call returns while the dialog is still open, and the result is followed through
    // `chosen`. The dialog itself is not returned, so it has to be looked up among the
    // application's top-level widgets.
    const auto chosen =
        chooser.chooseFolder({QStringLiteral("Save Here"), QStringLiteral("Choose where to save the files"), {}});
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<QFileDialog *>(widget); found && found->isVisible())
                    dialog = found;
            return dialog != nullptr;
        },
        5000))
        << "the chooser is Qt's own dialog here";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, 5000));
    // Exposure only says that the dialog is on screen. The window manager may update its stacking
    // list later, hence the second wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stacksAbove(*dialog, panel); }, 5000));
    saveScreenArtifact(QStringLiteral("windows-chooser-above-shelf"));
    // Cancelling must also finish the pending choice. Waiting for that ends the chooser's work
    // before the alert takes its turn.
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.isFinished(); }, 5000));

    QMessageBox alert(QMessageBox::NoIcon, QStringLiteral("Shelf"), QStringLiteral("The export failed."),
                      QMessageBox::Ok);
    // open() returns at once, where exec() would block the test in a loop of its own.
    alert.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stacksAbove(alert, panel); }, 5000));
    alert.close();

    SettingsWindow settings(*model, *model, services);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stacksAbove(settings, panel); }, 5000));
    // The same settings window is hidden and shown again after the panel has gone, which shows
    // that the lift belongs to a showing and does not stick to the window.
    settings.hide();
    panel.hide();
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings, 5000));
    EXPECT_FALSE(OwnWindowLayer::isLifted(*settings.windowHandle())) << "without a shelf on screen";
}

TEST_F(OwnWindowsAbovePanelsTest, TheLibraryWindowStaysUnderTheShelvesAndNothingIsLiftedWithoutOne)
{
    // A plain window shown before any shelf is the counterpart to the lifted ones: being one of
    // the app's own windows is not enough to be lifted.
    QWidget before;
    before.resize(300, 200);
    before.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&before, 5000));
    EXPECT_FALSE(OwnWindowLayer::isLifted(*before.windowHandle())) << "no shelf shows";

    showPanel();
    QWidget library;
    library.resize(800, 600);
    // winId() forces the native window into being. Before that windowHandle() is null, and the
    // layer has to be chosen before the window is first shown.
    library.winId();
    OwnWindowLayer::keepInNormalLayer(*library.windowHandle());
    library.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&library, 5000));
    // The library is shown after the panel, so merely being the newest window must not bring it to
    // the top.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stacksAbove(panel, library); }, 5000));
    EXPECT_FALSE(OwnWindowLayer::isLifted(*library.windowHandle()));
}
