// Selection mode's floating bar and the check mark painted over files.

#include "views/library/SelectionBar.h"
#include "support/LibraryViewFixture.h"
#include "views/common/SelectionCheck.h"
#include "views/common/SelectionMode.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

class SelectionBarTest : public LibraryViewFixture
{
protected:
    SelectionBarTest()
    {
        addRoot(QStringLiteral("/home/me/Downloads"),
                {SeedFile(QStringLiteral("a.pdf")), SeedFile(QStringLiteral("b.pdf")),
                 SeedFile(QStringLiteral("c.png"), 2'000, 3, FileCategory::images)});
        reload();
        host.resize(800, 400);
        host.show();
    }

    QString countText(const SelectionBar &bar) const
    {
        return bar.findChild<QLabel *>(QStringLiteral("selectionCount"))->text();
    }
    QPushButton *button(const SelectionBar &bar, const char *name) const
    {
        return bar.findChild<QPushButton *>(QLatin1String(name));
    }

    QWidget host;
};

} // namespace

TEST_F(SelectionBarTest, FollowsSelectionModeInTheFileBrowser)
{
    model->selectCategory(FileCategory::all);
    SelectionBar bar(*model, &host);
    EXPECT_TRUE(bar.isHidden());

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
    EXPECT_TRUE(model->isSelectionMode());
    saveArtifact(host, QStringLiteral("selection-bar-all"));

    QTest::mouseClick(button(bar, "doneButton"), Qt::LeftButton);
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_TRUE(bar.isHidden());
}

TEST_F(SelectionBarTest, EscapeIsDone)
{
    SelectionBar bar(*model, &host);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    model->beginSelectionMode(idOf(QStringLiteral("a.pdf")));
    button(bar, "revealButton")->setFocus();
    QTest::keyClick(button(bar, "revealButton"), Qt::Key_Escape);
    // The button shows itself pressed for a moment before it acts.
    QTRY_VERIFY_WITH_TIMEOUT(!model->isSelectionMode(), 5000);
    EXPECT_TRUE(bar.isHidden());
}

TEST_F(SelectionBarTest, OffersNoSelectAllOutsideTheFileBrowser)
{
    // A long press on a dashboard card starts selection mode on the home dashboard.
    ASSERT_FALSE(model->showsFileBrowser());
    SelectionBar bar(*model, &host);
    model->beginSelectionMode(idOf(QStringLiteral("c.png")));
    ASSERT_TRUE(bar.isVisible());
    EXPECT_FALSE(button(bar, "selectAllButton")->isVisible());
    EXPECT_TRUE(button(bar, "doneButton")->isVisible());
    saveArtifact(host, QStringLiteral("selection-bar-dashboard"));
}

TEST_F(SelectionBarTest, ButtonsActOnThePickedFiles)
{
    model->selectCategory(FileCategory::all);
    SelectionBar bar(*model, &host);
    model->beginSelectionMode(idOf(QStringLiteral("a.pdf")));
    model->click(idOf(QStringLiteral("b.pdf")), Qt::NoModifier);
    EXPECT_EQ(countText(bar), QStringLiteral("2 selected"));

    QTest::mouseClick(button(bar, "revealButton"), Qt::LeftButton);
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
    PinnedLocale locale;
    EXPECT_EQ(SelectionBar::countText(1204), QStringLiteral("1,204 selected"));
}

TEST(SelectionCheckTest, HoldDurationAndSelectedTrait)
{
    EXPECT_EQ(SelectionMode::holdDuration, 400ms);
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
        const bool cases[][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
        for (int i = 0; i < 4; ++i) {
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
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SelectionCheck::paint(painter, tile, shown, isOn, palette);
        painter.end();
        return image;
    };
    const QRectF mark = SelectionCheck::markRect(tile);
    EXPECT_EQ(mark.topLeft(), QPointF(8, 8));
    const QPoint centre = mark.center().toPoint();
    // Left of the tick, inside the circle: the accent colour once picked.
    const QPoint fill = centre + QPoint(-int(mark.width() / 4), int(mark.width() / 4));

    const QImage hidden = render(false, true);
    EXPECT_EQ(hidden.pixelColor(centre).alpha(), 0);
    const QImage on = render(true, true);
    EXPECT_EQ(on.pixelColor(fill).rgb(), QColor(0, 122, 255).rgb());
    const QImage off = render(true, false);
    EXPECT_GT(off.pixelColor(centre).alpha(), 0);
    EXPECT_NE(off.pixelColor(fill).rgb(), QColor(0, 122, 255).rgb());
    // Nothing outside the mark.
    EXPECT_EQ(on.pixelColor(60, 60).alpha(), 0);

    CheckSampler sampler;
    sampler.resize(540, 140);
    saveArtifact(sampler, QStringLiteral("selection-check"));
}
