/*
 * Checks the compact view of a shelf and the pile of cards in it: labels, clicks, dragging,
 * thumbnails and movement. The tests mostly change the store or the shared view state and then
 * read the view, which has to follow by itself. Movement runs on a manual clock that reaches the
 * view through its services, so a card moves just as far as the test advances the time. An
 * entrance is seen only if the view has a clock and is already shown when the items arrive;
 * otherwise the cards take their places at once.
 */
#include "shelf/views/ShelfCompactView.h"
#include "preview/ThumbnailService.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/FannedStack.h"
#include "shelf/views/MultiFileDragHandle.h"
#include "shelf/views/ShelfStyle.h"
#include "shelf/views/ShelfViewState.h"
#include "shelf/views/StackCard.h"

#include "domain/ShownText.h"
#include "platform/core/Executors.h"

#include "support/ManualClock.h"
#include "views/common/MotionSettings.h"
#include "views/common/Spring.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <latch>

namespace {

class ShelfCompactViewTest : public ::testing::Test
{
protected:
    std::unique_ptr<ShelfStore> makeShelf(ShelfKind kind = ShelfKind::regular(), bool pinned = false)
    {
        return std::make_unique<ShelfStore>(clock, QUuid::createUuid(), QStringLiteral("Desk"), ShelfColor::graphite,
                                            kind, pinned, std::nullopt);
    }

    // Services left at their default carry no clock, so a view made that way shows its cards at
    // rest. The view is given the shelf by reference, so the shelf must be declared before it in a
    // test.
    std::unique_ptr<ShelfCompactView> makeView(ShelfStore &shelf, ShelfViewServices services = {})
    {
        auto view = std::make_unique<ShelfCompactView>(
            shelf, state, services, [this] { ++closes; }, [this] { ++expands; });
        view->resize(200, 232);
        // isVisible() is false for children of a window that is not shown, so the visibility
        // checks depend on this.
        view->show();
        return view;
    }

    // The content is the single letter x whatever the name says, so a file made here can count as
    // an image by its suffix alone.
    ShelfItem file(const QString &name)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("x");
        return ShelfItem::file(path);
    }

    static ShelfItem link(const QString &url) { return ShelfItem::link(QUrl(url)); }
    static ShelfItem note(const QString &text) { return ShelfItem::text(text); }

    QTemporaryDir folder;
    ManualClock clock;
    ShelfViewState state;
    int closes = 0;
    int expands = 0;
};

TEST_F(ShelfCompactViewTest, TheCountNamesWhatTheItemsAre)
{
    struct Case
    {
        QList<ShelfItem> items;
        QString label;
    };
    // A shelf of one kind is named by that kind, and a mixture of kinds becomes "Items". Among
    // files, "Images" needs all of them to be images: a.png with b.PNG gives "2 Images", so case
    // does not matter, while c.png with d.pdf gives "2 Files". A name without a suffix is a plain
    // file, and a count of one takes the singular.
    const QList<Case> cases{
        {{file(QStringLiteral("a.png")), file(QStringLiteral("b.PNG"))}, QStringLiteral("2 Images")},
        {{file(QStringLiteral("c.png")), file(QStringLiteral("d.pdf"))}, QStringLiteral("2 Files")},
        {{file(QStringLiteral("e.jpg"))}, QStringLiteral("1 Image")},
        {{file(QStringLiteral("README"))}, QStringLiteral("1 File")},
        {{link(QStringLiteral("https://example.com"))}, QStringLiteral("1 Link")},
        {{note(QStringLiteral("a")), note(QStringLiteral("b")), note(QStringLiteral("c"))}, QStringLiteral("3 Notes")},
        {{file(QStringLiteral("f.txt")), link(QStringLiteral("https://example.com"))}, QStringLiteral("2 Items")},
        {{file(QStringLiteral("g.pdf")), file(QStringLiteral("h.pdf")), file(QStringLiteral("i.pdf")),
          file(QStringLiteral("j.pdf"))},
         QStringLiteral("4 Files")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const auto shelf = makeShelf();
        const auto view = makeView(*shelf);
        // Added after the view was built, so the label has to follow the store's change.
        shelf->add(c.items);
        EXPECT_TRUE(view->countButton()->isVisible());
        EXPECT_EQ(view->countButton()->text(), c.label);
        // The pile shows the last three at most.
        EXPECT_EQ(view->stack()->items(), c.items.mid(std::max<qsizetype>(0, c.items.size() - 3)));
    }
}

TEST_F(ShelfCompactViewTest, AnEmptyShelfShowsTheHintAndNoCount)
{
    const auto shelf = makeShelf();
    const auto view = makeView(*shelf);
    EXPECT_TRUE(view->dropHint()->isVisible());
    EXPECT_FALSE(view->pile()->isVisible());
    EXPECT_FALSE(view->countButton()->isVisible());
    // Hint and pile have the same size, so one can replace the other in the same space.
    EXPECT_EQ(view->dropHint()->size(), ShelfStyle::stackSize);
    shelf->add({note(QStringLiteral("x"))});
    EXPECT_TRUE(view->pile()->isVisible());
    EXPECT_EQ(view->pile()->size(), ShelfStyle::stackSize);
    // Emptying the shelf must bring the hint back, so the switch is tested in both directions.
    shelf->clear();
    EXPECT_TRUE(view->dropHint()->isVisible());
    EXPECT_FALSE(view->countButton()->isVisible());
}

TEST_F(ShelfCompactViewTest, LabelsAndTheClickFollowTheKindOfShelf)
{
    // copies tells what a click on the pile does: true puts the newest item on the clipboard,
    // false expands the shelf.
    struct Case
    {
        ShelfKind kind;
        bool pinned;
        QString close;
        QString help;
        bool copies;
    };
    const QString seeAll = QStringLiteral("Click to see everything · drag to take it all");
    for (const Case &c : {Case{ShelfKind::regular(), false, QStringLiteral("Close Shelf"), seeAll, false},
                          Case{ShelfKind::regular(), true, QStringLiteral("Hide Shelf"), seeAll, false},
                          Case{ShelfKind::clipboard(), false, QStringLiteral("Hide Shelf"),
                               QStringLiteral("Click to copy the newest · drag to take everything"), true}}) {
        SCOPED_TRACE(c.close.toStdString() + (c.pinned ? " pinned" : ""));
        // Reset for each kind of shelf, unlike closes, which adds up over the three rounds and is
        // checked after the loop.
        expands = 0;
        const auto shelf = makeShelf(c.kind, c.pinned);
        const auto view = makeView(*shelf);
        const ShelfItem older = note(QStringLiteral("older"));
        const ShelfItem newest = note(QStringLiteral("newest"));
        shelf->add({older, newest});
        // A selection in the expanded view plays no part.
        shelf->setSelection({older.id});
        auto *close = view->findChild<QAbstractButton *>(QStringLiteral("closeButton"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->toolTip(), c.close);
        EXPECT_EQ(close->accessibleName(), c.close);
        EXPECT_EQ(view->pile()->toolTip(), c.help);
        // Emptied so that "newest" below can have come only from this click.
        QApplication::clipboard()->clear();
        QTest::mouseClick(view->pile(), Qt::LeftButton);
        if (c.copies) {
            EXPECT_EQ(expands, 0);
            EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("newest"));
            EXPECT_EQ(shelf->notice(), QStringLiteral("Copied"));
        } else {
            EXPECT_EQ(expands, 1);
        }
        QTest::mouseClick(close, Qt::LeftButton);
        QTest::mouseClick(view->countButton(), Qt::LeftButton);
        // The count button expands every kind of shelf. A regular one has then expanded twice,
        // once from the pile and once from the count; the clipboard shelf once, as its pile copied
        // instead.
        EXPECT_EQ(expands, c.copies ? 1 : 2);
    }
    EXPECT_EQ(closes, 3);
}

TEST_F(ShelfCompactViewTest, ThePileHandsOutTheFiles)
{
    const auto shelf = makeShelf();
    const auto view = makeView(*shelf);
    const ShelfItem a = file(QStringLiteral("a.pdf"));
    shelf->add({a, link(QStringLiteral("https://example.com")), file(QStringLiteral("b.png"))});
    EXPECT_EQ(view->pile()->urls(), shelf->dragURLs());
    // Three items were added, but the web link is not a file and is left out of the drag.
    EXPECT_EQ(view->pile()->urls().size(), 2);
    int drags = 0;
    // Takes the place of the real drag, which would run its own event loop until a drop. The
    // starter owns the data it is handed, so it has to delete it.
    view->pile()->setDragStarter([&drags](QMimeData *data, const QPixmap &, const QPoint &) {
        ++drags;
        delete data;
    });
    QTest::mousePress(view->pile(), Qt::LeftButton, {}, QPoint(10, 10));
    // From (10, 10) to (60, 60) is 100 pixels in Manhattan length, enough to turn the press into a
    // drag. The release after it must not count as a click, so expands stays 0.
    QTest::mouseMove(view->pile(), QPoint(60, 60));
    QTest::mouseRelease(view->pile(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(expands, 0);
}

TEST(FannedStack, CardsFanOutFromTheOldestInFront)
{
    using P = FannedStack::Placement;
    struct Case
    {
        int index;
        int count;
        P placement;
    };
    // Each step back in the pile moves a card 7 to the right and 3 up, and the row is centred: x
    // is (index - (count - 1) / 2) * 7 and y is -3 * index. Card 0 of 2 lies at -3.5, card 2 of 3
    // at (7, -6). The angles by index are 0, 7 and -7. All these values are exact in floating
    // point, so plain equality works.
    for (const Case &c : {Case{0, 1, P{0, {0, 0}}}, Case{0, 2, P{0, {-3.5, 0}}}, Case{1, 2, P{7, {3.5, -3}}},
                          Case{0, 3, P{0, {-7, 0}}}, Case{1, 3, P{7, {0, -3}}}, Case{2, 3, P{-7, {7, -6}}}}) {
        SCOPED_TRACE(testing::Message() << c.index << " of " << c.count);
        EXPECT_EQ(FannedStack::placement(c.index, c.count), c.placement);
    }
}

TEST(StackCard, NotesShowTheHostOrTheTrimmedText)
{
    struct Case
    {
        ShelfItem item;
        QString text;
        QString symbol;
    };
    for (const Case &c : {Case{ShelfItem::link(QUrl(QStringLiteral("https://www.example.com/a"))),
                               QStringLiteral("example.com"), QStringLiteral("link")},
                          Case{ShelfItem::link(QUrl(QStringLiteral("mailto:ada@example.com"))),
                               QStringLiteral("mailto:ada@example.com"), QStringLiteral("link")},
                          Case{ShelfItem::text(QStringLiteral("  two words\n")), QStringLiteral("two words"),
                               QStringLiteral("text.alignleft")}}) {
        EXPECT_EQ(StackCard::noteText(c.item), c.text);
        EXPECT_EQ(StackCard::noteSymbol(c.item), c.symbol);
    }
}

// A note of megabytes is laid out from no more than a card can show, and looks as its
// beginning does.
TEST(StackCard, AHugeNoteIsClippedBeforeItIsLaidOut)
{
    // Twelve characters repeated 500,000 times make six million.
    const QString words = QStringLiteral("lorem ipsum ").repeated(500'000);
    const ShelfItem huge = ShelfItem::text(QStringLiteral("  ") + words);
    const QString shown = StackCard::noteText(huge);
    // The two leading spaces are trimmed before the text is cut, so the result is a full
    // ShownText::lineLength of words and not two characters short.
    EXPECT_EQ(shown, words.left(ShownText::lineLength));
    StackCard card(huge);
    StackCard beginning(ShelfItem::text(shown));
    // Card and beginning are built from texts of very different length, and their pictures must
    // still be equal.
    EXPECT_TRUE(card.picture(2) == beginning.picture(2));
}

TEST_F(ShelfCompactViewTest, ALateThumbnailForAnItemNoLongerShownIsDropped)
{
    // Atomic because the generator below counts on a worker thread while the test reads it.
    std::atomic_int made = 0;
    // The picture of the first item is held back until three newer items have pushed it out.
    std::latch goneMayFinish(1);
    Executors executors;
    ThumbnailService thumbnails(executors.io(), [&](const QString &path, const QSize &box) {
        // Counted before the wait, so the test can see that work on gone.png has begun while its
        // picture is still held back.
        ++made;
        if (path.endsWith(QStringLiteral("gone.png")))
            goneMayFinish.wait();
        QImage image(box, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return ThumbnailGenerator::Result{image, {}};
    });
    // If an assertion ends the test early, the worker would wait on the latch for good. The guard
    // is declared after the executors, so it runs before they are destroyed. It looks first
    // because counting a latch below zero is undefined.
    const auto release = qScopeGuard([&] {
        if (!goneMayFinish.try_wait())
            goneMayFinish.count_down();
    });
    FannedStack stack(&thumbnails);
    const ShelfItem gone = file(QStringLiteral("gone.png"));
    const ShelfItem kept = file(QStringLiteral("kept.png"));
    const ShelfItem words = note(QStringLiteral("words"));
    stack.setItems({gone});
    // Waits until the generator is inside the first request; otherwise the item could leave the
    // pile before its picture was begun, and no late result would arise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.load() == 1; }));
    // The pile keeps the last three of these four, so gone loses its card while its picture is
    // still being made.
    stack.setItems({gone, kept, words, note(QStringLiteral("more"))});
    EXPECT_EQ(stack.card(gone.id), nullptr);
    goneMayFinish.count_down();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack.card(kept.id)->thumbnail().has_value(); }));
    // One picture for gone and one for kept; the notes ask for none.
    EXPECT_EQ(made.load(), 2);
    // Gives a late result still in the queue its chance to arrive before the checks that it was
    // dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(stack.card(gone.id), nullptr);
    EXPECT_FALSE(stack.card(words.id)->thumbnail().has_value());
    // A card that stays keeps its picture without asking again.
    stack.setItems({kept, words, note(QStringLiteral("more")), note(QStringLiteral("last"))});
    stack.setItems({words, note(QStringLiteral("more")), note(QStringLiteral("last"))});
    EXPECT_EQ(made.load(), 2);
}

} // namespace

namespace {

using namespace std::chrono_literals;

// Sets reduced motion for one test and sets it back, whatever happens in between.
class ReducedMotion
{
public:
    explicit ReducedMotion(bool reduced) { MotionSettings::setReduced(reduced); }
    // Goes back to false and not to a former value, so these objects must not be nested.
    ~ReducedMotion() { MotionSettings::setReduced(false); }
};

// A card as it lies at rest in the pile.
FannedStack::Look rest(int index, int count)
{
    // The two ones are scale and opacity: a card at rest has its full size and is opaque.
    const FannedStack::Placement place = FannedStack::placement(index, count);
    return {place.degrees, place.offset, 1, 1};
}

// Gives each test a shown view on the manual clock. The shelf is declared before the view, so the
// view is destroyed first.
class MovingPileTest : public ShelfCompactViewTest
{
protected:
    void SetUp() override
    {
        shelf = makeShelf();
        ShelfViewServices services;
        services.clock = &clock;
        view = makeView(*shelf, services);
    }

    FannedStack &stack() const { return *view->stack(); }
    FannedStack::Look look(const ShelfItem &item) const
    {
        const std::optional<FannedStack::Look> found = stack().look(item.id);
        // A card that is not on the pile is reported by its title, and a default look is returned
        // so that the test can go on without reading an empty optional.
        EXPECT_TRUE(found.has_value()) << item.title().toStdString();
        return found.value_or(FannedStack::Look{});
    }

    std::unique_ptr<ShelfStore> shelf;
    std::unique_ptr<ShelfCompactView> view;
};

TEST_F(MovingPileTest, ACardEntersFromOnePointFourTimesAndTheOldestFadesOut)
{
    const QList<ShelfItem> first{note(QStringLiteral("a")), note(QStringLiteral("b")), note(QStringLiteral("c"))};
    shelf->add(first);
    // Lets the entrance of the first three cards finish, so the next add starts from a pile at
    // rest.
    clock.advance(1s);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(look(first[i]), rest(i, 3));

    const ShelfItem newest = note(QStringLiteral("d"));
    shelf->add({newest});
    const auto ids = [](const QList<ShelfItem> &items) {
        QList<QUuid> list;
        for (const ShelfItem &item : items)
            list.append(item.id);
        return list;
    };
    EXPECT_EQ(ids(stack().items()), (QList<QUuid>{first[1].id, first[2].id, newest.id}));
    // The card pushed out is no longer among the items, but it is kept apart while it fades.
    EXPECT_EQ(ids(stack().leaving()), QList<QUuid>{first[0].id});
    // The new card starts transparent at 1.4 times its size, in its place at the back.
    FannedStack::Look entering = rest(2, 3);
    entering.scale = 1.4;
    entering.opacity = 0;
    EXPECT_EQ(look(newest), entering);
    // No time has passed since the add, so the oldest card is still opaque in its old place.
    EXPECT_EQ(look(first[0]), rest(0, 3));

    // One spring (0.35 s, 0.7) carries every card.
    const Spring spring(0.35, 0.7);
    clock.advance(48ms);
    // The spring counts in seconds, so 48 ms is 0.048. The expected looks are mixed from start and
    // end by this one value: at a progress of 0.5 the new card would have scale 1.2 and opacity
    // 0.5.
    const double progress = spring.value(0.048);
    EXPECT_NEAR(look(newest).scale, 1.4 - 0.4 * progress, 1e-9);
    EXPECT_NEAR(look(newest).opacity, progress, 1e-9);
    EXPECT_NEAR(look(first[0]).opacity, 1 - progress, 1e-9);
    // The cards that stay slide forward: b from the middle to the front.
    EXPECT_NEAR(look(first[1]).offset.x(), 0 + (-7 - 0) * progress, 1e-9);
    // Card b goes from index 1 of three, at 7 degrees and x 0, to index 0, at 0 degrees and x -7.
    // Halfway it would be at 3.5 degrees and x -3.5.
    EXPECT_NEAR(look(first[1]).degrees, 7 + (0 - 7) * progress, 1e-9);
    EXPECT_TRUE(stack().isMoving());

    // 48 ms have passed already, so another full settle time goes beyond the end of the movement.
    clock.advance(spring.settleTime());
    EXPECT_FALSE(stack().isMoving());
    EXPECT_TRUE(stack().leaving().isEmpty());
    // Asks the stack directly, because the look() helper would report the missing card as a
    // failure.
    EXPECT_FALSE(stack().look(first[0].id).has_value());
    EXPECT_EQ(look(first[1]), rest(0, 3));
    EXPECT_EQ(look(first[2]), rest(1, 3));
    EXPECT_EQ(look(newest), rest(2, 3));
}

TEST_F(MovingPileTest, WithReducedMotionCardsOnlyFadeAndTheOthersTakeTheirPlacesAtOnce)
{
    // Set before the cards are added, and kept until the end of the test by its scope.
    const ReducedMotion reduced(true);
    const ShelfItem a = note(QStringLiteral("a"));
    const ShelfItem b = note(QStringLiteral("b"));
    shelf->add({a});
    clock.advance(1s);
    shelf->add({b});
    // A second card shifts the first from x 0 to -3.5, and with reduced motion that happens
    // without any time passing.
    EXPECT_EQ(look(a), rest(0, 2));
    // Unlike the normal entrance, the scale starts at 1; opacity alone begins at 0.
    FannedStack::Look entering = rest(1, 2);
    entering.opacity = 0;
    EXPECT_EQ(look(b), entering);
    // Eight frames of 16 ms look at the fade while it runs, to show that neither size nor place
    // changes on the way.
    for (int frame = 0; frame < 8; ++frame) {
        clock.advance(16ms);
        EXPECT_EQ(look(b).scale, 1);
        EXPECT_EQ(look(b).offset, rest(1, 2).offset);
        EXPECT_EQ(look(a), rest(0, 2));
    }
    EXPECT_GT(look(b).opacity, 0);
    clock.advance(1s);
    EXPECT_EQ(look(b), rest(1, 2));
}

TEST_F(MovingPileTest, APileBuiltOffScreenOrWithoutAClockTakesItsPlacesAtOnce)
{
    // Built before it shows: no entrance.
    shelf->add({note(QStringLiteral("a")), note(QStringLiteral("b"))});
    ShelfViewServices services;
    services.clock = &clock;
    const auto hidden = std::make_unique<ShelfCompactView>(*shelf, state, services, [] {}, [] {});
    // This view has a clock but was never shown. The look() helper reads the fixture's own view,
    // so the other stack is asked directly.
    EXPECT_EQ(hidden->stack()->look(shelf->items().at(1).id), rest(1, 2));
    EXPECT_FALSE(hidden->stack()->isMoving());
    // Shown, but with no clock.
    const auto still = makeView(*shelf);
    // The view made just above got default services, so it has no clock, and the new card must lie
    // at rest straight after the add.
    shelf->add({note(QStringLiteral("c"))});
    EXPECT_EQ(still->stack()->look(shelf->items().at(2).id), rest(2, 3));
    EXPECT_TRUE(still->stack()->leaving().isEmpty());
}

TEST_F(MovingPileTest, TheHintsSymbolBouncesAsADragComesAndGoes)
{
    for (const bool reducedMotion : {false, true}) {
        SCOPED_TRACE(reducedMotion);
        const ReducedMotion reduced(reducedMotion);
        // Each call changes the state, so the symbol bounces once as the drag comes and once as it
        // goes. Ending on false leaves the view ready for the round with reduced motion.
        for (const bool targeted : {true, false}) {
            state.setTargeted(targeted);
            // The bounce has begun, but no time has passed yet, so the scale is still 1.
            EXPECT_EQ(view->hintSymbolScale(), 1);
            // Ease-in-out over 0.3 s: near the top of the bounce at half time (ten frames in).
            clock.advance(160ms);
            // 160 ms is just past the half of 150 ms, hence a tolerance and not an exact peak.
            // With reduced motion the scale must not change at all.
            if (reducedMotion)
                EXPECT_EQ(view->hintSymbolScale(), 1);
            else
                EXPECT_NEAR(view->hintSymbolScale(), ShelfCompactView::kBouncePeak, 0.01);
            // Together with the 160 ms this makes 300 ms, the whole bounce, so the symbol is back
            // at exactly its own size.
            clock.advance(140ms);
            EXPECT_EQ(view->hintSymbolScale(), 1);
        }
    }
}

} // namespace
