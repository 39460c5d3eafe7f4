// Selection mode's floating bar and the check mark painted over files.

#include "views/library/SelectionBar.h"
#include "support/LibraryViewFixture.h"
#include "views/common/SelectionCheck.h"
#include "views/common/MotionSettings.h"
#include "views/common/SelectionMode.h"
#include "views/library/SelectionCountLabel.h"
#include "views/library/SelectionRingMotion.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// Drives the selection bar, the painted check mark, the animated count and the ring motion over
// one small seeded library. The constructor seeds the files and reloads, so the model is filled
// before a test builds its bar. From there a test changes the model and reads the widgets, or
// clicks the bar's buttons and reads the model or the recorded file actions. Motion is stepped by
// hand on the fixture's clock and compared with the springs' own progress, so no real time is
// waited for. The reduced motion setting is shared state: tests that switch it set it back to
// false at the end of each pass.
class SelectionBarTest : public LibraryViewFixture
{
protected:
    SelectionBarTest()
    {
        // Three files in one folder: the tests below count on "3 selected" after selecting all, so
        // a fourth seed would change their numbers.
        addRoot(QStringLiteral("/home/me/Downloads"),
                {SeedFile(QStringLiteral("a.pdf")), SeedFile(QStringLiteral("b.pdf")),
                 SeedFile(QStringLiteral("c.png"), 2'000, 3, FileCategory::images)});
        reload();
        host.resize(800, 400);
        // A child widget counts as visible only while its ancestors are shown, so the isVisible()
        // checks on the bar and its buttons need the host on screen.
        host.show();
    }

    // The label's text is the new count from the moment it is set, even while the painted number
    // is still on its way, so this can be compared right after a change without moving the clock.
    QString countText(const SelectionBar &bar) const
    {
        return bar.findChild<QLabel *>(QStringLiteral("selectionCount"))->text();
    }
    // Looks the button up by object name and gives null if there is none. The callers use the
    // result directly, so these names have to match the ones the bar sets.
    QPushButton *button(const SelectionBar &bar, const char *name) const
    {
        return bar.findChild<QPushButton *>(QLatin1String(name));
    }

    // The bars are locals parented to this member. They are destroyed at the end of the test body
    // and leave the host's child list, so the host does not delete them a second time.
    QWidget host;
};

} // namespace

TEST_F(SelectionBarTest, FollowsSelectionModeInTheFileBrowser)
{
    // Leaves the dashboard for the file browser, where the bar offers its Select All button.
    model->selectCategory(FileCategory::all);
    SelectionBar bar(*model, *model, &host);
    // isHidden() asks about the bar's own state, so it does not pass merely because a parent is
    // not shown.
    EXPECT_TRUE(bar.isHidden());

    // Starting the mode with a file also picks it, which is why the count begins at 1 and not 0.
    model->beginSelectionMode(idOf(QStringLiteral("a.pdf")));
    ASSERT_TRUE(bar.isVisible());
    EXPECT_EQ(countText(bar), QStringLiteral("1 selected"));
    EXPECT_TRUE(button(bar, "selectAllButton")->isVisible());
    EXPECT_TRUE(button(bar, "revealButton")->isEnabled());
    EXPECT_TRUE(button(bar, "trashButton")->isEnabled());
    EXPECT_EQ(button(bar, "revealButton")->text(), QStringLiteral("Show in Folder"));
    saveArtifact(host, QStringLiteral("selection-bar-one"));

    QTest::mouseClick(button(bar, "selectAllButton"), Qt::LeftButton);
    EXPECT_EQ(countText(bar), QStringLiteral("3 selected"));
    // Picking every file keeps the mode on; it ends with the Done button below.
    EXPECT_TRUE(model->isSelectionMode());
    saveArtifact(host, QStringLiteral("selection-bar-all"));

    QTest::mouseClick(button(bar, "doneButton"), Qt::LeftButton);
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_TRUE(bar.isHidden());
}

TEST_F(SelectionBarTest, EscapeIsDone)
{
    SelectionBar bar(*model, *model, &host);
    host.activateWindow();
    // Keyboard focus is only given within an active window, so the test stops here if the host
    // does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    model->beginSelectionMode(idOf(QStringLiteral("a.pdf")));
    // Escape goes to a focused button inside the bar and not to the bar itself, so this covers the
    // key being handled while a child has the focus.
    button(bar, "revealButton")->setFocus();
    QTest::keyClick(button(bar, "revealButton"), Qt::Key_Escape);
    // The button shows itself pressed for a moment before it acts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isSelectionMode(); }, 5000));
    EXPECT_TRUE(bar.isHidden());
}

TEST_F(SelectionBarTest, OffersNoSelectAllOutsideTheFileBrowser)
{
    // A long press on a dashboard card starts selection mode on the home dashboard.
    ASSERT_FALSE(model->showsFileBrowser());
    SelectionBar bar(*model, *model, &host);
    model->beginSelectionMode(idOf(QStringLiteral("c.png")));
    ASSERT_TRUE(bar.isVisible());
    // The bar itself is visible by now, so a false here comes from the button being hidden and not
    // from a hidden parent.
    EXPECT_FALSE(button(bar, "selectAllButton")->isVisible());
    EXPECT_TRUE(button(bar, "doneButton")->isVisible());
    saveArtifact(host, QStringLiteral("selection-bar-dashboard"));
}

TEST_F(SelectionBarTest, ButtonsActOnThePickedFiles)
{
    model->selectCategory(FileCategory::all);
    SelectionBar bar(*model, *model, &host);
    model->beginSelectionMode(idOf(QStringLiteral("a.pdf")));
    // In selection mode a plain click adds to the picks: with a.pdf already picked, b.pdf makes
    // two. No modifier key is needed.
    model->click(idOf(QStringLiteral("b.pdf")), Qt::NoModifier);
    EXPECT_EQ(countText(bar), QStringLiteral("2 selected"));

    QTest::mouseClick(button(bar, "revealButton"), Qt::LeftButton);
    // Stops before last() is called on an empty list. The checks after it read one and the same
    // entry, so both files have to be in a single reveal call and not in one call each.
    ASSERT_FALSE(fileActions.calls.isEmpty());
    EXPECT_TRUE(fileActions.calls.last().startsWith(QStringLiteral("reveal ")));
    EXPECT_TRUE(fileActions.calls.last().contains(QStringLiteral("a.pdf")));
    EXPECT_TRUE(fileActions.calls.last().contains(QStringLiteral("b.pdf")));
}

TEST(SelectionBarTextTest, CountText)
{
    EXPECT_EQ(SelectionBar::countText(0), QStringLiteral("0 selected"));
    EXPECT_EQ(SelectionBar::countText(1), QStringLiteral("1 selected"));
    EXPECT_EQ(SelectionBar::countText(2), QStringLiteral("2 selected"));
    // The smaller counts above need no grouping separator. 1204 does, and the separator depends on
    // the locale, so it is pinned from here to the end of the test.
    PinnedLocale locale;
    EXPECT_EQ(SelectionBar::countText(1204), QStringLiteral("1,204 selected"));
}

TEST(SelectionCheckTest, HoldDurationAndSelectedTrait)
{
    EXPECT_EQ(SelectionMode::holdDuration, 400ms);
    // Both flags have to be set: a pick that is left while the mark is not shown is not reported
    // as selected.
    EXPECT_TRUE(SelectionCheck::reportsSelected(true, true));
    EXPECT_FALSE(SelectionCheck::reportsSelected(true, false));
    EXPECT_FALSE(SelectionCheck::reportsSelected(false, true));
}

namespace {

// Four tiles: outside selection mode, picked outside it, not picked and picked in selection mode.
class CheckSampler : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        // Each pair is handed to paint() in its order: whether the mark is shown, then whether the
        // file is picked.
        const bool cases[][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
        for (int i = 0; i < 4; ++i) {
            // The tiles start at x = 10, 140, 270 and 400, so 10 pixels stay free between them and
            // the last ends at 520, within the 540 the sampler is resized to.
            const QRectF tile(10 + i * 130, 10, 120, 120);
            painter.fillRect(tile, QColor(180, 200, 220));
            SelectionCheck::paint(painter, tile, cases[i][0], cases[i][1], palette());
        }
    }
};

} // namespace

TEST(SelectionCheckTest, PaintsARingOrTheAccentMarkOnlyInSelectionMode)
{
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(0, 122, 255));
    palette.setColor(QPalette::Window, Qt::white);
    const QRectF tile(0, 0, 120, 120);
    const auto render = [&](bool shown, bool isOn) {
        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        // On a transparent background any alpha above 0 must come from the mark, which is how the
        // checks below tell painted from untouched pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SelectionCheck::paint(painter, tile, shown, isOn, palette);
        // Ends painting before the image is returned, as the painter must not still be active on
        // it when it is handed over.
        painter.end();
        return image;
    };
    const QRectF mark = SelectionCheck::markRect(tile);
    EXPECT_EQ(mark.topLeft(), QPointF(8, 8));
    // The second sample point lies a quarter of the width to the left and a quarter down, about
    // 0.35 widths from the centre. That is inside the circle's radius of 0.5 widths.
    const QPoint centre = mark.center().toPoint();
    // Left of the tick, inside the circle: the accent colour once picked.
    const QPoint fill = centre + QPoint(-int(mark.width() / 4), int(mark.width() / 4));

    const QImage hidden = render(false, true);
    EXPECT_EQ(hidden.pixelColor(centre).alpha(), 0);
    const QImage on = render(true, true);
    EXPECT_EQ(on.pixelColor(fill).rgb(), QColor(0, 122, 255).rgb());
    const QImage off = render(true, false);
    // An unpicked mark still paints something at its centre, just not the accent colour, so it can
    // be told from a hidden one.
    EXPECT_GT(off.pixelColor(centre).alpha(), 0);
    EXPECT_NE(off.pixelColor(fill).rgb(), QColor(0, 122, 255).rgb());
    // Nothing outside the mark.
    EXPECT_EQ(on.pixelColor(60, 60).alpha(), 0);

    CheckSampler sampler;
    sampler.resize(540, 140);
    saveArtifact(sampler, QStringLiteral("selection-check"));
}

// A new count counts up (or down) on its spring from the one shown: the numbers in between are
// painted, the text is the new count from the start, and the end is the count exactly. With
// reduced motion it changes at once.
TEST_F(SelectionBarTest, TheCountCountsToItsNewValueOnASpring)
{
    SelectionCountLabel label(clock, &host);
    label.show();
    label.setCount(2);
    EXPECT_EQ(label.text(), QStringLiteral("2 selected"));
    // Lets the label settle at 2, the number the first case below counts from.
    clock.advance(1s);
    ASSERT_EQ(label.shownCount(), 2);

    struct Case
    {
        const char *name;
        bool reduced;
        qsizetype to;
    };
    // The cases run as a chain, each starting where the last one ended: 2 to 1,202, then down to
    // 1, then to 600 at once.
    const Case cases[] = {{"up", false, 1'202}, {"down", false, 1}, {"reduced", true, 600}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MotionSettings::setReduced(c.reduced);
        const qsizetype from = label.shownCount();
        label.setCount(c.to);
        EXPECT_EQ(label.text(), SelectionCountLabel::countText(c.to));
        clock.advance(80ms);
        const double progress = SelectionCountLabel::countSpring().progress(80ms);
        // The number shown is the start plus the spring's share of the way, rounded to a whole
        // number. From 2 to 1,202 at a progress of 0.5 it would be 602; counting down, the
        // difference is negative.
        const auto expected = qsizetype(std::llround(double(from) + double(c.to - from) * progress));
        EXPECT_EQ(label.shownCount(), c.reduced ? c.to : expected);
        if (!c.reduced) {
            // Makes sure that 80 ms really falls between start and end; at either end the
            // comparison above would prove little.
            EXPECT_NE(label.shownCount(), from);
            EXPECT_NE(label.shownCount(), c.to);
            // Wide enough for every number on the way.
            EXPECT_GE(label.minimumWidth(),
                      label.fontMetrics().horizontalAdvance(SelectionCountLabel::countText(std::max(from, c.to))));
        }
        // A whole duration on top of the 80 ms already passed takes the count beyond its end. The
        // width held for the longest number is then given up again.
        clock.advance(SelectionCountLabel::countSpring().duration());
        EXPECT_EQ(label.shownCount(), c.to);
        EXPECT_EQ(label.minimumWidth(), 0);
        MotionSettings::setReduced(false);
    }
}

TEST_F(SelectionBarTest, TheBarsCountFollowsTheSelectionOnTheModelsClock)
{
    model->selectCategory(FileCategory::all);
    SelectionBar bar(*model, *model, &host);
    model->beginSelectionMode(idOf(QStringLiteral("a.pdf")));
    // Asks for the label by its own type, since a plain QLabel has no shownCount(); the cast gives
    // null if the bar used another class.
    auto *label = bar.findChild<SelectionCountLabel *>(QStringLiteral("selectionCount"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->shownCount(), 1) << "the first count shows at once";
    model->selectAll();
    EXPECT_EQ(countText(bar), QStringLiteral("3 selected"));
    // The clock has not moved since selectAll(), so the painted number still lags behind the text.
    EXPECT_LT(label->shownCount(), 3);
    clock.advance(SelectionCountLabel::countSpring().duration());
    EXPECT_EQ(label->shownCount(), 3);
}

// The check marks come in on the mode's spring, fill and empty on the quicker one, and shrink
// away when the mode ends; with reduced motion they only fade. Values at frames on the clock
// are the springs' own, and every motion ends exactly where it goes.
TEST_F(SelectionBarTest, TheCheckMarksMoveOnTheirSpringsAndOnlyFadeWithReducedMotion)
{
    model->selectCategory(FileCategory::all);
    const QUuid a = idOf(QStringLiteral("a.pdf"));
    const QUuid b = idOf(QStringLiteral("b.pdf"));
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        MotionSettings::setReduced(reduced);
        // Built anew in each pass and before the mode starts, so it sees the whole course from
        // hidden to hidden.
        SelectionRingMotion rings(model->selection(), model->clock());
        int marksChanged = 0;
        QSet<QUuid> fillsChanged;
        QObject::connect(&rings, &SelectionRingMotion::marksChanged, [&] { ++marksChanged; });
        // Gathers the ids over the whole pass. The later comparison with b alone therefore also
        // shows that a, which came in picked, had reported no fill change until then.
        QObject::connect(&rings, &SelectionRingMotion::fillsChanged,
                         [&](const QSet<QUuid> &ids) { fillsChanged.unite(ids); });
        EXPECT_FALSE(rings.isShown());

        model->beginSelectionMode(a);
        EXPECT_TRUE(rings.isShown());
        EXPECT_EQ(rings.scales(), !reduced);
        // The marks count as shown from the first moment, while their appearance still starts from
        // nothing.
        EXPECT_EQ(rings.appearance(), 0.0);
        clock.advance(48ms);
        // Reduced motion uses the same fade for the marks and for their fills; otherwise each has
        // its own spring.
        const MotionCurve in = reduced ? MotionCurve::reducedFade() : SelectionRingMotion::modeSpring();
        EXPECT_DOUBLE_EQ(rings.appearance(), in.progress(48ms));
        EXPECT_GT(marksChanged, 1);
        EXPECT_EQ(rings.fill(a), 1.0) << "the first file comes in picked";
        EXPECT_EQ(rings.fill(b), 0.0);
        clock.advance(1s);
        EXPECT_EQ(rings.appearance(), 1.0);

        // Picking b fills its mark on the quicker spring, which swings past full.
        model->click(b, Qt::NoModifier);
        ASSERT_TRUE(model->isSelected(b));
        // The model has b selected at once; only the painted fill starts from 0.
        EXPECT_EQ(rings.fill(b), 0.0);
        clock.advance(32ms);
        const MotionCurve fill = reduced ? MotionCurve::reducedFade() : SelectionRingMotion::fillSpring();
        EXPECT_DOUBLE_EQ(rings.fill(b), fill.progress(32ms));
        EXPECT_EQ(fillsChanged, (QSet<QUuid>{b}));
        if (!reduced) {
            qreal most = 0;
            // Follows the fill for 20 frames of 16 ms, 320 ms in all, and keeps the highest value,
            // as a single sample could miss the moment it swings past full.
            for (int frame = 0; frame < 20; ++frame) {
                clock.advance(16ms);
                most = std::max(most, rings.fill(b));
            }
            EXPECT_GT(most, 1.0);
        }
        clock.advance(1s);
        EXPECT_EQ(rings.fill(b), 1.0);
        EXPECT_FALSE(rings.isRunning());

        // Letting a go empties its mark.
        model->click(a, Qt::NoModifier);
        clock.advance(32ms);
        // Emptying runs the same curve backwards, so the fill is what is left after the curve's
        // progress.
        EXPECT_DOUBLE_EQ(rings.fill(a), 1.0 - fill.progress(32ms));
        clock.advance(1s);
        EXPECT_EQ(rings.fill(a), 0.0);

        // Ending the mode shrinks the marks away; they are painted until they are gone.
        model->endSelectionMode();
        clock.advance(48ms);
        EXPECT_TRUE(rings.isShown());
        EXPECT_DOUBLE_EQ(rings.appearance(), 1.0 - in.progress(48ms));
        clock.advance(1s);
        EXPECT_FALSE(rings.isShown());
        EXPECT_EQ(rings.appearance(), 0.0);
        MotionSettings::setReduced(false);
    }
}
