/*
 * Drives the shelf's root view with synthetic drags, clicks and a manual clock. An entering drag
 * marks the state as targeted and shows the overlay, a move picks the tile under the pointer, a
 * drop runs that tile's action or adds the data, and a leave takes the overlay away. Notices and
 * errors go the other way, from ShelfStore to the capsule and the alert. The first fixture gives
 * the view no clock and expects end states at once; the derived one passes the manual clock and
 * checks the frames in between.
 */
#include "shelf/views/ShelfRootView.h"
#include "ShelfViewFixture.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/ActionTile.h"
#include "shelf/views/InstantActionsOverlay.h"
#include "shelf/views/ShelfCompactView.h"
#include "shelf/views/ShelfView.h"
#include "shelf/views/ShelfViewState.h"
#include "views/common/MotionSettings.h"
#include "views/common/Spring.h"
#include "views/design/ShelfColors.h"

#include "support/Artifacts.h"
#include "support/FakeShelfRecipeActions.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QEasingCurve>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Lays out what changed before a picture is taken.
void snapshot(QWidget &widget, const QString &name)
{
    // Delivers events already posted, such as layout requests, without running timers or a full
    // event loop.
    QCoreApplication::sendPostedEvents();
    saveArtifact(widget, name);
}

// The order matters: tile titles are compared with this list in sequence, and the hover test takes
// entry 1, "Zip", from it.
const QStringList kActionTitles{QStringLiteral("Email Size"), QStringLiteral("Zip"), QStringLiteral("Copy Text"),
                                QStringLiteral("Save to\u2026")};

class ShelfRootViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shelf = std::make_unique<ShelfStore>(clock, QUuid::createUuid(), QStringLiteral("Desk"), ShelfColor::graphite,
                                             ShelfKind::regular(), false, std::nullopt);
        // The clock is left unset here, and the tests on this fixture expect an overlay or notice
        // to be gone as soon as its cause is.
        ShelfViewServices services;
        services.recipes = &recipes;
        root = std::make_unique<ShelfRootView>(
            *shelf, services, [this] { ++closes; },
            [this](bool expanded) {
                // The content has not switched yet when the panel is asked to resize.
                resizes.append(QStringLiteral("%1 while %2").arg(expanded).arg(root->isExpanded()));
            });
        // The size of the compact card. Points used in the tests, such as (100, 20) or (2, 229),
        // are chosen for it.
        root->resize(200, 232);
        root->show();
    }

    QString makeFile(const QString &name)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }

    // An outside drag of some text entering at `point`, as the windowing system sends it.
    void enter(const QPointF &point)
    {
        // A drag event keeps just a pointer to its data, which is why the data is a member that
        // outlives the event.
        QDragEnterEvent event(point.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root.get(), &event);
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(event.isAccepted());
        // Passing the same point through a move gives the root its position before a drop can
        // follow.
        move(point);
    }

    void move(const QPointF &point)
    {
        QDragMoveEvent event(point.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root.get(), &event);
    }

    // Plays the whole sequence of enter, move and drop, so it is called while no drag is inside
    // the root.
    void drop(const QPointF &point)
    {
        enter(point);
        QDropEvent event(point, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root.get(), &event);
        EXPECT_TRUE(event.isAccepted());
    }

    QStringList tileTitles() const
    {
        QStringList titles;
        for (const auto &[target, tile] : root->overlay()->tiles())
            titles.append(tile->title());
        return titles;
    }

    // The overlay supplies the title and the root the frame, in the root's coordinates. Frames
    // exist while a drag is inside, so tests look up their points before the drag leaves.
    QPoint centreOf(const QString &title) const
    {
        for (const auto &[target, tile] : root->overlay()->tiles()) {
            if (tile->title() == title)
                return root->tileFrames().value(target).center();
        }
        ADD_FAILURE() << "no tile " << title.toStdString();
        return {};
    }

    // The face's visible controls (and the footer's size line) that the notice capsule covers.
    QStringList coveredByNotice() const
    {
        // Without this the geometry compared below could still be the one from before the notice
        // appeared.
        QCoreApplication::sendPostedEvents();
        QWidget *face = root->isExpanded() ? static_cast<QWidget *>(root->expandedView()) : root->compactView();
        const QRect capsule = root->noticeCapsule()->geometry();
        QStringList covered;
        for (QWidget *widget : face->findChildren<QWidget *>()) {
            // Buttons and combo boxes are recognised by type. The names add widgets that must stay
            // readable or clickable whatever their class.
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget)
                || QStringList{QStringLiteral("shelfPile"), QStringLiteral("handOut"), QStringLiteral("sizeTotals"),
                               QStringLiteral("savingBadge"), QStringLiteral("shelfNameField")}
                       .contains(widget->objectName());
            // Visibility is asked relative to the root, so widgets hidden inside the face are
            // skipped.
            if (!control || !widget->isVisibleTo(root.get()))
                continue;
            // The widget may sit several parents deep, so its corner is mapped to the root before
            // it is compared with the capsule.
            const QRect at(widget->mapTo(root.get(), QPoint()), widget->size());
            // The class name stands in for a missing object name, so that a failure still tells
            // which kind of widget is covered.
            if (at.intersects(capsule))
                covered.append(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                              : widget->objectName());
        }
        return covered;
    }

    QTemporaryDir folder;
    ManualClock clock;
    FakeShelfRecipeActions recipes;
    // The root is declared after the shelf, recipes and clock it was built on, and so is destroyed
    // before them.
    std::unique_ptr<ShelfStore> shelf;
    std::unique_ptr<ShelfRootView> root;
    QMimeData text;
    int closes = 0;
    QStringList resizes;
};

TEST_F(ShelfRootViewTest, TheGridHoldsTheFourActionsThenTheFirstRecipesForTheState)
{
    struct Case
    {
        int recipes;
        bool expanded;
        int shown;
    };
    // The compact card takes at most two recipes and the expanded one at most four. With six
    // recipes that makes 4 + 2 = 6 and 4 + 4 = 8 tiles.
    for (const Case c : {Case{0, false, 0}, Case{0, true, 0}, Case{3, false, 2}, Case{3, true, 3}, Case{6, false, 2},
                         Case{6, true, 4}}) {
        SCOPED_TRACE(testing::Message() << c.recipes << " recipes, expanded " << c.expanded);
        recipes.setCount(c.recipes);
        root->toggle(c.expanded);
        text.setText(QStringLiteral("words"));
        enter(QPointF(100, 20));
        QStringList expected = kActionTitles;
        for (int i = 1; i <= c.shown; ++i)
            expected.append(QStringLiteral("Recipe %1").arg(i));
        EXPECT_EQ(tileTitles(), expected);
        // Every tile lies inside the panel, none over another.
        const QHash<DropTarget, QRect> frames = root->tileFrames();
        // The frames are keyed by target, so an equal count shows that no tile lacks a frame and
        // no two share a target.
        EXPECT_EQ(frames.size(), expected.size());
        // The inner loop starts after the outer one, so a pair is compared once: eight tiles give
        // 28 comparisons.
        for (auto a = frames.begin(); a != frames.end(); ++a) {
            EXPECT_TRUE(root->rect().contains(a.value()));
            for (auto b = std::next(a); b != frames.end(); ++b)
                EXPECT_FALSE(a.value().intersects(b.value()));
        }
        // Ends the drag so that the next case enters afresh with its own recipe count and face.
        QDragLeaveEvent leave;
        QApplication::sendEvent(root.get(), &leave);
        EXPECT_FALSE(root->overlay()->isVisible());
    }
}

TEST_F(ShelfRootViewTest, TheOverlayKeepsItsTilesUntilTheRecipesChangeAndFollowsARenameWhileShown)
{
    recipes.setCount(2);
    text.setText(QStringLiteral("words"));
    enter(QPointF(100, 20));
    // Collects the widgets themselves, not their titles: equal pointers after the second enter
    // show that the tiles were reused.
    const auto tilesOf = [this] {
        QList<ActionTile *> list;
        for (const auto &[target, tile] : root->overlay()->tiles())
            list.append(tile);
        return list;
    };
    const QList<ActionTile *> first = tilesOf();
    QDragLeaveEvent leave;
    QApplication::sendEvent(root.get(), &leave);
    enter(QPointF(100, 20));
    EXPECT_EQ(tilesOf(), first);

    // Renamed or given another symbol while the overlay shows: the tile follows at once.
    for (const auto &[name, symbol] : {std::pair{QStringLiteral("Shrink"), QStringLiteral("bolt")},
                                       std::pair{QStringLiteral("Shrink"), QStringLiteral("photo")}}) {
        // The second round keeps the name "Shrink" and changes the symbol alone, so a change of
        // symbol must reach the tile without a rename.
        ShelfRecipe changed = recipes.recipes().recipes().at(1);
        changed.name = name;
        changed.symbol = symbol;
        recipes.recipes().update(changed);
        const QList<QPair<DropTarget, ActionTile *>> tiles = root->overlay()->tiles();
        // Four actions and two recipes make six tiles, so the last one belongs to the recipe at
        // index 1, the one being changed.
        ASSERT_EQ(tiles.size(), 6);
        EXPECT_EQ(tiles.last().first, DropTarget::forRecipe(changed.id));
        EXPECT_EQ(tiles.last().second->title(), name);
        EXPECT_EQ(tiles.last().second->symbol(), symbol);
    }
}

TEST_F(ShelfRootViewTest, ADropOnATileRunsItsActionAndADropElsewhereAdds)
{
    recipes.setCount(1);
    text.setText(QStringLiteral("dropped words"));
    enter(QPointF(100, 20));
    const QPoint copyText = centreOf(QStringLiteral("Copy Text"));
    const QPoint recipe = centreOf(QStringLiteral("Recipe 1"));
    const QHash<DropTarget, QRect> frames = root->tileFrames();
    const QRect email = frames.value(DropTarget::forAction(InstantAction::email));
    const QRect zip = frames.value(DropTarget::forAction(InstantAction::zip));
    // Halfway between the right edge of Email Size and the left edge of Zip, at tile height:
    // inside the grid but on neither tile.
    const QPoint gap((email.right() + zip.left()) / 2, email.center().y());
    QDragLeaveEvent leave;
    // The points were gathered during one drag. It ends here because drop() begins a drag of its
    // own.
    QApplication::sendEvent(root.get(), &leave);

    // Copy Text copies without adding.
    drop(copyText);
    // The action reports through the notice, while the shelf stays empty.
    EXPECT_TRUE(shelf->isEmpty());
    EXPECT_EQ(shelf->notice(), QStringLiteral("Text copied"));
    EXPECT_FALSE(root->state().isTargeted());
    EXPECT_FALSE(root->overlay()->isVisible());

    // A recipe runs on exactly the dropped items, which are added first.
    drop(recipe);
    ASSERT_EQ(shelf->items().size(), 1);
    EXPECT_EQ(recipes.runs, QStringList{QStringLiteral("Recipe 1 on Desk only 1")});

    // The add area, a gap between tiles and the margin beside the grid all add.
    for (const QPoint at : {QPoint(100, 30), gap, QPoint(2, 229)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        // Read again each round, since a drop adds one item: the count goes from 1 to 4 over the
        // three points.
        const qsizetype before = shelf->items().size();
        drop(at);
        EXPECT_EQ(shelf->items().size(), before + 1);
    }
    // Still the single run from the drop on the recipe tile, so none of the three later drops
    // started it again.
    EXPECT_EQ(recipes.runs.size(), 1);
}

TEST_F(ShelfRootViewTest, TheHoveredTileLightsAndTheAddAreaDims)
{
    text.setText(QStringLiteral("x"));
    enter(QPointF(100, 30));
    // No value means that the pointer is over no tile, as in the add area.
    EXPECT_EQ(root->hovered(), std::nullopt);
    const QPoint zip = centreOf(QStringLiteral("Zip"));
    move(zip);
    EXPECT_EQ(root->hovered(), DropTarget::forAction(InstantAction::zip));
    // Checks the other tiles too, so that no second one is lit beside Zip.
    for (const auto &[target, tile] : root->overlay()->tiles())
        EXPECT_EQ(tile->isHot(), target == DropTarget::forAction(InstantAction::zip)) << tile->title().toStdString();
    snapshot(*root, QStringLiteral("shelf-card-overlay-hot-tile"));
    move(QPointF(100, 30));
    EXPECT_EQ(root->hovered(), std::nullopt);
}

TEST_F(ShelfRootViewTest, DragsOfOtherDataAreRefused)
{
    QMimeData other;
    // The data has neither text nor URLs, just a format of its own.
    other.setData(QStringLiteral("application/x-something"), "x");
    QDragEnterEvent event(QPoint(100, 100), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root.get(), &event);
    // Refusing leaves both the event and the state untouched, so no overlay is announced for data
    // the shelf would not take.
    EXPECT_FALSE(event.isAccepted());
    EXPECT_FALSE(root->state().isTargeted());
}

TEST_F(ShelfRootViewTest, TheShelfsOwnItemDragsPassThrough)
{
    bool internal = true;
    // The root asks this function whether a drag is the shelf's own. Here it says yes throughout.
    root->setInternalDragTest([&internal](const QDropEvent &) { return internal; });
    // Stands for a drag started from one of the shelf's tiles, so that the drop has an id to
    // clear.
    shelf->setDraggingItemID(QUuid::createUuid());
    QMimeData data;
    data.setData(QStringLiteral("app.kavvo.shelf-item"), "ID");
    // Taken before the drag, to show that an internal drag does not thicken the border.
    const qreal width = root->borderWidth();
    QDragEnterEvent enterEvent(QPoint(100, 100), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root.get(), &enterEvent);
    EXPECT_TRUE(enterEvent.isAccepted());
    EXPECT_FALSE(root->state().isTargeted());
    EXPECT_FALSE(root->overlay()->isVisible());
    EXPECT_EQ(root->borderWidth(), width);
    QDropEvent dropEvent(QPointF(100, 100), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root.get(), &dropEvent);
    EXPECT_EQ(dropEvent.dropAction(), Qt::MoveAction);
    // The drop ends the drag by clearing the id. Nothing is added, as the item would otherwise
    // appear a second time.
    EXPECT_EQ(shelf->draggingItemID(), std::nullopt);
    EXPECT_TRUE(shelf->isEmpty());
}

TEST_F(ShelfRootViewTest, TheBorderFollowsTheColourAndTheHover)
{
    const QColor accent = root->palette().color(QPalette::Highlight);
    QColor blue = ShelfColors::systemColor(ShelfColor::blue, true);
    blue.setAlphaF(0.75f);
    // Three widths mark three states: 1 for a graphite shelf, 1.5 for one with another colour, 2.5
    // while a drag is inside.
    EXPECT_EQ(root->borderWidth(), 1.0);
    EXPECT_EQ(root->borderColor(), QColor(255, 255, 255, 30));
    shelf->setColor(ShelfColor::blue);
    EXPECT_EQ(root->borderWidth(), 1.5);
    EXPECT_EQ(root->borderColor(), blue);
    text.setText(QStringLiteral("x"));
    // The accent must win over a coloured and a graphite shelf alike. Graphite comes last, so the
    // width falls back to 1 after the loop.
    for (const ShelfColor color : {ShelfColor::blue, ShelfColor::graphite}) {
        shelf->setColor(color);
        enter(QPointF(100, 30));
        EXPECT_EQ(root->borderWidth(), 2.5);
        EXPECT_EQ(root->borderColor(), accent);
        QDragLeaveEvent leave;
        QApplication::sendEvent(root.get(), &leave);
    }
    EXPECT_EQ(root->borderWidth(), 1.0);
    // The border is drawn over the overlay: a probe on the top edge's middle shows the accent.
    shelf->setColor(ShelfColor::red);
    enter(QPointF(100, 30));
    const QImage image = root->grab().toImage();
    const QColor edge = image.pixelColor(image.width() / 2, 1);
    // Hues are compared with a tolerance of 20 degrees, which leaves room for a blended edge
    // pixel.
    EXPECT_LT(std::abs(edge.hue() - accent.hue()) % 360, 20) << edge.name().toStdString();
}

TEST_F(ShelfRootViewTest, TheNoticeShowsUndoOnlyWhileARemovalCanBePutBack)
{
    const ShelfItem note = ShelfItem::text(QStringLiteral("a note"));
    shelf->add({note, ShelfItem::text(QStringLiteral("another"))});
    EXPECT_FALSE(root->noticeCapsule()->isVisible());
    shelf->remove(note);
    ASSERT_TRUE(root->noticeCapsule()->isVisible());
    auto *undo = root->noticeCapsule()->findChild<QPushButton *>(QStringLiteral("undoButton"));
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isVisible());
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Put it back (Ctrl+Z)"));
    // The bottom of a QRect is its last row, top + height - 1, hence the extra 1: with a root 232
    // high the capsule ends at row 231 less the inset.
    EXPECT_EQ(root->noticeCapsule()->geometry().bottom(), root->height() - ShelfRootView::kNoticeInset - 1);
    snapshot(*root, QStringLiteral("shelf-card-notice-undo"));
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(shelf->items().size(), 2);
    // Undo restores the place as well: the note is first again, not appended behind the other.
    EXPECT_EQ(shelf->items().first(), note);

    shelf->showNotice(QStringLiteral("Copied"));
    EXPECT_TRUE(root->noticeCapsule()->isVisible());
    // The button found earlier still exists; a notice without a removal merely hides it.
    EXPECT_FALSE(undo->isVisible());
    // The notice runs on the manual clock, so it expires here without any real waiting.
    clock.advance(std::chrono::milliseconds(ShelfStore::kNoticeDuration));
    EXPECT_FALSE(root->noticeCapsule()->isVisible());
}

TEST_F(ShelfRootViewTest, ANoticeFitsTheCompactCardAndTakesTheCountsRow)
{
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("IMG_1.jpg"))),
                ShelfItem::file(makeFile(QStringLiteral("IMG_2.jpg")))});
    const QString ready = QStringLiteral("Ready to attach \u2014 drag the stack out");
    shelf->showNotice(ready);
    QWidget *capsule = root->noticeCapsule();
    // Within this test the name means the label and hides the fixture's drag data.
    auto *text = capsule->findChild<QLabel *>(QStringLiteral("noticeText"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(capsule->isVisible());
    QCoreApplication::sendPostedEvents();
    // Inside the card, every word shown (on two lines here), nothing cut off by the label.
    EXPECT_GE(capsule->x(), ShelfRootView::kNoticeInset);
    EXPECT_LE(capsule->geometry().right(), root->width() - ShelfRootView::kNoticeInset);
    // The label text is broken at spaces. Turning the breaks back into spaces must give the
    // original, so no word was lost or cut.
    EXPECT_EQ(text->text().split(QLatin1Char('\n')).join(QLatin1Char(' ')), ready);
    EXPECT_GE(text->width(), text->sizeHint().width());
    // A tool tip would repeat a text that is already shown whole.
    EXPECT_TRUE(text->toolTip().isEmpty());
    EXPECT_EQ(coveredByNotice(), QStringList());
    // The capsule takes this row, so the count is hidden for the time instead of being covered.
    EXPECT_FALSE(root->compactView()->countButton()->isVisible());
    // The band is the strip at the bottom that the face leaves free: the capsule's height and the
    // inset below it.
    EXPECT_EQ(root->noticeBand(), capsule->height() + ShelfRootView::kNoticeInset);
    snapshot(*root, QStringLiteral("shelf-card-notice-email-size"));

    // Too long for two lines: cut short, whole in the tool tip.
    const QString longer = QStringLiteral("Couldn\u2019t prepare \u201cHoliday photos from the lake, summer 2024, "
                                          "all of them.jpg\u201d: the file can\u2019t be read");
    shelf->showNotice(longer);
    QCoreApplication::sendPostedEvents();
    // A text of n lines holds n - 1 breaks.
    EXPECT_EQ(text->text().count(QLatin1Char('\n')), ShelfRootView::kNoticeLines - 1);
    EXPECT_TRUE(text->text().endsWith(QChar(0x2026))) << text->text().toStdString();
    EXPECT_EQ(text->toolTip(), longer);
    EXPECT_LE(capsule->geometry().right(), root->width() - ShelfRootView::kNoticeInset);
    EXPECT_EQ(coveredByNotice(), QStringList());

    // Gone: the count comes back and the card has all its room again.
    clock.advance(std::chrono::milliseconds(ShelfStore::kNoticeDuration));
    EXPECT_FALSE(capsule->isVisible());
    EXPECT_TRUE(root->compactView()->countButton()->isVisible());
    EXPECT_EQ(root->noticeBand(), 0);
}

TEST_F(ShelfRootViewTest, TheExpandedFootersControlsStayClearOfTheNotices)
{
    TableEstimates estimates;
    estimates.table.insert(QStringLiteral("IMG_1.jpg"),
                           ExportEstimate{3'200'000, 640'000, QSizeF(2048, 1536), QStringLiteral("jpg"), true});
    shelf->setServices(&estimates);
    // The size is set by hand, because the fixture's resize callback just records the request.
    root->resize(340, 460);
    root->toggle(true);
    const ShelfItem first = ShelfItem::text(QStringLiteral("first"));
    const ShelfItem second = ShelfItem::text(QStringLiteral("second"));
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("IMG_1.jpg"))), first, second});
    // Completion is awaited with a running event loop for up to two real seconds; the manual clock
    // plays no part in it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelf->estimatesComplete(); }, 2000));

    // Both notes go in one call, and the notice for it offers Undo, which makes the capsule carry
    // a button besides its text.
    shelf->remove(QList<ShelfItem>{first, second});
    ASSERT_TRUE(root->noticeCapsule()->isVisible());
    ASSERT_TRUE(root->noticeCapsule()->findChild<QPushButton *>(QStringLiteral("undoButton"))->isVisible());
    EXPECT_EQ(coveredByNotice(), QStringList()) << "prepare footer";
    snapshot(*root, QStringLiteral("shelf-expanded-notice-removed"));

    // Results switch the footer to another set of controls, so the overlap has to be checked a
    // second time.
    shelf->showResults({QUrl::fromLocalFile(makeFile(QStringLiteral("a.jpg"))),
                        QUrl::fromLocalFile(makeFile(QStringLiteral("b.jpg")))});
    shelf->showNotice(QStringLiteral("2 files ready"));
    EXPECT_EQ(coveredByNotice(), QStringList()) << "ready footer";
    snapshot(*root, QStringLiteral("shelf-expanded-notice-ready"));
}

TEST_F(ShelfRootViewTest, TheAlertsOkClearsTheError)
{
    shelf->setErrorMessage(QStringLiteral("The export failed."));
    // The alert exists as soon as the message is set, so it must be shown without blocking; a
    // nested dialog loop would hold the test in the line above.
    QMessageBox *alert = root->alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Shelf"));
    EXPECT_EQ(alert->text(), QStringLiteral("The export failed."));
    QAbstractButton *ok = alert->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(shelf->errorMessage(), std::nullopt);
    // The alert has to be forgotten along with the message, or the next error would find the old
    // one in its place.
    EXPECT_EQ(root->alert(), nullptr);
    // A later error shows a new alert.
    shelf->setErrorMessage(QStringLiteral("Again."));
    ASSERT_NE(root->alert(), nullptr);
    EXPECT_EQ(root->alert()->text(), QStringLiteral("Again."));
}

TEST_F(ShelfRootViewTest, ExpandingAndCollapsingAskForTheResizeFirst)
{
    auto *count = root->compactView()->countButton();
    // The count is clicked on a shelf with one item, not on an empty one.
    shelf->add({ShelfItem::text(QStringLiteral("x"))});
    QTest::mouseClick(count, Qt::LeftButton);
    EXPECT_TRUE(root->isExpanded());
    ASSERT_NE(root->expandedView(), nullptr);
    EXPECT_TRUE(root->expandedView()->isVisible());
    EXPECT_FALSE(root->compactView()->isVisible());
    root->toggle(false);
    EXPECT_TRUE(root->compactView()->isVisible());
    // The first number is the state asked for and the second the state at that moment: "1 while 0"
    // asks for the larger panel while the compact face is still current.
    EXPECT_EQ(resizes, (QStringList{QStringLiteral("1 while 0"), QStringLiteral("0 while 1")}));
}

TEST_F(ShelfRootViewTest, ScreenshotsOfTheCard)
{
    // Taken before colour and items are set, as later pictures show the same card changed.
    snapshot(*root, QStringLiteral("shelf-card-empty"));
    shelf->setColor(ShelfColor::blue);
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("Report.pdf"))),
                ShelfItem::link(QUrl(QStringLiteral("https://www.example.com/page"))),
                ShelfItem::text(QStringLiteral("  Call Ada about the launch plan on Thursday\n"))});
    snapshot(*root, QStringLiteral("shelf-card-items"));
    // The test compares nothing; it exists for the pictures it saves.
    SUCCEED();
}

} // namespace

namespace {

using namespace std::chrono_literals;

// Sets reduced motion for one test and sets it back, whatever happens in between.
class ReducedMotion
{
public:
    // The setting is static and so shared by the views in the process. The destructor also runs
    // when an ASSERT leaves the test early. It sets false, not the former value, so two of these
    // are not to be nested.
    explicit ReducedMotion(bool reduced) { MotionSettings::setReduced(reduced); }
    ~ReducedMotion() { MotionSettings::setReduced(false); }
};

// The root over the same shelf, with its motion on the test's clock.
class MovingShelfRootViewTest : public ShelfRootViewTest
{
protected:
    void SetUp() override
    {
        // The base creates the shelf and a first root, which is then replaced by one that has the
        // clock. The new root gets empty callbacks, so closes and resizes record nothing in these
        // tests.
        ShelfRootViewTest::SetUp();
        ShelfViewServices services;
        services.recipes = &recipes;
        services.clock = &clock;
        root = std::make_unique<ShelfRootView>(
            *shelf, services, [] {}, [](bool) {});
        root->resize(200, 232);
        root->show();
        // enter() asserts that the drag is accepted, which needs data the shelf can take.
        text.setText(QStringLiteral("words"));
    }

    void leave()
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(root.get(), &event);
    }

    // Where the add area lies, in the root's coordinates.
    QPoint addArea() const { return root->overlay()->addArea().center(); }

    InstantActionsOverlay &overlay() const { return *root->overlay(); }
};

TEST_F(MovingShelfRootViewTest, TheOverlaySpringsInFromNinetySixPercentAndEasesOut)
{
    enter(QPointF(100, 40));
    // The state changes at once; only the painting follows.
    EXPECT_TRUE(root->state().isTargeted());
    EXPECT_FALSE(root->tileFrames().isEmpty());
    ASSERT_TRUE(overlay().isVisible());
    // No time has passed on the clock yet, so this is the very first frame: transparent and
    // slightly small.
    EXPECT_DOUBLE_EQ(overlay().entranceOpacity(), 0);
    EXPECT_DOUBLE_EQ(overlay().entranceScale(), 0.96);
    EXPECT_NE(overlay().graphicsEffect(), nullptr);

    // On the way in: the spring of 0.25 s with a damping of 0.8.
    const Spring spring(0.25, 0.8);
    // The times count from the start, so the clock moves by the difference: 32 ms first, then 96 -
    // 32 = 64 ms. Both are whole frames of 16 ms.
    for (const auto at : {32ms, 96ms}) {
        SCOPED_TRACE(at.count());
        clock.advance(at - clock.elapsed());
        const double progress = spring.value(std::chrono::duration<double>(at).count());
        // A spring damped below 1 can run past its target. The opacity is capped at 1, while the
        // scale follows the spring without a cap.
        EXPECT_NEAR(overlay().entranceOpacity(), std::min(1.0, progress), 1e-9);
        EXPECT_NEAR(overlay().entranceScale(), 0.96 + 0.04 * progress, 1e-9);
        EXPECT_GT(overlay().entranceScale(), 0.96);
        EXPECT_LT(overlay().entranceOpacity(), 1);
    }
    clock.advance(spring.settleTime());
    EXPECT_EQ(overlay().entranceOpacity(), 1);
    EXPECT_EQ(overlay().entranceScale(), 1);
    EXPECT_EQ(root->targetedLook(), 1);
    // At rest the overlay paints itself again.
    EXPECT_EQ(overlay().graphicsEffect(), nullptr);

    // On the way out: an ease-out of 0.15 s (a frame is 16 ms: five frames in).
    leave();
    // The state and the frames change at once, so a fading overlay offers no tile to drop on
    // though it can still be seen.
    EXPECT_FALSE(root->state().isTargeted());
    EXPECT_TRUE(root->tileFrames().isEmpty());
    EXPECT_TRUE(overlay().isVisible());
    clock.advance(80ms);
    // 80 of 150 ms is 0.533 of the way, which the curve turns into about 0.782: the opacity is
    // then near 0.218 and the scale near 0.969.
    const double out = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(80.0 / 150);
    EXPECT_NEAR(overlay().entranceOpacity(), 1 - out, 1e-9);
    EXPECT_NEAR(overlay().entranceScale(), 1 - 0.04 * out, 1e-9);
    EXPECT_NEAR(root->targetedLook(), 1 - out, 1e-9);
    // 80 + 70 ms completes the 150 ms, and the overlay is hidden at that very moment.
    clock.advance(70ms);
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_EQ(root->targetedLook(), 0);
    EXPECT_EQ(overlay().graphicsEffect(), nullptr);
}

TEST_F(MovingShelfRootViewTest, ADragThatComesBackWhileTheOverlayGoesTurnsItAroundWhereItIs)
{
    enter(QPointF(100, 40));
    clock.advance(1s);
    leave();
    clock.advance(80ms);
    // Partly faded, about 0.22. The returning drag has to start from this value, as a restart from
    // 0 would flicker.
    const qreal opacity = overlay().entranceOpacity();
    enter(QPointF(100, 40));
    EXPECT_DOUBLE_EQ(overlay().entranceOpacity(), opacity);
    EXPECT_TRUE(overlay().isVisible());
    clock.advance(1s);
    // The hiding that belonged to the interrupted fade must not take effect after the drag has
    // come back.
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_EQ(overlay().entranceOpacity(), 1);
    EXPECT_EQ(overlay().entranceScale(), 1);
}

TEST_F(MovingShelfRootViewTest, ADropTakesTheOverlayAwayAtOnce)
{
    enter(addArea());
    clock.advance(40ms);
    // Sent by hand, because drop() would send a second enter first.
    QDropEvent event(QPointF(addArea()), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root.get(), &event);
    // The entrance was still running at 40 ms. A drop cuts it off without the fade that a leave
    // has.
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_EQ(root->targetedLook(), 0);
    EXPECT_EQ(shelf->items().size(), 1);
    // Gives an animation left over from the entrance the time to bring the overlay back, which
    // must not happen.
    clock.advance(1s);
    EXPECT_FALSE(overlay().isVisible());
}

TEST_F(MovingShelfRootViewTest, WithReducedMotionTheOverlayOnlyFades)
{
    const ReducedMotion reduced(true);
    enter(QPointF(100, 40));
    QList<qreal> opacities;
    // Twelve frames of 16 ms cover 192 ms. Values are read before the clock moves, so the first
    // belongs to time 0.
    for (int frame = 0; frame < 12; ++frame) {
        EXPECT_EQ(overlay().entranceScale(), 1) << frame;
        opacities.append(overlay().entranceOpacity());
        clock.advance(16ms);
    }
    EXPECT_EQ(opacities.first(), 0);
    // The fade may rest between frames but must not go backwards.
    EXPECT_TRUE(std::is_sorted(opacities.begin(), opacities.end()));
    EXPECT_EQ(overlay().entranceOpacity(), 1);
    leave();
    clock.advance(80ms);
    EXPECT_EQ(overlay().entranceScale(), 1);
    EXPECT_GT(overlay().entranceOpacity(), 0);
    EXPECT_LT(overlay().entranceOpacity(), 1);
    clock.advance(100ms);
    EXPECT_FALSE(overlay().isVisible());
}

TEST_F(MovingShelfRootViewTest, TheHoveredTileEasesOutAndReducedMotionKeepsOnlyItsColour)
{
    struct Case
    {
        bool reduced;
        qreal growAtStart;
        qreal fillHalfway; // four frames in, at 64 ms
        qreal growHalfway;
    };
    // An ease-out over 0.12 s. Reduced: a linear fade of 0.15 s, the size at once.
    const qreal eased = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(64.0 / 120);
    for (const Case &c : {Case{false, 0, eased, eased}, Case{true, 1, 64.0 / 150, 1}}) {
        SCOPED_TRACE(c.reduced);
        const ReducedMotion reduced(c.reduced);
        enter(addArea());
        // Lets the overlay's entrance finish, so that the hover is the one animation left to
        // measure.
        clock.advance(1s);
        EXPECT_EQ(overlay().addAreaLit(), 1);
        const QString title = kActionTitles.at(1);
        move(centreOf(title));
        ActionTile *tile = nullptr;
        for (const auto &[target, each] : overlay().tiles()) {
            if (each->title() == title)
                tile = each;
        }
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->isHot());
        EXPECT_EQ(tile->fill(), 0);
        // With reduced motion the size jumps to its end at once and the colour alone takes time.
        EXPECT_EQ(tile->grow(), c.growAtStart);
        clock.advance(64ms);
        EXPECT_NEAR(tile->fill(), c.fillHalfway, 1e-9);
        EXPECT_NEAR(tile->grow(), c.growHalfway, 1e-9);
        // The add area dims by just as much as the tile lights up, so at 64 ms it is near 0.218
        // eased and 0.573 linear.
        EXPECT_NEAR(overlay().addAreaLit(), 1 - c.fillHalfway, 1e-9);
        clock.advance(1s);
        EXPECT_EQ(tile->fill(), 1);
        EXPECT_EQ(tile->paintedScale(), 1);
        EXPECT_EQ(overlay().addAreaLit(), 0);
        leave();
        clock.advance(1s);
        EXPECT_EQ(tile->fill(), 0);
        // A hot tile is painted at scale 1 and a resting one is shrunk by the factor kHotScale, so
        // growing does not enlarge it beyond full size.
        EXPECT_DOUBLE_EQ(tile->paintedScale(), 1 / ActionTile::kHotScale);
    }
}

TEST_F(MovingShelfRootViewTest, TheNoticeRisesFromTheBottomEdgeAndSinksBackWithASpring)
{
    for (const bool reducedMotion : {false, true}) {
        SCOPED_TRACE(reducedMotion);
        const ReducedMotion reduced(reducedMotion);
        // Remembered because the 48 ms and the second spent on the entrance count towards the
        // notice's time; the later advance covers just what remains.
        const auto shownAt = clock.elapsed();
        shelf->showNotice(QStringLiteral("Copied"));
        QWidget *capsule = root->noticeCapsule();
        ASSERT_TRUE(capsule->isVisible());
        const int restingTop = root->height() - ShelfRootView::kNoticeInset - capsule->height();
        // The height and the inset together put the capsule's top at the root's height, just out
        // of sight. With reduced motion it starts at its resting place.
        const int below = reducedMotion ? 0 : capsule->height() + ShelfRootView::kNoticeInset;
        EXPECT_EQ(root->noticeOpacity(), 0);
        EXPECT_EQ(root->noticeOffset(), below);
        EXPECT_EQ(capsule->y(), restingTop + below);
        clock.advance(48ms);
        EXPECT_GT(root->noticeOpacity(), 0);
        EXPECT_LT(root->noticeOpacity(), 1);
        if (reducedMotion)
            EXPECT_EQ(root->noticeOffset(), 0);
        else
            EXPECT_LT(root->noticeOffset(), below);
        clock.advance(1s);
        EXPECT_EQ(root->noticeOpacity(), 1);
        EXPECT_EQ(root->noticeOffset(), 0);
        EXPECT_EQ(capsule->y(), restingTop);
        EXPECT_EQ(capsule->graphicsEffect(), nullptr);

        // The shelf takes the notice away after its time; the capsule sinks and fades first.
        clock.advance(std::chrono::milliseconds(ShelfStore::kNoticeDuration) - (clock.elapsed() - shownAt));
        // The store has dropped the notice already, while the capsule stays visible for its way
        // out.
        EXPECT_FALSE(shelf->notice().has_value());
        EXPECT_TRUE(capsule->isVisible());
        // The face keeps the strip free until the capsule is hidden, so its controls do not return
        // underneath it.
        EXPECT_GT(root->noticeBand(), 0);
        clock.advance(1s);
        EXPECT_FALSE(capsule->isVisible());
        EXPECT_EQ(root->noticeBand(), 0);
    }
}

TEST_F(MovingShelfRootViewTest, TheFacesCrossFadeWhileThePanelResizes)
{
    root->toggle(true);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(root->expandedView()->isVisible());
    auto *cover = root->faceCover();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->isVisible());
    // The cover has the size the card had before the switch, and fades over the face that is
    // already current.
    EXPECT_EQ(cover->size(), QSize(200, 232));
    // Ease-in-out over 0.2 s: halfway at half time.
    clock.advance(100ms);
    // Halfway through it is still the same widget, not a new one made for a later frame.
    ASSERT_EQ(root->faceCover(), cover);
    clock.advance(100ms);
    EXPECT_EQ(root->faceCover(), nullptr);
    root->toggle(false);
    // Collapsing makes a cover of its own, since the one from expanding is gone by then.
    EXPECT_NE(root->faceCover(), nullptr);
    clock.advance(200ms);
    EXPECT_EQ(root->faceCover(), nullptr);
}

} // namespace
