// The trash notice: its texts, its Undo button, and its time on screen.

#include "views/library/TrashToastView.h"
#include "library/actions/TrashFeedback.h"
#include "support/LibraryViewFixture.h"
#include "views/library/MiddleElidedLabel.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

class TrashToastViewTest : public LibraryViewFixture
{
protected:
    TrashToastViewTest()
    {
        host.resize(800, 500);
        host.show();
    }

    QString shownMessage(const TrashToastView &toast) const
    {
        return toast.findChild<MiddleElidedLabel *>(QStringLiteral("trashToastMessage"))->text();
    }
    QPushButton *undo(const TrashToastView &toast) const
    {
        return toast.findChild<QPushButton *>(QStringLiteral("trashToastUndo"));
    }
    QTimer *timer(const TrashToastView &toast) const
    {
        return toast.findChild<QTimer *>(QStringLiteral("trashToastTimer"));
    }

    QWidget host;
};

} // namespace

TEST_F(TrashToastViewTest, ShowsWhatWasMovedAndUndoOnlyWhenItCanBePutBack)
{
    TrashToastView toast(*model, &host);
    EXPECT_TRUE(toast.isHidden());

    model->setTrashToast(TrashToast(1, QStringLiteral("Report.pdf"), true));
    ASSERT_TRUE(toast.isVisible());
    EXPECT_EQ(shownMessage(toast), QStringLiteral("Moved \u201CReport.pdf\u201D to Trash"));
    EXPECT_TRUE(undo(toast)->isVisible());
    EXPECT_EQ(undo(toast)->toolTip(), QStringLiteral("Put back (Ctrl+Z)"));
    // Centred over the host, its capsule 20 pixels above the host's bottom.
    EXPECT_NEAR(toast.geometry().center().x(), host.width() / 2, 1);
    EXPECT_EQ(toast.mapTo(&host, toast.capsuleRect().bottomLeft()).y() + 1, host.height() - 20);
    saveArtifact(host, QStringLiteral("trash-toast-one"));

    model->setTrashToast(TrashToast(3, std::nullopt, false));
    EXPECT_EQ(shownMessage(toast), QStringLiteral("Moved 3 items to Trash"));
    EXPECT_FALSE(undo(toast)->isVisible());
    saveArtifact(host, QStringLiteral("trash-toast-several"));

    model->setTrashToast(std::nullopt);
    EXPECT_TRUE(toast.isHidden());
}

TEST_F(TrashToastViewTest, UndoPutsTheFilesBack)
{
    addRoot(QStringLiteral("/home/me/Downloads"), {SeedFile(QStringLiteral("a.pdf"))});
    reload();
    TrashToastView toast(*model, &host);
    model->select(idOf(QStringLiteral("a.pdf")));
    model->requestTrashSelected();
    QTRY_VERIFY_WITH_TIMEOUT(toast.isVisible(), 5000);
    ASSERT_TRUE(undo(toast)->isVisible());

    QTest::mouseClick(undo(toast), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        fileActions.calls.contains(QStringLiteral("put back /trash/a.pdf to /home/me/Downloads/a.pdf")), 5000);
    EXPECT_FALSE(model->trashToast().has_value());
    EXPECT_TRUE(toast.isHidden());
}

TEST_F(TrashToastViewTest, LongNameLosesItsMiddleOnOneLine)
{
    TrashToastView toast(*model, &host);
    const QString name = QStringLiteral("Quarterly report for the board of directors, final version, "
                                        "with all appendices and the signed cover letter.pdf");
    model->setTrashToast(TrashToast(1, name, true));

    EXPECT_LE(toast.capsuleRect().width(), TrashToastView::maximumCapsuleWidth);
    const auto *label = toast.findChild<MiddleElidedLabel *>(QStringLiteral("trashToastMessage"));
    const QString shown = label->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Moved \u201CQuarterly"))) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("letter.pdf\u201D to Trash"))) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << qPrintable(shown);
    EXPECT_EQ(label->height(), label->fontMetrics().height());
    saveArtifact(host, QStringLiteral("trash-toast-long-name"));
}

TEST_F(TrashToastViewTest, StaysSixSecondsByDefault)
{
    EXPECT_EQ(TrashFeedback::toastDuration, 6s);
    EXPECT_EQ(TrashToastView(*model).timeout(), 6s);
}

TEST_F(TrashToastViewTest, TakesTheNoticeAwayWhenItsTimeIsUp)
{
    TrashToastView toast(*model, 60ms, &host);
    model->setTrashToast(TrashToast(2, std::nullopt, true));
    EXPECT_TRUE(model->trashToast().has_value());
    QTRY_VERIFY_WITH_TIMEOUT(!model->trashToast().has_value(), 5000);
    EXPECT_TRUE(toast.isHidden());
}

TEST_F(TrashToastViewTest, ANewNoticeStartsTheTimeAgain)
{
    TrashToastView toast(*model, 10s, &host);
    model->setTrashToast(TrashToast(1, QStringLiteral("a.txt"), true));
    QTest::qWait(300);
    const int left = timer(toast)->remainingTime();
    ASSERT_GT(left, 0);
    EXPECT_LT(left, 10'000 - 250);

    // The same notice again (its flag changed) keeps its time; another notice starts afresh.
    TrashToast changed = *model->trashToast();
    changed.canUndo = false;
    model->setTrashToast(changed);
    EXPECT_LE(timer(toast)->remainingTime(), left);
    model->setTrashToast(TrashToast(1, QStringLiteral("b.txt"), true));
    EXPECT_GT(timer(toast)->remainingTime(), left + 200);
}

TEST_F(TrashToastViewTest, GoingAwayEndsTheNoticeItShows)
{
    auto toast = std::make_unique<TrashToastView>(*model, 10s, &host);
    model->setTrashToast(TrashToast(1, QStringLiteral("a.txt"), true));
    toast.reset();
    EXPECT_FALSE(model->trashToast().has_value());
}
