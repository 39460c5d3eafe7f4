// The trash notice: its texts, its Undo button, and its time on screen.

#include "views/library/TrashToastView.h"
#include "library/actions/TrashFeedback.h"
#include "platform/core/ClockTimer.h"
#include "support/LibraryViewFixture.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/common/MotionSettings.h"

#include <QLayout>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Tests here put a notice on the model and watch what the view makes of it, so the view is never
// told directly to show one. Time on screen runs on the fixture's clock, which a test moves by
// hand, so limits are checked to the millisecond. Waits in real time are kept for the file work in
// the Undo test.
class TrashToastViewTest : public LibraryViewFixture
{
protected:
    TrashToastViewTest()
    {
        // The host has to be on screen: a child's isVisible() is false while its parent is hidden,
        // so without show() the visibility checks would fail whatever the view did.
        host.resize(800, 500);
        host.show();
    }

    // Gives the label's text(), while the long-name test reads shownText() for what fits on
    // screen. The three helpers find children by object name, and findChild() gives null for an
    // unknown name, so renaming one in the view crashes these tests rather than failing a
    // comparison.
    QString shownMessage(const TrashToastView &toast) const
    {
        return toast.findChild<MiddleElidedLabel *>(QStringLiteral("trashToastMessage"))->text();
    }
    QPushButton *undo(const TrashToastView &toast) const
    {
        return toast.findChild<QPushButton *>(QStringLiteral("trashToastUndo"));
    }
    ClockTimer *timer(const TrashToastView &toast) const
    {
        return toast.findChild<ClockTimer *>(QStringLiteral("trashToastTimer"));
    }

    // A member of the fixture, so it outlives the views made in a test body. They leave their
    // parent as they are destroyed; the other way round, the host would delete views that live on
    // the stack.
    QWidget host;
};

} // namespace

TEST_F(TrashToastViewTest, ShowsWhatWasMovedAndUndoOnlyWhenItCanBePutBack)
{
    TrashToastView toast(model->trash(), *model, model->clock(), &host);
    EXPECT_TRUE(toast.isHidden());

    // The view existed before the notice and learns of it from the model. A name gives the text
    // with the name in quotes; without one, the text falls back on the count, as "3 items" does
    // below.
    model->setTrashToast(TrashToast(1, QStringLiteral("Report.pdf"), true));
    ASSERT_TRUE(toast.isVisible());
    EXPECT_EQ(shownMessage(toast), QStringLiteral("Moved \u201CReport.pdf\u201D to Trash"));
    EXPECT_TRUE(undo(toast)->isVisible());
    EXPECT_EQ(undo(toast)->toolTip(), QStringLiteral("Put back (Ctrl+Z)"));
    // Centred over the host, its capsule 20 pixels above the host's bottom.
    EXPECT_NEAR(toast.geometry().center().x(), host.width() / 2, 1);
    // The capsule's rectangle is in the view's own coordinates, hence mapTo(). A QRect's bottom is
    // its last row, so 1 is added to get the edge: in a host 500 high the last row is 479 and the
    // edge 480, which is 500 - 20.
    EXPECT_EQ(toast.mapTo(&host, toast.capsuleRect().bottomLeft()).y() + 1, host.height() - 20);
    saveArtifact(host, QStringLiteral("trash-toast-one"));

    // A later notice has a view of its own; the first keeps its text while it goes.
    toast.hide();
    model->setTrashToast(TrashToast(3, std::nullopt, false));
    // Made after the notice was set, so this also checks that a new view takes up a notice already
    // on the model instead of waiting for the next change.
    TrashToastView later(model->trash(), *model, model->clock(), &host);
    EXPECT_EQ(shownMessage(later), QStringLiteral("Moved 3 items to Trash"));
    EXPECT_FALSE(undo(later)->isVisible());
    EXPECT_EQ(shownMessage(toast), QStringLiteral("Moved \u201CReport.pdf\u201D to Trash"));
    saveArtifact(host, QStringLiteral("trash-toast-several"));

    model->setTrashToast(std::nullopt);
    EXPECT_TRUE(later.isHidden());
}

TEST_F(TrashToastViewTest, UndoPutsTheFilesBack)
{
    addRoot(QStringLiteral("/home/me/Downloads"), {SeedFile(QStringLiteral("a.pdf"))});
    reload();
    TrashToastView toast(model->trash(), *model, model->clock(), &host);
    model->select(idOf(QStringLiteral("a.pdf")));
    model->requestTrashSelected();
    // The files play their drop before they leave.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->trashingFileIDs().isEmpty(); }, 5000));
    // The drop is timed by the test clock, so waiting in real time would not end it. The clock
    // moves only once the file is among those being trashed, so that the whole drop falls within
    // this advance.
    clock.advance(model->trashDropDuration());
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast.isVisible(); }, 5000));
    ASSERT_TRUE(undo(toast)->isVisible());

    QTest::mouseClick(undo(toast), Qt::LeftButton);
    // Putting back is not finished when the click returns, so the test waits for the recorded
    // call, which names both the place in the Trash and the original path. By then the notice must
    // be gone from the model, and the view with it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileActions.calls.contains(QStringLiteral("put back /trash/a.pdf to /home/me/Downloads/a.pdf")); },
        5000));
    EXPECT_FALSE(model->trashToast().has_value());
    EXPECT_TRUE(toast.isHidden());
}

TEST_F(TrashToastViewTest, LongNameLosesItsMiddleOnOneLine)
{
    TrashToastView toast(model->trash(), *model, model->clock(), &host);
    const QString name = QStringLiteral("Quarterly report for the board of directors, final version, "
                                        "with all appendices and the signed cover letter.pdf");
    model->setTrashToast(TrashToast(1, name, true));

    // The sentence is far too long for the widest capsule, so something has to give. The checks
    // below want both ends of it kept, including the file's extension, with the ellipsis (U+2026)
    // somewhere between.
    EXPECT_LE(toast.capsuleRect().width(), TrashToastView::maximumCapsuleWidth);
    const auto *label = toast.findChild<MiddleElidedLabel *>(QStringLiteral("trashToastMessage"));
    const QString shown = label->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Moved \u201CQuarterly"))) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("letter.pdf\u201D to Trash"))) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << qPrintable(shown);
    // One line of the font is the whole height of the label; had the name wrapped, the label would
    // be at least twice as high.
    EXPECT_EQ(label->height(), label->fontMetrics().height());
    saveArtifact(host, QStringLiteral("trash-toast-long-name"));
}

TEST_F(TrashToastViewTest, StaysSixSecondsByDefault)
{
    EXPECT_EQ(TrashFeedback::toastDuration, 6s);
    // Built without a timeout argument, so this is the view's own default, checked apart from the
    // constant above.
    EXPECT_EQ(TrashToastView(model->trash(), *model, model->clock()).timeout(), 6s);
}

TEST_F(TrashToastViewTest, TakesTheNoticeAwayWhenItsTimeIsUp)
{
    TrashToastView toast(model->trash(), *model, model->clock(), 60ms, &host);
    model->setTrashToast(TrashToast(2, std::nullopt, true));
    // 59 ms leaves the notice, and one more reaches 60 and ends it: the limit itself counts as
    // time up.
    clock.advance(59ms);
    EXPECT_TRUE(model->trashToast().has_value());
    clock.advance(1ms);
    EXPECT_FALSE(model->trashToast().has_value());
    EXPECT_TRUE(toast.isHidden());
}

TEST_F(TrashToastViewTest, ANoticeKeepsItsTimeAndAReplacedOneLetsGo)
{
    TrashToastView toast(model->trash(), *model, model->clock(), 10s, &host);
    model->setTrashToast(TrashToast(1, QStringLiteral("a.txt"), true));
    clock.advance(300ms);

    // The same notice again (its flag changed) keeps its time: it is still due 10 s after it came.
    TrashToast changed = *model->trashToast();
    changed.canUndo = false;
    model->setTrashToast(changed);
    EXPECT_FALSE(undo(toast)->isVisible());
    // 300 ms have passed, so this brings the total to 9999 ms, one short of the 10 s at which the
    // notice is due.
    clock.advance(10s - 300ms - 1ms);
    ASSERT_TRUE(model->trashToast().has_value());
    EXPECT_TRUE(timer(toast)->isActive());

    // Another notice ends this one: its time stops, its text stays while it goes out, and the
    // pointer passes through it. The new notice's own view starts a full time.
    const TrashToast next(1, QStringLiteral("b.txt"), true);
    model->setTrashToast(next);
    EXPECT_FALSE(timer(toast)->isActive());
    EXPECT_EQ(shownMessage(toast), QStringLiteral("Moved \u201Ca.txt\u201D to Trash"));
    EXPECT_TRUE(toast.testAttribute(Qt::WA_TransparentForMouseEvents));
    TrashToastView nextView(model->trash(), *model, model->clock(), 10s, &host);
    EXPECT_FALSE(nextView.testAttribute(Qt::WA_TransparentForMouseEvents));
    // 9999 ms after the second notice came it still stands, and one more millisecond ends it. The
    // time the first notice had used up doesn't count against it.
    clock.advance(10s - 1ms);
    ASSERT_TRUE(model->trashToast().has_value());
    EXPECT_EQ(model->trashToast()->id, next.id);
    clock.advance(1ms);
    EXPECT_FALSE(model->trashToast().has_value());
}

// Two moves to the Trash 4 s apart (here a tenth of that): the first notice's view fades out
// and is deleted while the second shows. The second keeps its Undo and its full time from its
// own arrival; the Undo of the view going out does nothing.
TEST_F(TrashToastViewTest, ASecondNoticeStaysItsFullTimeAfterTheFirstViewGoes)
{
    // On the clock, the first notice comes at 0 and would be due at 600. The second comes at 400
    // and is due at 1000. The first view goes at 750, past its own due time, so a timer it had
    // left running would show up as the second notice ending early.
    constexpr auto timeout = 600ms;
    constexpr auto apart = 400ms;
    constexpr auto fade = 350ms;
    // Held by pointer so that it can be deleted in the middle of the test, while the host and the
    // second view stay.
    auto first = std::make_unique<TrashToastView>(model->trash(), *model, model->clock(), timeout, &host);
    model->setTrashToast(TrashToast(1, QStringLiteral("a.txt"), true));
    clock.advance(apart);

    const TrashToast second(1, QStringLiteral("b.txt"), true);
    model->setTrashToast(second);
    TrashToastView secondView(model->trash(), *model, model->clock(), timeout, &host);
    // click() calls the button directly and needs no mouse event, so it gets through although the
    // pointer passes through a view on its way out. The view itself has to ignore it, or it would
    // undo the second notice.
    undo(*first)->click();
    ASSERT_TRUE(model->trashToast());
    EXPECT_EQ(model->trashToast()->id, second.id) << "the first notice's Undo puts nothing back";

    clock.advance(fade);
    // Destroying a view ends the notice it shows, as the next test checks, but this one's notice
    // has already been replaced. The second must survive.
    first.reset();
    ASSERT_TRUE(model->trashToast());
    EXPECT_EQ(model->trashToast()->id, second.id);
    EXPECT_TRUE(secondView.isVisible());
    EXPECT_TRUE(undo(secondView)->isVisible());
    EXPECT_EQ(shownMessage(secondView), QStringLiteral("Moved \u201Cb.txt\u201D to Trash"));

    // 350 ms of the second notice's 600 are gone; 249 more make 599, and the last millisecond ends
    // it.
    clock.advance(timeout - fade - 1ms);
    EXPECT_TRUE(model->trashToast().has_value()) << "its full time counts from its own arrival";
    clock.advance(1ms);
    EXPECT_FALSE(model->trashToast().has_value());
    EXPECT_TRUE(secondView.isHidden());
}

TEST_F(TrashToastViewTest, GoingAwayEndsTheNoticeItShows)
{
    auto toast = std::make_unique<TrashToastView>(model->trash(), *model, model->clock(), 10s, &host);
    model->setTrashToast(TrashToast(1, QStringLiteral("a.txt"), true));
    toast.reset();
    EXPECT_FALSE(model->trashToast().has_value());
}

// Each showing bounces the trash symbol once: down, back up past its place a little, and
// home exactly; a notice shown again bounces again. With reduced motion it keeps still.
TEST_F(TrashToastViewTest, TheSymbolBouncesEachTimeTheNoticeShows)
{
    // The argument is the share of the bounce that has passed, from 0 to 1. Offsets grow downwards
    // like y, so the deepest point, at a third, is positive and the overshoot near the end is
    // negative. Both ends must be exactly 0, or the symbol would rest out of place.
    EXPECT_EQ(TrashToastView::bounceOffset(0), 0);
    EXPECT_EQ(TrashToastView::bounceOffset(1.0 / 3.0), TrashToastView::bounceDepth);
    EXPECT_LT(TrashToastView::bounceOffset(5.0 / 6.0), 0);
    EXPECT_EQ(TrashToastView::bounceOffset(1), 0);

    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        // This setting is shared by everything in the process, so each round puts it back to false
        // at its end; otherwise later tests would run without motion.
        MotionSettings::setReduced(reduced);
        TrashToastView toast(model->trash(), *model, model->clock(), &host);
        EXPECT_EQ(toast.landed(), 0);
        model->setTrashToast(TrashToast(1, QStringLiteral("Report.pdf"), false));
        ASSERT_TRUE(toast.isVisible());
        EXPECT_EQ(toast.landed(), 1);
        auto *symbol = toast.findChild<QWidget *>(QStringLiteral("trashToastSymbol"));
        ASSERT_TRUE(symbol);
        // The resting place comes from the layout: the first item of the nested layout that is
        // itself the outer layout's first item. Reordering the view's layout means changing these
        // indexes too.
        const QPoint rest = toast.layout()->itemAt(0)->layout()->itemAt(0)->geometry().topLeft();
        int deepest = 0;
        // 30 frames of 16 ms cover 480 ms, enough for the whole bounce. The depth must be met
        // exactly in one of them, and x must not move at all. Since the maximum starts at 0, the
        // overshoot above the resting place doesn't enter into it.
        for (int frame = 0; frame < 30; ++frame) {
            clock.advance(16ms);
            deepest = std::max(deepest, symbol->y() - rest.y());
            EXPECT_EQ(symbol->x(), rest.x());
        }
        EXPECT_EQ(deepest, reduced ? 0 : TrashToastView::bounceDepth);
        EXPECT_EQ(symbol->pos(), rest) << "home at the end";

        // The notice is still on the model; hiding and showing the view alone must count as a
        // second landing and bounce again.
        toast.hide();
        toast.show();
        EXPECT_EQ(toast.landed(), 2);
        clock.advance(TrashToastView::bounceDuration / 3);
        EXPECT_EQ(symbol->y() > rest.y(), !reduced);
        clock.advance(TrashToastView::bounceDuration);
        EXPECT_EQ(symbol->pos(), rest);
        model->setTrashToast(std::nullopt);
        MotionSettings::setReduced(false);
    }
}
