// The shelf controller on the offscreen platform: one 800 × 800 screen, so the default place
// of a compact panel is (576, 24) in Qt's coordinates and the cascade steps 212 points left.
// Delays run on a ManualClock.
#include "shelf/windows/ShelfController.h"

#include "platform/core/Defaults.h"
#include "platform/core/Settings.h"
#include "shelf/triggers/ShelfDragMonitor.h"
#include "shelf/windows/DropReceiverView.h"
#include "shelf/views/MultiFileDragHandle.h"
#include "shelf/views/InstantActionsOverlay.h"
#include "shelf/views/ShelfRootView.h"
#include "shelf/windows/PinnedShelfStatusItem.h"
#include "shelf/windows/ShelfPanel.h"
#include "shelf/windows/ShelfStatusItem.h"
#include "shelf/windows/TopDropZone.h"
#include "support/FakeHotKeyGrabber.h"
#include "support/FakePointerMonitor.h"
#include "support/FakeSelectionWatcher.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Shelf = ShelfController::Shelf;

namespace {

// Drives one ShelfController through its direct calls and through a faked hot key, pointer and
// drag source, then checks the shelf library, the panels and which shelf is in front. The fixture
// builds the controller over a temporary folder and a ManualClock, so fades, polls and delayed
// shows wait until a test advances the clock. A typical test adds shelves to the library, has the
// controller show, hide or close them, checks the state that changes at once, and lets time pass
// before it checks the windows. Library state and window state are checked apart because a closing
// window outlives the change that closes it.
const QRect defaultPlace(576, 24, 200, 232);

class ShelfControllerTest : public ::testing::Test
{
protected:
    // The controller is made in the body, after the members have been constructed, because
    // makeController() and desktop() hand out their addresses and references.
    ShelfControllerTest() { controller = makeController(); }

    // Each call builds a controller over the same Shelves folder, settings and fakes, so a test
    // can call it a second time to stand for a restart of the app.
    std::unique_ptr<ShelfController> makeController()
    {
        ShelfEnvironment environment;
        environment.clock = &clock;
        return std::make_unique<ShelfController>(home.path() + QStringLiteral("/Shelves"), std::nullopt, environment,
                                                 clock, &settings, desktop());
    }

    ShelfController::Desktop desktop()
    {
        ShelfController::Desktop desktop;
        // The factory registers id 1 with the value 0x1800. A test that presses the hot key has to
        // pass the same pair to the grabber. The lambda captures the fixture, so the registry and
        // grabber must outlive the controller.
        desktop.hotKeys = [this](GlobalHotKey::Handler handler) {
            return GlobalHotKey::create(1, 0x1800, std::move(handler), registry, &grabber);
        };
        desktop.pointer = &pointer;
        desktop.drags = &drags;
        desktop.openApp = [this] { ++appOpened; };
        return desktop;
    }

    ShelfLibrary &library() { return controller->library(); }
    ShelfPanel *panelOf(const Shelf &shelf) { return controller->panel(shelf->id()); }
    // Puts a shelf in the library without showing it, so panelOf() gives null until a test shows
    // it. The pin is set on the shelf itself and not through the controller, which is why tests
    // that look at the pinned items call refreshPinned() first.
    Shelf shelfAdded(bool pinned = false, const ShelfKind &kind = ShelfKind::regular())
    {
        Shelf shelf = library().newShelf(std::nullopt, std::nullopt, kind);
        shelf->setPinned(pinned);
        return shelf;
    }
    // The fades and delays of this moment run out.
    void settle() { clock.advance(1s); }
    // Gives ids in the order of visibleShelves(), so the result can be compared with ids noted
    // under an earlier controller.
    QList<QUuid> visibleIDs()
    {
        QList<QUuid> ids;
        for (const Shelf &shelf : controller->visibleShelves())
            ids.append(shelf->id());
        return ids;
    }

    // The order of these members matters: defaults takes its path from home, settings wraps
    // defaults, and grabber wraps registry. The controller comes last so that it is destroyed
    // first, while the clock, settings and fakes it uses still exist.
    TempHome home;
    ManualClock clock;
    Defaults defaults{home.configHome() + QStringLiteral("/Kavvo/Kavvo.conf")};
    Settings settings{defaults};
    HotKeyRegistry registry;
    FakeHotKeyGrabber grabber{registry};
    FakePointerMonitor pointer;
    FakeSelectionWatcher drags;
    int appOpened = 0;
    std::unique_ptr<ShelfController> controller;
};

} // namespace

TEST_F(ShelfControllerTest, ToggleMakesAShelfAtTheTopRightThenHidesItThenShowsItAgain)
{
    // With nothing in the library, the first toggle has to make a shelf as well as show it.
    controller->toggle();
    ASSERT_EQ(library().open().size(), 1);
    const Shelf shelf = library().open().first();
    ShelfPanel *panel = panelOf(shelf);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), defaultPlace);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(controller->frontID(), shelf->id());
    EXPECT_TRUE(library().visibleIDs().contains(shelf->id()));

    controller->toggle();
    // Hidden at once for the controller and the library; the window fades out first.
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(library().visibleIDs().contains(shelf->id()));
    EXPECT_EQ(controller->frontID(), std::nullopt);
    EXPECT_TRUE(panel->isVisible());
    // Advancing by exactly kFadeOut is enough for the window to go.
    clock.advance(ShelfController::kFadeOut);
    EXPECT_FALSE(panel->isVisible());
    // The opacity is back at 1 once the window is hidden, so the faded value does not carry over
    // into the next show.
    EXPECT_EQ(panel->windowOpacity(), 1.0);

    // The third toggle brings back the same shelf in the same panel: still one open shelf, and an
    // unchanged panel pointer.
    controller->toggle();
    EXPECT_EQ(library().open().size(), 1);
    EXPECT_EQ(panelOf(shelf), panel);
    EXPECT_TRUE(panel->isVisible());

    // Shown again while it fades out, it stays on screen where it was.
    panel->stopAnimations();
    panel->move(300, 300);
    // Two toggles with no clock step between them: the first starts a fade, the second shows the
    // shelf before the fade can end. The settle() after them runs past the moment when that fade
    // would have hidden the window, so a fade left running would fail the checks below.
    controller->toggle();
    controller->toggle();
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->pos(), QPoint(300, 300));
    EXPECT_EQ(panel->windowOpacity(), 1.0);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(library().visibleIDs().contains(shelf->id()));
}

TEST_F(ShelfControllerTest, ToggleShowsOpenUnpinnedRegularShelvesCascadingAndNeverBringsBackPinnedOnes)
{
    // Five shelves of which a toggle may bring back three: the pinned one and the clipboard one
    // are there to be left out. The order in which a, b and c are added is the order of the
    // cascade.
    const Shelf pinned = shelfAdded(true);
    const Shelf clipboard = shelfAdded(false, ShelfKind::clipboard());
    const Shelf a = shelfAdded();
    const Shelf b = shelfAdded();
    const Shelf c = shelfAdded();
    controller->show(pinned);
    settle();

    // Only the pinned shelf is visible: it hides.
    controller->toggle();
    settle();
    EXPECT_FALSE(controller->isVisible());

    controller->toggle();
    EXPECT_EQ(visibleIDs(), (QList<QUuid>{a->id(), b->id(), c->id()}));
    EXPECT_EQ(panelOf(a)->geometry(), defaultPlace);
    // The step is the panel width of 200 plus a gap of 12. From x = 576 the second panel goes to
    // 364 and the third, two steps along, to 152.
    EXPECT_EQ(panelOf(b)->geometry(), defaultPlace.translated(-212, 0));
    EXPECT_EQ(panelOf(c)->geometry(), defaultPlace.translated(-424, 0));
    EXPECT_EQ(controller->frontID(), c->id());
    // Still the five shelves from the start: as there were shelves to bring back, the toggle made
    // none.
    EXPECT_EQ(library().open().size(), 5);
    Q_UNUSED(clipboard);
}

TEST_F(ShelfControllerTest, HidingTheFrontShelfPassesTheFrontToTheLastOtherVisibleOne)
{
    const Shelf a = shelfAdded();
    const Shelf b = shelfAdded();
    const Shelf c = shelfAdded();
    for (const Shelf &shelf : {a, b, c})
        controller->show(shelf);
    // Noted after all three are shown, when c is in front, so the next call has both a front to
    // change and a place to keep.
    const QRect placeOfA = panelOf(a)->geometry();

    // Showing a visible shelf fronts it without moving it.
    controller->show(a, QPointF(10, 10));
    EXPECT_EQ(controller->frontID(), a->id());
    EXPECT_EQ(panelOf(a)->geometry(), placeOfA);

    // The front shelf a goes, and of b and c the last takes over. Hiding b afterwards leaves the
    // front alone because b does not hold it.
    controller->hide(a);
    EXPECT_EQ(controller->frontID(), c->id());
    controller->hide(b);
    EXPECT_EQ(controller->frontID(), c->id());
    controller->hide(c);
    EXPECT_EQ(controller->frontID(), std::nullopt);
}

TEST_F(ShelfControllerTest, TheTargetShelfIsTheVisibleRegularFrontShelfElseTheLastElseANewOne)
{
    // A watched shelf is visible and in front but is not of the regular kind, so it cannot be the
    // target.
    const Shelf watched = shelfAdded(false, ShelfKind::watched(QUuid::createUuid()));
    controller->show(watched);
    // No visible regular shelf: a new one, shown.
    const Shelf made = controller->targetShelf();
    EXPECT_NE(made, watched);
    EXPECT_EQ(made->kind(), ShelfKind::regular());
    EXPECT_TRUE(panelOf(made)->isVisible());

    const Shelf pinned = shelfAdded(true);
    controller->show(pinned);
    // Being pinned does not rule a shelf out: pinned is of the regular kind, visible and in front.
    EXPECT_EQ(controller->targetShelf(), pinned);
    controller->show(made);
    EXPECT_EQ(controller->targetShelf(), made);
    // The front shelf is a watched one: the last visible regular shelf.
    controller->show(watched);
    // The front was on made more recently than on pinned, yet pinned is the answer. So the last
    // shelf is a matter of order among the visible ones and not of latest use.
    EXPECT_EQ(controller->targetShelf(), pinned);
}

TEST_F(ShelfControllerTest, ClosingAPinnedShelfKeepsItsPanelWhileARegularOneIsReleasedAfterTheFade)
{
    const Shelf pinned = shelfAdded(true);
    const Shelf regular = shelfAdded();
    regular->add({ShelfItem::text(QStringLiteral("keep me"))});
    controller->show(pinned);
    controller->show(regular);
    controller->refreshPinned();
    // A QPointer turns null when its widget is deleted, which tells a released panel from one that
    // is merely hidden.
    const QPointer<ShelfPanel> regularPanel = panelOf(regular);

    controller->close(pinned);
    controller->close(regular);
    settle();
    // Closing a pinned shelf amounts to hiding it: it stays open in the library, keeps its panel
    // and keeps its pinned item.
    ASSERT_NE(panelOf(pinned), nullptr);
    EXPECT_FALSE(panelOf(pinned)->isVisible());
    EXPECT_TRUE(library().open().contains(pinned));
    EXPECT_EQ(controller->pinnedItemIDs(), QList<QUuid>{pinned->id()});

    EXPECT_EQ(panelOf(regular), nullptr);
    EXPECT_TRUE(library().recent().contains(regular));
    // No event loop runs in the test, so a widget given to deleteLater() stays alive until its
    // posted DeferredDelete event is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(regularPanel.isNull());
}

TEST_F(ShelfControllerTest, DiscardUnpinsRemovesTheShelfAndReleasesItsPanel)
{
    const Shelf pinned = shelfAdded(true);
    controller->show(pinned);
    controller->refreshPinned();
    ASSERT_EQ(controller->pinnedItemIDs().size(), 1);
    const QPointer<ShelfPanel> panel = panelOf(pinned);

    // Unlike a close, a discard clears the pin and leaves the shelf in neither the open nor the
    // recent list.
    controller->discard(pinned);
    EXPECT_FALSE(pinned->isPinned());
    EXPECT_TRUE(controller->pinnedItemIDs().isEmpty());
    EXPECT_FALSE(library().open().contains(pinned));
    EXPECT_FALSE(library().recent().contains(pinned));
    // The controller forgets the panel at once, before the clock moves. The widget itself is
    // checked only after settle() and the deferred deletes.
    EXPECT_EQ(panelOf(pinned), nullptr);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
}

TEST_F(ShelfControllerTest, AShakeFrontsAnEmptyVisibleRegularShelfElseMakesOneNextToThePointer)
{
    // Holding an item keeps this shelf from being reused, although it is visible, regular and in
    // front.
    const Shelf full = shelfAdded();
    full->add({ShelfItem::text(QStringLiteral("x"))});
    controller->show(full);
    // y-up (100, 300) is Qt (100, 500): 24 to the right, vertically centred.
    controller->openForDrag(QPointF(100, 300));
    ASSERT_EQ(library().open().size(), 2);
    const Shelf made = library().open().last();
    // x = 100 + 24 = 124. The height is 232, so y = 500 − 116 = 384.
    EXPECT_EQ(panelOf(made)->geometry(), QRect(124, 384, 200, 232));

    // Puts full back in front, so that the front check below can pass only if the second shake
    // moves the front to made. That shelf is still empty, so it is reused where it stands,
    // although the pointer is now elsewhere.
    controller->show(full);
    controller->openForDrag(QPointF(400, 300));
    EXPECT_EQ(library().open().size(), 2);
    EXPECT_EQ(controller->frontID(), made->id());
    EXPECT_EQ(panelOf(made)->geometry(), QRect(124, 384, 200, 232));
}

TEST_F(ShelfControllerTest, AnEdgeDwellSlidesAnEmptyShelfInAtThatEdgeShortlyAfterHidingIt)
{
    const Shelf empty = shelfAdded();
    controller->show(empty);
    settle();
    ShelfPanel *panel = panelOf(empty);

    controller->openDocked(ShelfEdge::right, QPointF(700, 300));
    EXPECT_FALSE(controller->isVisible());
    // One millisecond short of the delay the panel is still off screen, and the next millisecond
    // shows it. The two steps pin the delay down exactly.
    clock.advance(ShelfController::kRedockDelay - 1ms);
    EXPECT_FALSE(panel->isVisible());
    clock.advance(1ms);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(library().open().size(), 1);
    panel->stopAnimations(); // the slide ends at its target
    // Flush with the right edge, with no margin: x = 800 − 200 = 600. The y-up 300 is Qt 500, and
    // 500 − 116 = 384.
    EXPECT_EQ(panel->geometry(), QRect(600, 384, 200, 232));

    // With no empty shelf on screen, a new one slides in at once, flush with the left edge and
    // 8 above the bottom.
    empty->add({ShelfItem::text(QStringLiteral("x"))});
    controller->openDocked(ShelfEdge::left, QPointF(5, 10));
    ASSERT_EQ(library().open().size(), 2);
    ShelfPanel *made = panelOf(library().open().last());
    made->stopAnimations();
    // The y-up 10 is Qt 790, which would put the top at 790 − 116 = 674 and the bottom off the
    // screen. The limit is 800 − 232 − 8 = 560.
    EXPECT_EQ(made->geometry(), QRect(0, 560, 200, 232));
}

TEST_F(ShelfControllerTest, AShelfClosedOrDiscardedBeforeItsRedockIsNeverShownAgain)
{
    // Both ways for a shelf to go are tried on the same controller. Each pass adds a shelf of its
    // own, and the checks at its end show that nothing is left visible for the next one.
    for (const bool discard : {false, true}) {
        const Shelf empty = shelfAdded();
        controller->show(empty);
        settle();
        // This hides the shelf and leaves a delayed show waiting. The shelf goes before that show
        // is due, and settle() then lets it come due, when it must find nothing to show.
        controller->openDocked(ShelfEdge::right, QPointF(700, 300));
        if (discard)
            controller->discard(empty);
        else
            controller->close(empty);
        settle();
        EXPECT_FALSE(library().open().contains(empty)) << "discard " << discard;
        EXPECT_EQ(panelOf(empty), nullptr) << "discard " << discard;
        EXPECT_FALSE(library().visibleIDs().contains(empty->id())) << "discard " << discard;
        EXPECT_FALSE(controller->isVisible()) << "discard " << discard;
        // A direct show of the gone shelf does nothing either.
        controller->show(empty);
        EXPECT_EQ(panelOf(empty), nullptr) << "discard " << discard;
    }
}

TEST_F(ShelfControllerTest, InstallRestoresTheVisibleShelvesOnceRegistersTheHotKeyOnceAndItToggles)
{
    const Shelf a = shelfAdded();
    const Shelf hidden = shelfAdded();
    const Shelf b = shelfAdded();
    // Marks the shelves visible in the library alone, with no panel shown, as they would stand at
    // the end of an earlier session. The hidden shelf is left unmarked and must not come back.
    library().setVisible(a, true);
    library().setVisible(b, true);
    const QUuid aID = a->id();
    const QUuid bID = b->id();
    // The new controller is built before the assignment destroys the old one, so it has to find
    // the shelves in the folder without help from the old one's destructor. From here on shelves
    // are looked up by id in the new library.
    controller = makeController();

    controller->installSystemEntryPoints();
    EXPECT_EQ(visibleIDs(), (QList<QUuid>{aID, bID}));
    EXPECT_EQ(controller->frontID(), bID);
    // Without animation, at fresh places.
    EXPECT_EQ(controller->panel(aID)->windowOpacity(), 1.0);
    EXPECT_EQ(controller->panel(aID)->geometry(), defaultPlace);
    EXPECT_EQ(controller->panel(bID)->geometry(), defaultPlace.translated(-212, 0));
    EXPECT_EQ(grabber.calls, QStringList{QStringLiteral("grabbed Meta+Alt+S")});

    // With a hidden, a second install must neither bring it back nor grab the key again: the count
    // of grabber calls stays at 1.
    controller->hide(controller->library().shelf(aID));
    controller->installSystemEntryPoints();
    EXPECT_EQ(visibleIDs(), QList<QUuid>{bID});
    EXPECT_EQ(grabber.calls.size(), 1);

    // The same id and value as in desktop(). Shelf b is still visible, so the toggle hides it.
    ASSERT_TRUE(grabber.press({1, 0x1800}));
    EXPECT_FALSE(controller->isVisible());
    Q_UNUSED(hidden);
}

TEST_F(ShelfControllerTest, DragSettingsAreOnUnlessStoredAsFalse)
{
    settings.setShelfShakeToOpen(false);
    // An integer 0 is not a stored false, so docking stays on. The fields stand in the order
    // shake, edge docking, top drop zone: the first was switched off through its setter, and the
    // third has no stored value and is on.
    defaults.setInt(QStringLiteral("shelfDockAtEdges"), 0);
    controller->installSystemEntryPoints();
    EXPECT_EQ(controller->dragSettings(), (DragTriggerSettings{false, true, true}));
    // A change of a switch is read again.
    settings.setShelfTopDropZone(false);
    EXPECT_EQ(controller->dragSettings(), (DragTriggerSettings{false, true, false}));
}

TEST_F(ShelfControllerTest, AddClipboardPutsItsContentOnTheTargetShelfOrShowsThatItIsEmpty)
{
    // The clipboard belongs to the whole application, not to the fixture. It is cleared here and
    // again at the end so that nothing passes between tests.
    QApplication::clipboard()->clear();
    // Even with nothing to add, a target shelf is made and shown, because it has to carry the
    // notice.
    controller->addClipboard();
    ASSERT_EQ(library().open().size(), 1);
    const Shelf target = library().open().first();
    EXPECT_EQ(target->notice(), QStringLiteral("Clipboard is empty"));
    EXPECT_TRUE(panelOf(target)->isVisible());

    QApplication::clipboard()->setText(QStringLiteral("a note"));
    // The shelf from the first call is still visible, so it is the target again and no second one
    // is made.
    controller->addClipboard();
    EXPECT_EQ(library().open().size(), 1);
    ASSERT_EQ(target->items().size(), 1);
    EXPECT_EQ(target->items().first().content.text, QStringLiteral("a note"));
    QApplication::clipboard()->clear();
}

TEST_F(ShelfControllerTest, AddGoesToTheTargetShelfOrToANewOne)
{
    // The first call finds no visible shelf and makes one, the second reuses it, and the third
    // asks for a new one with its last argument. Hence two shelves with two items and one.
    controller->add({ShelfItem::text(QStringLiteral("one"))});
    controller->add({ShelfItem::text(QStringLiteral("two"))});
    controller->add({ShelfItem::text(QStringLiteral("three"))}, true);
    ASSERT_EQ(library().open().size(), 2);
    EXPECT_EQ(library().open().at(0)->items().size(), 2);
    EXPECT_EQ(library().open().at(1)->items().size(), 1);
    EXPECT_EQ(controller->frontID(), library().open().at(1)->id());
}

TEST_F(ShelfControllerTest, ExpandingAPanelAtTheRightEdgeGrowsItLeftwardsKeepingItsTop)
{
    const Shelf shelf = shelfAdded();
    controller->setExpanded(shelf, true); // no panel yet: nothing
    EXPECT_EQ(panelOf(shelf), nullptr);
    controller->openDocked(ShelfEdge::right, QPointF(700, 600));
    ShelfPanel *panel = panelOf(library().open().last());
    panel->stopAnimations();
    // The y-up 600 is Qt 200, and 200 − 116 = 84.
    ASSERT_EQ(panel->geometry(), QRect(600, 84, 200, 232));
    controller->setExpanded(library().open().last(), true);
    panel->stopAnimations();
    // The right edge stays at 800, so x = 800 − 340 = 460, and the top stays at 84. Going back to
    // the compact size gives x = 800 − 200 = 600, the starting place.
    EXPECT_EQ(panel->geometry(), QRect(460, 84, 340, 460));
    controller->setExpanded(library().open().last(), false);
    panel->stopAnimations();
    EXPECT_EQ(panel->geometry(), QRect(600, 84, 200, 232));
}

TEST_F(ShelfControllerTest, APanelThatBecomesActiveIsTheFrontShelfAndItsRootViewTakesDrops)
{
    const Shelf a = shelfAdded();
    const Shelf b = shelfAdded();
    controller->show(a);
    controller->show(b);
    // The activation is sent by hand, so the test does not depend on the platform giving the
    // window focus. The front was on b, the shelf shown last.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(panelOf(a), &activate);
    EXPECT_EQ(controller->frontID(), a->id());

    // The panel takes no drops of its own: its root view is the one drop target.
    EXPECT_FALSE(panelOf(a)->acceptDrops());
    auto *root = qobject_cast<ShelfRootView *>(panelOf(a)->content());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->acceptDrops());
    // The drag events keep a pointer to this data and do not own it, so it has to outlive both the
    // enter and the drop.
    QMimeData data;
    data.setText(QStringLiteral("dropped text"));
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Its overlay comes in on the controller's clock.
    EXPECT_EQ(root->overlay()->entranceOpacity(), 0);
    clock.advance(1s);
    EXPECT_EQ(root->overlay()->entranceOpacity(), 1);
    // The point is 2 from the left and 4 above the bottom of a 200 × 232 panel, so a drop close to
    // a corner still puts the text on the shelf.
    QDropEvent drop(QPointF(2, 228), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root, &drop);
    ASSERT_EQ(a->items().size(), 1);
    EXPECT_EQ(a->items().first().content.text, QStringLiteral("dropped text"));
}

TEST_F(ShelfControllerTest, TheRootViewResizesThePanelAndItsCloseButtonClosesTheShelf)
{
    const Shelf shelf = shelfAdded();
    // The last argument turns the animation off, so the panel is at its place at once.
    controller->show(shelf, std::nullopt, std::nullopt, false);
    ShelfPanel *panel = panelOf(shelf);
    auto *root = qobject_cast<ShelfRootView *>(panel->content());
    ASSERT_NE(root, nullptr);
    shelf->add({ShelfItem::text(QStringLiteral("x"))});
    // The call goes to the view, while the size checked is the panel's: the view's request has to
    // reach the window that holds it.
    root->toggle(true);
    panel->stopAnimations();
    EXPECT_EQ(panel->size(), ShelfPanel::expandedSize);
    root->toggle(false);
    panel->stopAnimations();
    EXPECT_EQ(panel->size(), ShelfPanel::compactSize);

    auto *close = root->findChild<QAbstractButton *>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close Shelf"));
    // There is no settle() after the click: the shelf counts as hidden and recent at once,
    // whatever the window is still doing.
    close->click();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(library().recent().contains(shelf));
}

namespace {

// Five strokes of 40 points after the starting point, left and right, one poll apart: a shake.
void shake(FakePointerMonitor &pointer, ManualClock &clock, QPointF at)
{
    // Each position is followed by one 16 ms step, so that the monitor sees it in a poll of its
    // own. The last step, after the release, lets the monitor notice that the button is up.
    pointer.press(at);
    for (int stroke = 0; stroke <= 5; ++stroke) {
        pointer.moveTo(at + QPointF(stroke % 2 ? 40 : 0, 0));
        clock.advance(16ms);
    }
    pointer.release();
    clock.advance(16ms);
}

QStringList rowTexts(const QMenu &menu)
{
    QStringList texts;
    // Keeps the part of a row before the tab, so a shortcut shown after the tab does not enter the
    // comparison.
    for (const QAction *action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text().section(u'\t', 0, 0));
    return texts;
}

} // namespace

TEST_F(ShelfControllerTest, AShakeWhileTheButtonIsHeldOpensAShelfUnlessTheSettingIsOff)
{
    controller->installSystemEntryPoints();
    // Only the pointer is driven here. The drag source is not bumped, so a held button and the
    // strokes are enough for a shake.
    shake(pointer, clock, QPointF(300, 400));
    settle();
    ASSERT_EQ(controller->visibleShelves().size(), 1);
    EXPECT_FALSE(controller->dragMonitor().isPolling());

    controller->hide(controller->visibleShelves().first());
    settle();
    // The change reaches the running monitor without another install. The shelf was hidden first,
    // so an empty list afterwards means that the second shake neither brought it back nor made
    // another.
    settings.setShelfShakeToOpen(false);
    EXPECT_FALSE(controller->dragMonitor().shakeEnabled());
    shake(pointer, clock, QPointF(300, 400));
    settle();
    EXPECT_TRUE(controller->visibleShelves().isEmpty());
    EXPECT_EQ(library().open().size(), 1);
}

TEST_F(ShelfControllerTest, ADragIntoTheTopBandOpensTheDropZoneWhoseDropGoesOnTheTargetShelf)
{
    controller->installSystemEntryPoints();
    // A drag begins at the middle of the screen and goes up to the top centre.
    pointer.press(QPointF(400, 400));
    // The drag source changes while the button is down, and a poll follows before the pointer
    // moves. The pointer fake counts y downwards from the top, so y = 4 is in the top band.
    drags.bump();
    clock.advance(16ms);
    pointer.moveTo(QPointF(400, 4));
    clock.advance(16ms);
    TopDropZone &zone = controller->dropZone();
    ASSERT_TRUE(zone.isVisible());
    EXPECT_EQ(zone.window()->geometry(), TopDropZone::frame(QRect(0, 0, 800, 800)));

    QMimeData data;
    data.setText(QStringLiteral("dropped words"));
    QDragEnterEvent enter(QPoint(150, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone.window(), &enter);
    QDropEvent drop(QPointF(150, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The event goes straight to the zone's window, in that window's own coordinates. No shelf is
    // visible yet, so the drop has to make its target.
    QCoreApplication::sendEvent(zone.window(), &drop);
    ASSERT_EQ(controller->visibleShelves().size(), 1);
    EXPECT_EQ(controller->visibleShelves().first()->items().size(), 1);

    // The release ends the drag and closes the zone.
    pointer.release();
    clock.advance(16ms);
    settle();
    EXPECT_FALSE(zone.isVisible());
}

TEST_F(ShelfControllerTest, TheTrayMenuAndThePinnedItemsFollowTheShelves)
{
    controller->installSystemEntryPoints();
    ShelfStatusItem *tray = controller->statusItem();
    ASSERT_NE(tray, nullptr);
    // Builds the rows for the present state. With no shelf on screen the second row offers to show
    // them, and after a shelf is made it offers to hide them.
    tray->rebuild();
    EXPECT_EQ(rowTexts(*tray->menu()), (QStringList{"New Shelf", "Show Shelves", "-", "Recent Shelves",
                                                    "Clipboard History", "-", "Open Kavvo", "Shelf Settings…"}));

    const Shelf shelf = controller->newShelf();
    shelf->add({ShelfItem::text(QStringLiteral("one"))});
    settle();
    tray->rebuild(); // as the menu is about to open
    const QStringList rows = rowTexts(*tray->menu());
    EXPECT_EQ(rows.at(1), "Hide Shelves");
    EXPECT_TRUE(rows.contains(shelf->displayName() + QStringLiteral(" — 1 item"))) << rows.join(u'|').toStdString();
    for (QAction *action : tray->menu()->actions()) {
        if (action->text().startsWith(QStringLiteral("Open Kavvo")))
            action->trigger();
    }
    EXPECT_EQ(appOpened, 1);

    // Pinning through the controller makes the pinned item at once, with no refreshPinned() in
    // between, and unpinning at the end removes it in the same way.
    controller->setPinned(shelf, true);
    PinnedShelfStatusItem *pinned = controller->pinnedItem(shelf->id());
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->look().count, 1);
    // A click on the pinned item works as a switch for its one shelf: the first hides it and the
    // second shows it again.
    pinned->click();
    settle();
    EXPECT_TRUE(controller->visibleShelves().isEmpty());
    pinned->click();
    settle();
    EXPECT_EQ(controller->visibleShelves().size(), 1);
    controller->setPinned(shelf, false);
    EXPECT_EQ(controller->pinnedItem(shelf->id()), nullptr);
}
