/*
 * Drives the clipboard history view through a fixture and checks what a user would see: the listed
 * clips, selection, focus, notice, banner, filter chip and menus. A test usually fills the
 * history, shows the view and calls session.begin(), which stands for a new showing and resets
 * search, filter and selection, so state under test is set after it. Time in the animations and
 * notices comes from the fixture's clock and is moved by hand, while painting, focus and worker
 * results need real turns of the event loop. A second fixture fills the history past the size at
 * which word searches move to a worker, and checks that late matches do not replace newer ones.
 */
#include "ClipboardViewFixture.h"

#include "clipboard/views/ClipListModel.h"
#include "clipboard/views/ClipListView.h"
#include "clipboard/views/ClipNoticePill.h"
#include "clipboard/views/ClipRow.h"
#include "clipboard/views/HistoryOffBanner.h"
#include "support/Artifacts.h"
#include "support/EventLoopTurns.h"
#include "support/QtPrinters.h"
#include "views/common/MotionSettings.h"
#include "views/design/Surface.h"
#include "views/design/TextStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;
using Kind = ClipboardKey::Kind;

namespace {

// Adds readable lookups to the shared fixture. Clips are known to the view by QUuid, so the
// helpers turn ids back into clip texts, and failures then print "beta" and not an id.
class ClipboardHistoryViewTest : public ClipboardViewFixture
{
public:
    // Walks the history and keeps the texts whose id is in the set. QSet has no stable order,
    // hence the sort: expected lists must be written alphabetically, not in list order. An id
    // whose clip was deleted adds nothing, and a clip asked for must have a text, since it is
    // dereferenced.
    QStringList textsOf(const QSet<QUuid> &ids)
    {
        QStringList texts;
        for (const Clip &clip : history.clips()) {
            if (ids.contains(clip.id))
                texts.append(*clip.text);
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Tells two empty-looking states apart: "none" means the view holds no id, "gone" means it
    // still holds the id of a clip that has left the history. Test clips should not use these two
    // words as their text.
    QString textOf(const std::optional<QUuid> &id)
    {
        if (!id)
            return "none";
        for (const Clip &clip : history.clips()) {
            if (clip.id == *id)
                return *clip.text;
        }
        return "gone";
    }

    // Searches all descendants of the view by object name and type, and gives null when there is
    // none, so renaming a widget in the view breaks these lookups at run time and not at compile
    // time.
    template<typename T> T *find(const char *name) { return view().findChild<T *>(name); }
    // Uses isVisibleTo and not isVisible, so the answer is about the widget within the view and
    // holds even when the view itself is not on screen. A missing widget counts as not shown.
    bool shown(const char *name) { return find<QWidget>(name) && find<QWidget>(name)->isVisibleTo(&view()); }
};

} // namespace

TEST_F(ClipboardHistoryViewTest, EveryShowingStartsAfresh)
{
    // The clip recorded last is the newest and is listed first, so the list reads gamma, beta,
    // alpha. All three contain the "a" searched for below.
    record({"alpha", "beta", "gamma"});
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    view().setSearch("a");
    view().setFilter(ClipFilter::pinned());
    history.setPinned({clipOf("beta").id}, true);
    // By now search, filter, pin and focus all differ from a fresh showing, so each expectation
    // after begin() has something to undo.
    view().move(1);

    session.begin();
    EXPECT_EQ(view().search(), "");
    EXPECT_EQ(view().filter(), ClipFilter::all());
    EXPECT_EQ(listed(), (QStringList{"gamma", "beta", "alpha"}));
    EXPECT_EQ(textsOf(view().selection()), QStringList{"gamma"});
    EXPECT_EQ(textOf(view().focusedID()), "gamma");
    EXPECT_EQ(textOf(view().anchorID()), "gamma");
    // The search field takes the focus once the event loop turns.
    auto *field = find<QLineEdit>("searchField");
    field->clearFocus();
    session.begin();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
}

TEST_F(ClipboardHistoryViewTest, TheOrderFrozenAtShowingKeepsCopiedClipsInPlaceAndNewOnesOnTop)
{
    record({"one", "two", "three"});
    session.begin();
    ASSERT_EQ(listed(), (QStringList{"three", "two", "one"}));

    // A plain click copies the clip, and copying moves it to the front of the history. The view
    // keeps the order it took at begin(), so the row under the pointer does not jump away.
    view().click(clipOf("one"), Qt::NoModifier);
    EXPECT_EQ(copied(), "one");
    EXPECT_EQ(history.clips().first().text, "one"); // the history moved it to the front...
    EXPECT_EQ(listed(), (QStringList{"three", "two", "one"})); // ...the list did not

    // Clips that were not there at the showing go above the frozen rows, newest first. Deleted
    // ones drop out without disturbing the others.
    record({"four", "five"});
    EXPECT_EQ(listed(), (QStringList{"five", "four", "three", "two", "one"}));
    history.deleteClips({clipOf("two").id});
    EXPECT_EQ(listed(), (QStringList{"five", "four", "three", "one"}));

    // The next showing freezes the history's own order.
    session.begin();
    // The history's own order at this point: five and four came last, "one" was moved to the front
    // by the copy before them, and "two" is deleted.
    EXPECT_EQ(listed(), (QStringList{"five", "four", "one", "three"}));
}

TEST_F(ClipboardHistoryViewTest, AHistoryEmptyAtShowingFollowsTheStoresOrder)
{
    // Called for the view to exist before the showing begins, so that it meets begin() with an
    // empty history.
    view();
    session.begin();
    record({"x", "y"});
    ASSERT_EQ(listed(), (QStringList{"y", "x"}));
    // With nothing listed at begin() there is no order to freeze, so here the copy of x does move
    // its row to the top, unlike in the test above.
    view().click(clipOf("x"), Qt::NoModifier);
    EXPECT_EQ(listed(), (QStringList{"x", "y"}));
}

TEST_F(ClipboardHistoryViewTest, SelectionAndKeys)
{
    // Listed top to bottom: e d c b a; each case starts from a fresh showing (e selected,
    // focused and the anchor).
    const auto key = [](Kind kind) { return ClipboardKey::of(kind); };
    // One row of the table: an action on a fresh showing and the whole state expected after it.
    // All fields are checked for each case, so an action that should leave something alone, such
    // as the clipboard, is tested for that too.
    struct Case
    {
        const char *what;
        std::function<bool(ClipboardHistoryViewTest &t)> run; // gives whether the last key was taken
        // In alphabetical order, because textsOf sorts; the listed order runs the other way.
        QStringList selection;
        QString focus;
        // The fixed end of a shift-click range. It may differ from the focus, and reads "gone"
        // when its clip was deleted.
        QString anchor;
        bool handled;
        QString copied;
        int closes;
        QString notice;
    };
    const Case cases[] = {
        {"plain click selects, copies and flashes",
         [](auto &t) { t.view().click(t.clipOf("c"), Qt::NoModifier); return true; }, {"c"}, "c", "c", true, "c", 0,
         "Copied"},
        {"ctrl-click adds to the selection without copying",
         [](auto &t) { t.view().click(t.clipOf("c"), Qt::ControlModifier); return true; }, {"c", "e"}, "c", "c", true,
         "", 0, ""},
        {"ctrl-click on the only selected clip keeps the focus; Return copies it",
         [&](auto &t) {
             // Takes e out of the selection, leaving it empty while the focus stays on e. Return
             // then still copies e, which shows that it acts on the focused clip and not on the
             // selection.
             t.view().click(t.clipOf("e"), Qt::ControlModifier);
             return t.view().handleKey(key(Kind::copyAndClose));
         },
         {}, "e", "e", true, "e", 1, ""},
        {"shift-click takes the range down from the anchor",
         [](auto &t) {
             t.view().click(t.clipOf("d"), Qt::NoModifier);
             // The range runs from the anchor d to b, so d, c and b are selected and the focus
             // moves to b while the anchor stays. The clipboard still holds d from the plain
             // click: a shift-click does not copy.
             t.view().click(t.clipOf("b"), Qt::ShiftModifier);
             return true;
         },
         {"b", "c", "d"}, "b", "d", true, "d", 0, "Copied"},
        {"shift-click takes the range up from the anchor",
         [&](auto &t) {
             // Three steps down take the selection, focus and anchor from e through d and c to b.
             // The shift-click on e then spans b to e upwards. Neither the keys nor the
             // shift-click copies anything.
             t.view().handleKey(key(Kind::down));
             t.view().handleKey(key(Kind::down));
             t.view().handleKey(key(Kind::down));
             t.view().click(t.clipOf("e"), Qt::ShiftModifier);
             return true;
         },
         {"b", "c", "d", "e"}, "e", "b", true, "", 0, ""},
        {"shift-click after the anchor was deleted is a plain click",
         [&](auto &t) {
             t.view().click(t.clipOf("c"), Qt::ControlModifier);
             t.view().click(t.clipOf("e"), Qt::ControlModifier); // selection {c}, anchor e
             // The anchor's id now names no listed clip, so there is no range to build. The
             // shift-click on a falls back to a plain click, which replaces the selection {c} and
             // copies.
             t.history.deleteClips({t.clipOf("e").id});
             t.view().click(t.clipOf("a"), Qt::ShiftModifier);
             return true;
         },
         {"a"}, "a", "a", true, "a", 0, "Copied"},
        {"down moves selection, focus and anchor", [&](auto &t) { return t.view().handleKey(key(Kind::down)); },
         {"d"}, "d", "d", true, "", 0, ""},
        {"up on the first row stays", [&](auto &t) { return t.view().handleKey(key(Kind::up)); }, {"e"}, "e", "e",
         true, "", 0, ""},
        {"down on the last row stays",
         [&](auto &t) {
             // Four steps lead from e to a, the last of the five rows. The fifth has nowhere to
             // go, yet is still reported as taken.
             for (int i = 0; i < 4; ++i)
                 t.view().handleKey(key(Kind::down));
             return t.view().handleKey(key(Kind::down));
         },
         {"a"}, "a", "a", true, "", 0, ""},
        {"ctrl+3 copies the third row and closes, selection unchanged",
         [](auto &t) { return t.view().handleKey(ClipboardKey::quickCopy(3)); }, {"e"}, "e", "e", true, "c", 1, ""},
        {"ctrl+6 past the last row is not taken",
         [](auto &t) { return t.view().handleKey(ClipboardKey::quickCopy(6)); }, {"e"}, "e", "e", false, "", 0, ""},
        {"Return copies the focused clip and closes",
         [&](auto &t) {
             t.view().handleKey(key(Kind::down));
             return t.view().handleKey(key(Kind::copyAndClose));
         },
         {"d"}, "d", "d", true, "d", 1, ""},
        {"ctrl+P over a mix pins them all",
         [&](auto &t) {
             // Only d is pinned and e is not. A mixed selection is pinned as a whole, and it takes
             // a selection in which all are pinned, as in the next case, to unpin.
             t.history.setPinned({t.clipOf("d").id}, true);
             t.view().click(t.clipOf("d"), Qt::ControlModifier);
             const bool handled = t.view().handleKey(key(Kind::togglePin));
             EXPECT_TRUE(t.clipOf("e").isPinned && t.clipOf("d").isPinned);
             return handled;
         },
         {"d", "e"}, "d", "d", true, "", 0, "Pinned"},
        {"ctrl+P over pinned clips unpins them",
         [&](auto &t) {
             t.history.setPinned({t.clipOf("e").id}, true);
             const bool handled = t.view().handleKey(key(Kind::togglePin));
             EXPECT_FALSE(t.clipOf("e").isPinned);
             return handled;
         },
         {"e"}, "e", "e", true, "", 0, "Unpinned"},
        {"ctrl+P and ctrl+Backspace with nothing selected are not taken",
         [&](auto &t) {
             t.view().click(t.clipOf("e"), Qt::ControlModifier);
             // The remove key is tried only after the pin key was refused, and the result is false
             // only if both were refused.
             return t.view().handleKey(key(Kind::togglePin)) || t.view().handleKey(key(Kind::remove));
         },
         {}, "e", "e", false, "", 0, ""},
        {"deleting a middle row focuses the next unselected one",
         [&](auto &t) {
             t.view().click(t.clipOf("d"), Qt::ControlModifier);
             t.view().click(t.clipOf("c"), Qt::ControlModifier); // {e, d, c}, focus c
             // Removes the three selected rows e, d and c. The focus goes on from c to b, the next
             // row that stays, and b becomes the selection. The anchor is not moved along, so it
             // still holds the deleted c.
             return t.view().handleKey(key(Kind::remove));
         },
         {"b"}, "b", "gone", true, "", 0, ""},
        {"deleting the last row leaves nothing selected",
         [&](auto &t) {
             for (int i = 0; i < 4; ++i)
                 t.view().handleKey(key(Kind::down));
             // Row a has nothing below it. The focus does not fall back to the row above:
             // selection and focus both end up empty, and only the anchor keeps the deleted id.
             return t.view().handleKey(key(Kind::remove));
         },
         {}, "none", "gone", true, "", 0, ""},
        {"deleting with the focused clip gone never jumps to the first row",
         [&](auto &t) {
             t.view().click(t.clipOf("c"), Qt::ControlModifier);
             t.view().click(t.clipOf("e"), Qt::ControlModifier); // {c}, focus e
             t.history.deleteClips({t.clipOf("e").id});          // d c b a, focus gone
             // The focused e is already gone, so its row cannot tell where to continue. The place
             // is taken from the deleted selection instead: after c comes b, and not d, which is
             // now the first row.
             return t.view().handleKey(key(Kind::remove));
         },
         {"b"}, "b", "gone", true, "", 0, ""},
    };
    // The panel shows, so that the list follows the clips deleted while it does.
    view().show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one view, history and clipboard. Clips, clipboard and the count of
        // closes are reset here, before new clips are recorded, so that a case expecting no copy
        // does not find the one of the case before.
        history.setClips({});
        board.setMimeData(nullptr);
        closes = 0;
        record({"a", "b", "c", "d", "e"});
        session.begin();
        const bool handled = c.run(*this);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(textsOf(view().selection()), c.selection);
        EXPECT_EQ(textOf(view().focusedID()), c.focus);
        EXPECT_EQ(textOf(view().anchorID()), c.anchor);
        EXPECT_EQ(copied(), c.copied);
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(view().notice().value_or(""), c.notice);
        // Longer than the 1400 ms a notice stays, so that a "Copied" or "Pinned" from this case
        // cannot be read by the next one, which may expect no notice.
        clock.advance(2s);
    }
}

// The result of handleKey says whether the view took the key. The arrows are taken even with no
// row to move to, while Return and Ctrl+1 need a clip to copy and are refused without one, leaving
// the panel open.
TEST_F(ClipboardHistoryViewTest, AnEmptyListStillTakesTheArrowsButNotReturn)
{
    session.begin();
    EXPECT_TRUE(view().handleKey(ClipboardKey::of(Kind::up)));
    EXPECT_TRUE(view().handleKey(ClipboardKey::of(Kind::down)));
    EXPECT_FALSE(view().handleKey(ClipboardKey::of(Kind::copyAndClose)));
    EXPECT_FALSE(view().handleKey(ClipboardKey::quickCopy(1)));
    EXPECT_TRUE(view().selection().isEmpty());
    EXPECT_FALSE(view().focusedID());
    EXPECT_EQ(closes, 0);
}

TEST_F(ClipboardHistoryViewTest, ThePointerClicksCopiesAndSelectsThroughTheList)
{
    record({"a", "b", "c"});
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    session.begin();
    auto *list = find<QListView>("clipList");
    // visualRect is in the viewport's coordinates, so the mouse events must go to the viewport and
    // not to the list widget.
    const auto centre = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };

    // Rows are c, b, a from the top. This copy moves b to the front of the history, but the frozen
    // order keeps the rows in place, so the later clicks on rows 2 and 0 still meet a and c.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(1));
    EXPECT_EQ(copied(), "b");
    EXPECT_EQ(textsOf(view().selection()), QStringList{"b"});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2));
    EXPECT_EQ(textsOf(view().selection()), (QStringList{"a", "b"}));
    EXPECT_EQ(closes, 0);

    // A double click copies like a click and also closes the panel. The count was 0 just before,
    // so it has to close exactly once.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(0));
    EXPECT_EQ(copied(), "c");
    EXPECT_EQ(closes, 1);
}

TEST_F(ClipboardHistoryViewTest, TheNoticeClearsOneAndAHalfSecondsAfterTheLastFlash)
{
    EXPECT_EQ(ClipboardHistoryView::noticeDuration, 1400ms);
    view().show();
    auto *pill = find<ClipNoticePill>("noticePill");
    view().flash("Pinned");
    EXPECT_EQ(view().notice(), "Pinned");
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->text(), "Pinned");
    // The second flash comes at 1000 ms and starts the time anew. The first alone would have ended
    // at 1400 ms; now the text is still there at 2399 ms and gone at 2400 ms.
    clock.advance(1000ms);
    view().flash("Copied");
    EXPECT_EQ(view().notice(), "Copied"); // at once
    clock.advance(1399ms);
    EXPECT_EQ(view().notice(), "Copied");
    EXPECT_TRUE(pill->isVisible());
    saveArtifact(view(), "clipboard-notice");
    clock.advance(1ms);
    // The text is cleared at once when the time is up, while the pill stays visible until its
    // leaving animation has ended. The two must be checked separately.
    EXPECT_FALSE(view().notice());
    // The pill eases out and is gone once it is below the edge.
    clock.advance(ClipboardHistoryView::noticeLeaveDuration);
    EXPECT_FALSE(pill->isVisible());
}

// The pill rises from below the bottom edge on its spring while it fades in, rests 40 above
// the edge, and eases back down fading out once its time is up; with reduced motion it only
// fades in its place. A flash while it shows keeps it where it is.
TEST_F(ClipboardHistoryViewTest, TheNoticeRisesOnItsSpringAndEasesOut)
{
    view().resize(820, 520);
    view().show();
    auto *pill = find<ClipNoticePill>("noticePill");
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        MotionSettings::setReduced(reduced);
        view().flash("Pinned");
        const int bottom = view().height();
        // The resting place: 40 above the bottom edge, measured from the pill's lower side. Moving
        // in starts with the pill's top at the bottom edge, just out of sight; with reduced motion
        // it starts at rest, transparent.
        const int rest = bottom - 40 - pill->height();
        EXPECT_EQ(pill->y(), reduced ? rest : bottom);
        EXPECT_EQ(pill->opacity(), 0.0);
        clock.advance(48ms);
        // With reduced motion the fade is linear over 150 ms, so 48 ms give an opacity of 0.32.
        // Otherwise the spring gives both place and opacity; as a spring may pass 1, the opacity
        // is capped below while the position is not.
        const double in = reduced ? 48.0 / 150.0 : ClipboardHistoryView::noticeSpring().progress(48ms);
        EXPECT_EQ(pill->y(), rest + (reduced ? 0 : int(std::lround((1 - in) * (bottom - rest)))));
        EXPECT_NEAR(pill->opacity(), std::min(in, 1.0), 1e-9);
        if (!reduced)
            saveArtifact(view(), "clipboard-notice-rising");
        clock.advance(400ms);
        EXPECT_EQ(pill->y(), rest);
        EXPECT_EQ(pill->opacity(), 1.0);

        // The pill has settled by now, so a new text must neither restart the rise nor the fade.
        // It does restart the time, which is why a full noticeDuration is waited after it.
        view().flash("Copied");
        EXPECT_EQ(pill->y(), rest) << "a new text in place";
        EXPECT_EQ(pill->text(), "Copied");

        clock.advance(ClipboardHistoryView::noticeDuration);
        EXPECT_FALSE(view().notice());
        clock.advance(96ms);
        // Leaving eases over 200 ms: at 96 ms the progress is 0.48, and OutQuad gives 1 - 0.52 *
        // 0.52 = 0.7296, so the opacity is about 0.27. With reduced motion it is linear: 96 / 150
        // = 0.64, leaving 0.36.
        const double out = reduced ? 96.0 / 150.0 : QEasingCurve(QEasingCurve::OutQuad).valueForProgress(96.0 / 200.0);
        EXPECT_TRUE(pill->isVisible());
        EXPECT_EQ(pill->y(), rest + (reduced ? 0 : int(std::lround(out * (bottom - rest)))));
        EXPECT_NEAR(pill->opacity(), 1.0 - out, 1e-9);
        clock.advance(200ms);
        EXPECT_FALSE(pill->isVisible());
        // The setting is static and outlives the test, so it is put back for whatever runs next.
        MotionSettings::setReduced(false);
    }
}

// Moving the focus down a long list scrolls its row into view easing out over 0.12 s: the
// least scrolling, reached exactly at the end; with reduced motion at once.
TEST_F(ClipboardHistoryViewTest, TheFocusedRowScrollsIntoViewEasingOut)
{
    for (int i = 0; i < 40; ++i)
        history.record({ClipCandidate::fromText(QStringLiteral("clip %1").arg(i))});
    view().resize(820, 520);
    view().show();
    auto *list = find<ClipListView>("clipList");
    ASSERT_TRUE(list);
    QScrollBar *bar = list->verticalScrollBar();
    // Forty rows have to overflow the 520 high panel. If they all fitted, nothing would scroll and
    // the checks below would say nothing.
    ASSERT_GT(bar->maximum(), 0);
    const int last = list->model()->rowCount() - 1;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        MotionSettings::setReduced(reduced);
        bar->setValue(0);
        const int from = bar->value();
        list->reveal(last);
        if (reduced) {
            EXPECT_FALSE(list->isScrolling());
            EXPECT_EQ(bar->value(), bar->maximum());
        } else {
            EXPECT_EQ(bar->value(), from) << "it starts where it was";
            clock.advance(48ms);
            // At 48 of 120 ms the progress is 0.4, and OutQuad gives 1 - 0.6 * 0.6 = 0.64: the bar
            // has covered 64 percent of its way, rounded to a whole step.
            const double eased = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(48.0 / 120.0);
            EXPECT_EQ(bar->value(), from + int(std::lround((bar->maximum() - from) * eased)));
            // A full duration on top of the 48 ms, so the end is passed and the bar must rest
            // exactly on its target, not beyond it. For the last row the least scrolling is the
            // bar's maximum.
            clock.advance(ClipListView::revealDuration);
            EXPECT_FALSE(list->isScrolling());
            EXPECT_EQ(bar->value(), bar->maximum());
        }
        const QRect row = list->visualRect(list->model()->index(last, 0));
        EXPECT_TRUE(list->viewport()->rect().contains(row));
        // A row already in view does not scroll.
        const int now = bar->value();
        // The row above the last is already whole in view, so revealing it must start no
        // animation, in either motion mode.
        list->reveal(last - 1);
        EXPECT_FALSE(list->isScrolling());
        EXPECT_EQ(bar->value(), now);
        MotionSettings::setReduced(false);
    }
}

TEST_F(ClipboardHistoryViewTest, EmptyStates)
{
    // An empty history and a search without result look different: the first invites to copy
    // something and offers no button, the second offers "Show All". The second case shows that an
    // empty history wins over an active search and filter.
    struct Case
    {
        const char *what;
        QStringList clips;
        QString search;
        ClipFilter filter;
        QString title;
        QString symbol;
        bool showAll;
    };
    const Case cases[] = {
        {"an empty history", {}, "", ClipFilter::all(), "Copy something", "doc.on.clipboard", false},
        {"an empty history whatever the filter", {}, "x", ClipFilter::pinned(), "Copy something", "doc.on.clipboard",
         false},
        {"a search without match", {"apple"}, "zebra", ClipFilter::all(), "No matches", "magnifyingglass", true},
        {"a filter without match", {"apple"}, "", ClipFilter::kind(ClipKind::image), "No matches", "magnifyingglass",
         true},
    };
    view().show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        history.setClips({});
        for (const QString &text : c.clips)
            record({text});
        // A showing clears search and filter, so it has to come before the case sets its own.
        session.begin();
        view().setSearch(c.search);
        view().setFilter(c.filter);
        ASSERT_TRUE(shown("emptyState"));
        EXPECT_FALSE(shown("clipList"));
        EXPECT_EQ(find<QLabel>("emptyTitle")->text(), c.title);
        // The symbol's name is kept as a property on the label, which lets the test check the
        // choice of picture without comparing pixels.
        EXPECT_EQ(find<QLabel>("emptySymbol")->property("symbol").toString(), c.symbol);
        EXPECT_EQ(shown("showAllButton"), c.showAll);
        EXPECT_EQ(find<QLabel>("clipCount")->text(), "0");
    }
    saveArtifact(view(), "clipboard-no-match");

    // "Show All" clears search and filter together.
    find<QPushButton>("showAllButton")->click();
    // The state is still that of the last case, an image filter over a single text clip. Once the
    // filter is cleared, apple is listed and, as the first row, selected again.
    EXPECT_EQ(view().filter(), ClipFilter::all());
    EXPECT_EQ(view().search(), "");
    EXPECT_TRUE(shown("clipList"));
    EXPECT_EQ(textsOf(view().selection()), QStringList{"apple"});
}

TEST_F(ClipboardHistoryViewTest, TheBannerShowsWhileRecordingIsOffAndTurnsItOn)
{
    record({"apple", "pear"});
    settings.setShelfCollectClipboard(false);
    view().show();
    session.begin();
    // Set so that the fresh start after turning recording on can be seen: the search has to be
    // empty again afterwards.
    view().setSearch("pear");
    ASSERT_TRUE(shown("historyOffBanner"));
    saveArtifact(view(), "clipboard-recording-off");

    find<QPushButton>("turnOnButton")->click();
    EXPECT_EQ(turnOns, 1);
    EXPECT_FALSE(shown("historyOffBanner"));
    // Turning on shows the panel anew, which starts afresh.
    EXPECT_EQ(view().search(), "");
    // No new showing is begun here: the banner follows the setting while the panel is open.
    settings.setShelfCollectClipboard(false);
    EXPECT_TRUE(shown("historyOffBanner"));
}

TEST_F(ClipboardHistoryViewTest, TheBannersTextAndButtonShowWholeAtEveryWidthOfThePanel)
{
    record({"apple"});
    settings.setShelfCollectClipboard(false);
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    // The button sits beside the text where there is room and apart from it at the narrowest
    // width. The widths are tried in one view, so the banner also has to change its arrangement
    // when resized.
    const struct
    {
        int width;
        bool beside;
    } widths[] = {{ClipboardHistoryView::narrowestWidth, false}, {820, true}, {1400, true}};
    for (const auto &c : widths) {
        SCOPED_TRACE(c.width);
        view().resize(c.width, 520);
        // Geometry is read right after the resize, so the pending layout events have to run first.
        QApplication::processEvents();
        auto *banner = find<HistoryOffBanner>("historyOffBanner");
        auto *text = find<QLabel>("historyOffText");
        auto *button = find<QPushButton>("turnOnButton");
        ASSERT_TRUE(banner && text && button);
        EXPECT_EQ(banner->buttonBesideText(), c.beside);
        // Apart, each inside the band, and each whole: the button at its size, the text with
        // room for all its lines.
        EXPECT_FALSE(text->geometry().intersects(button->geometry()));
        EXPECT_TRUE(banner->rect().contains(text->geometry()));
        EXPECT_TRUE(banner->rect().contains(button->geometry()));
        EXPECT_GE(button->width(), button->sizeHint().width());
        // The text may wrap, so its needed height depends on the width it was given. A label lower
        // than this would cut off its last line.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_GE(text->width(), text->minimumSizeHint().width());
        EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width()));
        // The list starts under the band.
        EXPECT_GE(find<QListView>("clipList")->mapTo(&view(), QPoint(0, 0)).y(),
                  banner->mapTo(&view(), QPoint(0, banner->height())).y());
        if (c.width == ClipboardHistoryView::narrowestWidth)
            saveArtifact(view(), "clipboard-recording-off-narrowest");
    }
}

TEST_F(ClipboardHistoryViewTest, TheSearchBarCountsListedClipsAndShowsTheFilterChip)
{
    record({"apple pie", "pear", "apple juice"});
    history.setPinned({clipOf("pear").id}, true);
    view().show();
    session.begin();
    auto *count = find<QLabel>("clipCount");
    EXPECT_EQ(count->text(), "3");
    EXPECT_FALSE(shown("filterChip"));

    view().setSearch("apple");
    EXPECT_EQ(count->text(), "2");
    EXPECT_EQ(textsOf(view().selection()), QStringList{"apple juice"});
    // Search and filter both have to match. The only pinned clip is pear, which the search for
    // "apple" leaves out, so the count falls to 0.
    view().setFilter(ClipFilter::pinned());
    EXPECT_EQ(count->text(), "0");
    ASSERT_TRUE(shown("filterChip"));
    EXPECT_EQ(find<QWidget>("filterChip")->accessibleName(), "Pinned");
    // Clearing the chip keeps the search.
    find<QAbstractButton>("filterChip")->click();
    EXPECT_EQ(view().filter(), ClipFilter::all());
    EXPECT_EQ(view().search(), "apple");
    EXPECT_FALSE(shown("filterChip"));
}

// Builds its own view inside a dark panel, because the colours under test are inherited from the
// parent, and checks both that the chip is wide enough for its title and that the title is drawn
// in light pixels.
TEST_F(ClipboardHistoryViewTest, TheFilterChipShowsTheWholeTitleLightOnTheDarkCard)
{
    record({"a note"});
    history.record({ClipCandidate::fromFiles({QUrl::fromLocalFile("/tmp/report.pdf")})});
    history.setPinned({clipOf("a note").id}, true);
    // The panel's own dark colours, which the view takes from its parent.
    QWidget panel;
    panel.setPalette(Surface::darkPanel(panel.palette()));
    auto *layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Owned by the panel through its parent, and destroyed with it at the end of the test, before
    // the fixture's history and session it refers to. The name hides the helper shown() in this
    // body.
    auto *shown = new ClipboardHistoryView(history, session, clock, images, icons, &settings, services, &panel);
    layout->addWidget(shown);
    panel.resize(820, 520);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto *chip = shown->findChild<QWidget *>("filterChip");
    ASSERT_TRUE(chip);
    const QFontMetrics metrics(TextStyles::font(TextStyle::callout, QFont::Medium));

    const struct
    {
        ClipFilter filter;
        QString title;
    } cases[] = {{ClipFilter::pinned(), "Pinned"}, {ClipFilter::kind(ClipKind::text), "Text"},
                 {ClipFilter::kind(ClipKind::file), "Files"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        shown->setFilter(c.filter);
        QApplication::processEvents();
        ASSERT_TRUE(chip->isVisible());
        EXPECT_EQ(chip->accessibleName(), c.title);
        // Padding, the title, the gap and the cross, padding.
        const int titleWidth = metrics.horizontalAdvance(c.title);
        // The title's width plus 29: 8 padding on each side, a gap of 4 and the cross of 9. A chip
        // narrower than that would have to cut its title.
        EXPECT_GE(chip->width(), 8 + titleWidth + 4 + 9 + 8);
        // The title is drawn light: the part of the chip it takes holds light pixels.
        const QImage drawn = chip->grab().toImage();
        // The grabbed image is in device pixels while the padding and title width are logical. At
        // a ratio of 2 the title's columns start at 16 and not at 8.
        const qreal ratio = drawn.devicePixelRatio();
        int light = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = int(8 * ratio); x < std::min(drawn.width(), int((8 + titleWidth) * ratio)); ++x)
                light += QColor(drawn.pixel(x, y)).lightness() > 170 ? 1 : 0;
        }
        // A loose bound, more than one light pixel for each unit of the title's width, so that it
        // does not depend on the exact shapes of the letters.
        EXPECT_GT(light, titleWidth);
        saveArtifact(*shown->findChild<QWidget *>("searchBar"), "clipboard-filter-chip-" + c.title.toLower());
    }
}

TEST_F(ClipboardHistoryViewTest, OnlyTheFirstNineRowsCarryAShortcut)
{
    // Counts down so that "clip 1" is recorded last and comes on top; the clip numbers then run
    // down the list like the shortcuts.
    for (int i = 12; i >= 1; --i)
        record({QString("clip %1").arg(i)});
    view().show();
    session.begin();
    const auto *model = qobject_cast<const ClipListModel *>(find<QListView>("clipList")->model());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->rowCount(), 12);
    for (int row = 0; row < 12; ++row) {
        // Rows count from 0 and shortcuts from 1: row 0 has 1, row 8 has 9, and from row 9 on
        // there is none.
        const std::optional<int> expected = row < 9 ? std::optional(row + 1) : std::nullopt;
        EXPECT_EQ(model->rowAt(row).shortcut, expected) << row;
    }
    EXPECT_EQ(ClipRow::shortcutText(1), "Ctrl+1");
}

// Checks the points where other parts plug into the view: its two side columns, and the signals
// for filter and selection that they would listen to.
TEST_F(ClipboardHistoryViewTest, TheHooksForTheSideColumnsMenusAndDrags)
{
    record({"a", "b"});
    view().show();
    session.begin();
    auto *sidebar = new QWidget;
    sidebar->setObjectName("sidebar");
    view().setSidebar(sidebar);
    // The placeholder must have left the view as soon as the real column is set, since no event
    // loop turn lies between the two lines.
    EXPECT_FALSE(find<QWidget>("sidebarPlaceholder"));
    EXPECT_EQ(sidebar->width(), ClipboardHistoryView::sidebarWidth);
    auto *pane = new QWidget;
    view().setPreviewPane(pane);
    EXPECT_FALSE(find<QWidget>("previewPlaceholder"));
    // No events are processed here, so the nested layouts are run by hand, the outer one first
    // because it gives the inner one its space. Without this the positions compared below could be
    // stale.
    view().layout()->activate();
    pane->parentWidget()->layout()->activate();
    EXPECT_LT(sidebar->x(), pane->x());

    QList<ClipFilter> filters;
    QObject::connect(&view(), &ClipboardHistoryView::filterChanged, [&](const ClipFilter &f) { filters.append(f); });
    view().setFilter(ClipFilter::kind(ClipKind::text));
    // Setting the filter it already has must not signal again, hence a single entry in the list
    // below.
    view().setFilter(ClipFilter::kind(ClipKind::text));
    EXPECT_EQ(filters, QList<ClipFilter>{ClipFilter::kind(ClipKind::text)});

    int selectionChanges = 0;
    QObject::connect(&view(), &ClipboardHistoryView::selectionChanged, [&] { ++selectionChanges; });
    // A clip that arrives in an open panel changes the selection without a click or key, and
    // listeners have to be told. One clip is selected afterwards.
    record({"c"});
    EXPECT_GT(selectionChanges, 0);
    EXPECT_EQ(view().selectedClips().size(), 1);
}

TEST_F(ClipboardHistoryViewTest, ThePanelEmptyWithAFewClipsAndWithFiveThousand)
{
    view().show();
    session.begin();
    saveArtifact(view(), "clipboard-empty");
    ASSERT_TRUE(shown("emptyState"));

    history.record({ClipCandidate::fromText("#FF8800")}, QString("org.example.Paint"), QString("Paint"));
    history.record({ClipCandidate::fromLink(QUrl("https://example.com/articles/42"))}, QString("org.example.Browser"),
                   QString("Browser"));
    history.record({ClipCandidate::fromText("int main() {\n    return 0;\n}\n")});
    const ClipTag work = history.createTag("Work", ShelfColor::blue);
    // The newest clip comes first, so the tag goes to the code snippet and the pin to the link
    // recorded before it.
    history.toggleTag(work.id, {history.clips().first().id});
    history.setPinned({history.clips().at(1).id}, true);
    session.begin();
    EXPECT_EQ(find<QLabel>("clipCount")->text(), "3");
    saveArtifact(view(), "clipboard-three");

    // Five thousand rows are one list view over a model, not widgets.
    QList<Clip> many;
    for (int i = 0; i < 5000; ++i) {
        Clip clip;
        clip.text = QString("Note %1: the quarterly report draft, line %2").arg(i).arg(i * 7);
        // Each clip is a minute older than the one before, so the list runs from newest to oldest,
        // as a real history would.
        clip.copiedAt = clock.now().addSecs(-60 * i);
        if (i % 3 == 0)
            clip.sourceName = "Editor";
        many.append(clip);
    }
    history.setClips(many);
    session.begin();
    EXPECT_EQ(find<QLabel>("clipCount")->text(), "5000");
    // Far below the number of rows: a widget made for each clip would break this bound at once.
    EXPECT_LT(view().findChildren<QWidget *>().size(), 100);
    QCoreApplication::processEvents(); // the count's label takes its new width
    saveArtifact(view(), "clipboard-5000");
}

// Follows a picture from the history to the screen: it is written to disk, asked for by the first
// painting, decoded in the background and drawn by a later painting.
TEST_F(ClipboardHistoryViewTest, ImageClipsShowTheirPicturesOnceDecoded)
{
    ClipboardHistory stored(dir.path() + "/Clipboard", board, executors, clock);
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(40, 140, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps colours without loss, which is what allows the exact comparison with 220 at the
    // end.
    picture.save(&buffer, "PNG");
    const std::optional<Clip> clip = stored.record({ClipCandidate::fromImage(png)});
    ASSERT_TRUE(clip);
    // The image is written in the background. Waiting here makes sure that the view does not ask
    // for a picture that is still being written.
    stored.imageWrite(clip->id).waitForFinished();

    ClipboardHistoryView imageView(stored, session, clock, images, icons, &settings, services);
    imageView.resize(820, 520);
    imageView.show();
    session.begin();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&imageView));
    imageView.grab(); // asks for the picture
    EXPECT_TRUE(QTest::qWaitFor([&] { return images.pendingCount() == 0; }, 5000));
    // The first grab was taken before the picture was decoded, so a second one is needed to see
    // it.
    const QImage shot = imageView.grab().toImage();
    saveArtifact(imageView, "clipboard-image");
    // The thumbnail's middle shows the picture's blue.
    auto *list = imageView.findChild<QListView *>("clipList");
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // A point 28 from the row's left edge and halfway down, which lies in the thumbnail. It is
    // mapped from the viewport to the view, as the grab covers the whole view, and scaled to
    // device pixels where it is read.
    const QPoint middle = list->viewport()->mapTo(&imageView, row.topLeft() + QPoint(8 + 20, row.height() / 2));
    EXPECT_EQ(shot.pixelColor(middle * shot.devicePixelRatio()).blue(), 220);
}

TEST_F(ClipboardHistoryViewTest, ARightClickOpensTheProvidedMenuForTheRow)
{
    record({"a", "b", "c"});
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    session.begin();
    auto *list = find<QListView>("clipList");
    const QPoint row1 = list->visualRect(list->model()->index(1, 0)).center();
    const auto rightClick = [&] {
        // Sent straight to the viewport, with the position in both local and global coordinates.
        // The menu must open without blocking, because the test goes on while it is up.
        QContextMenuEvent event(QContextMenuEvent::Mouse, row1, list->viewport()->mapToGlobal(row1));
        QCoreApplication::sendEvent(list->viewport(), &event);
    };
    rightClick(); // no provider: no menu
    EXPECT_FALSE(QApplication::activePopupWidget());

    QString clicked;
    QStringList selection;
    // The provider fills the menu and gets two things: the clip under the pointer and the selected
    // clips. They need not overlap: here b is clicked while the selection stays on c. It captures
    // locals by reference, so it must not be called after this test ends.
    view().setContextMenuProvider([&](QMenu &menu, const Clip &clip, const QList<Clip> &selected) {
        clicked = *clip.text;
        for (const Clip &c : selected)
            selection.append(*c.text);
        menu.addAction("Copy");
    });
    rightClick();
    EXPECT_EQ(clicked, "b");
    EXPECT_EQ(selection, QStringList{"c"});
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().first()->text(), "Copy");
    // An open popup would take the input of whatever is shown next, so it is closed before the
    // test ends.
    menu->close();
}

namespace {

// A history large enough for its searches for words to run on a worker: every seventh clip a
// report, a few of them pinned.
class ClipboardHistoryViewSearchTest : public ClipboardHistoryViewTest
{
public:
    // Builds the texts from the index: clip 0 is a report and pinned, clip 7 is a report, clip 100
    // is pinned but holds meeting notes. Only multiples of 700 are both. The limit is raised
    // before the clips are set, so that there is room for all of them.
    ClipboardHistoryViewSearchTest()
    {
        QList<Clip> many;
        for (int i = 0; i < clipCount; ++i) {
            Clip clip;
            clip.text = QStringLiteral("clip %1 %2").arg(i).arg(i % 7 == 0 ? "Quarterly report" : "meeting notes");
            clip.isPinned = i % 100 == 0;
            many.append(clip);
        }
        history.setLimit(clipCount);
        history.setClips(many);
    }

    // Reads the model behind the list and starts no search, so while a search is on the worker
    // this still gives what was listed before its matches came.
    const QList<Clip> &listedNow() { return view().findChild<ClipListModel *>()->clips(); }
    QString countShown() { return find<QLabel>("clipCount")->text(); }
    // Turns the event loop until the matches are in, for at most ten seconds, and gives false if
    // they did not come in that time.
    bool searchSettles() { return QTest::qWaitFor([&] { return !view().isSearching(); }, 10000); }

    // Tied to the threshold so that searches for words go to the worker. The counts expected below
    // fit 1200 clips, so a different threshold means working them out again.
    static constexpr int clipCount = int(ClipboardHistory::searchAwayCount) + 200;
};

} // namespace

// The list takes the matches of a search run on the worker when they come: the same clips, in
// the same order, as the history's own search gives, counted, the first one selected; a search
// over a small history, or without words, is listed at once.
TEST_F(ClipboardHistoryViewSearchTest, AWorkersMatchesAreListedAsTheHistoryGivesThem)
{
    view().show();
    session.begin();
    const struct
    {
        const char *search;
        ClipFilter filter;
        bool onWorker;
        // With clips 0 to 1199, "11" is in 11, in 110 to 119, in 211 to 911 by hundreds, in 1011
        // and in 1100 to 1199: 1 + 10 + 8 + 1 + 100 = 120. The pinned reports are 0 and 700, so 2;
        // all pinned ones are 0 to 1100 by hundreds, so 12.
        int expected;
    } table[] = {
        {"quarterly", ClipFilter::all(), true, 172},
        {"CLIP 11", ClipFilter::all(), true, 120}, // "clip" and "11" anywhere
        {"report clip 7", ClipFilter::all(), true, 45},
        {"zebra", ClipFilter::all(), true, 0},
        {"quarterly", ClipFilter::pinned(), true, 2},
        {"", ClipFilter::pinned(), false, 12},
        {"", ClipFilter::all(), false, clipCount},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.search);
        view().setFilter(row.filter);
        view().setSearch(row.search);
        // Asked before the event loop turns, so a search given to the worker cannot have delivered
        // its matches yet.
        EXPECT_EQ(view().isSearching(), row.onWorker);
        ASSERT_TRUE(searchSettles());
        const QList<Clip> expected = view().results();
        EXPECT_EQ(listedNow(), expected);
        EXPECT_EQ(expected.size(), row.expected);
        EXPECT_EQ(countShown(), QString::number(expected.size()));
        if (!expected.isEmpty()) {
            EXPECT_EQ(view().selection(), QSet<QUuid>{expected.first().id});
            EXPECT_EQ(view().focusedID(), expected.first().id);
        }
        EXPECT_EQ(shown("emptyState"), expected.isEmpty());
    }
}

// Typed a key at a time, the searches overtake each other: only the newest one's matches are
// listed, whatever order the workers end in.
TEST_F(ClipboardHistoryViewSearchTest, TypingListsTheMatchesOfTheNewestSearch)
{
    view().show();
    session.begin();
    auto *field = find<QLineEdit>("searchField");
    QTest::keyClicks(field, "quarterly");
    EXPECT_TRUE(view().isSearching());
    ASSERT_TRUE(searchSettles());
    // The newest search has settled, but older ones may still be running. Waiting for the workers
    // and then running the due turns lets any late matches arrive, so that the comparison below
    // would notice if they were listed.
    ASSERT_TRUE(executors.cpu().waitForDone(10000));
    ASSERT_TRUE(runDueTurns());
    EXPECT_EQ(listedNow(), view().results());
    EXPECT_EQ(countShown(), "172");
    QTest::keyClick(field, Qt::Key_Backspace);
    // The backspace took the final y and this types it again, so the search becomes "quarterly
    // report 14", with every state in between searched as well.
    QTest::keyClicks(field, "y report 14");
    ASSERT_TRUE(searchSettles());
    ASSERT_TRUE(executors.cpu().waitForDone(10000));
    ASSERT_TRUE(runDueTurns());
    EXPECT_EQ(listedNow(), view().results());
    EXPECT_EQ(countShown(), "6"); // the reports whose number holds 14: 14, 140, 147, 714, 1141, 1148
}

// The matches of a search still on the worker when a newer listing was made (the search
// cleared, the panel shown anew) come late and are dropped.
TEST_F(ClipboardHistoryViewSearchTest, AnOlderSearchsMatchesThatComeLateAreDropped)
{
    view().show();
    session.begin();
    // Two ways to make a newer listing without starting another worker search. Both must end the
    // searching state at once, and both leave the full list and an empty search.
    const struct
    {
        const char *what;
        std::function<void(ClipboardHistoryViewSearchTest &)> overtake;
    } ways[] = {
        {"the search cleared", [](auto &t) { t.view().setSearch(""); }},
        {"the panel shown anew", [](auto &t) { t.session.begin(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        view().setSearch("quarterly");
        ASSERT_TRUE(view().isSearching());
        way.overtake(*this);
        EXPECT_FALSE(view().isSearching());
        // The older search ends on the worker and its matches come.
        ASSERT_TRUE(executors.cpu().waitForDone(10000));
        ASSERT_TRUE(runDueTurns());
        EXPECT_EQ(countShown(), QString::number(clipCount));
        // Compares the clips and their order too, as the right count alone could stand over a list
        // from the older search.
        EXPECT_EQ(listedNow(), history.clips());
        EXPECT_EQ(view().search(), "");
    }
}

// A copy arriving while a typed search is on the worker lists anew, and the first match is still
// selected, as the typed search asks.
TEST_F(ClipboardHistoryViewSearchTest, ACopyArrivingWhileASearchRunsKeepsItsSelectionOfTheFirstMatch)
{
    view().show();
    session.begin();
    // Clip 0 also matches the search below. If the arriving copy only kept the current focus, clip
    // 0 would stay selected, so the last two checks can tell the difference.
    ASSERT_EQ(textOf(view().focusedID()), "clip 0 Quarterly report");
    view().setSearch("quarterly");
    ASSERT_TRUE(view().isSearching());
    record({"quarterly figures, just copied"});
    ASSERT_TRUE(searchSettles());
    ASSERT_FALSE(listedNow().isEmpty());
    EXPECT_EQ(listedNow(), view().results());
    EXPECT_EQ(listedNow().first().text, "quarterly figures, just copied");
    EXPECT_EQ(textsOf(view().selection()), QStringList{"quarterly figures, just copied"});
    EXPECT_EQ(textOf(view().focusedID()), "quarterly figures, just copied");
}

TEST_F(ClipboardHistoryViewTest, KeyHintsThatDontFitGiveWayWholeInsteadOfBeingCut)
{
    view().show();
    struct Case
    {
        int width;
        QStringList shown;
    };
    // The same wide panel comes before and after the narrow one, to show that a hint that gave way
    // returns once there is room again.
    const Case cases[] = {
        {1100, {"Copy", "Copy & Close", "Quick Copy", "Pin", "Delete", "Open anywhere"}},
        // The panel's narrowest.
        {640, {"Copy", "Copy & Close", "Quick Copy", "Pin", "Delete"}},
        {1100, {"Copy", "Copy & Close", "Quick Copy", "Pin", "Delete", "Open anywhere"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        view().resize(c.width, 380);
        // Delivers the layout requests now, for all receivers, as the hints are laid out and
        // hidden only when these are handled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // If the columns needed more room than this, the view would be forced wider and the hints
        // tested at another width than intended.
        ASSERT_EQ(view().width(), c.width) << "the columns fit the narrowest panel";
        QStringList shownHints;
        const QWidget *bar = find<QWidget>("hintBar");
        ASSERT_TRUE(bar);
        for (const QWidget *hint : bar->findChildren<QWidget *>("keyHint", Qt::FindDirectChildrenOnly)) {
            if (!hint->isVisibleTo(&view()))
                continue;
            const QList<QLabel *> labels = hint->findChildren<QLabel *>();
            ASSERT_EQ(labels.size(), 2);
            // A hint holds two labels, and the last one is its text. Collected in child order,
            // they must match the expected list in order as well.
            shownHints.append(labels.last()->text());
            // A hint that shows is whole, and inside the bar.
            EXPECT_GE(hint->width(), hint->sizeHint().width()) << labels.last()->text().toStdString();
            EXPECT_LE(hint->geometry().right(), bar->width()) << labels.last()->text().toStdString();
        }
        EXPECT_EQ(shownHints, c.shown);
    }
}
