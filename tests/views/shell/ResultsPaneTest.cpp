#include "support/LibraryViewFixture.h"

#include "views/common/MotionSettings.h"
#include "views/common/Spring.h"
#include "views/design/SystemColor.h"
#include "views/library/SelectionCountLabel.h"
#include "views/library/TrashToastView.h"
#include "views/shell/EmptyStateView.h"
#include "views/shell/FilterChipBar.h"
#include "views/shell/ResultsPane.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// The model's own setters of the scan state, which only its scans call.
struct ScanState : ViewTestLibraryModel
{
    static constexpr auto openSetIsIndexing = &ScanState::setIsIndexing;
    static constexpr auto openSetIndexingMessage = &ScanState::setIndexingMessage;
    static constexpr auto openSetStatusMessage = &ScanState::setStatusMessage;
};

class ResultsPaneTest : public LibraryViewFixture
{
protected:
    void seedDownloads()
    {
        addRoot(QStringLiteral("/home/me/Downloads"),
                {SeedFile(QStringLiteral("report.pdf"), 5'000'000),
                 SeedFile(QStringLiteral("photo.jpg"), 2'000, 3, FileCategory::images),
                 SeedFile(QStringLiteral("backup.zip"), 80'000'000, 400, FileCategory::archives)});
        reload();
    }

    void setIndexing(bool indexing, std::optional<QString> message = std::nullopt)
    {
        (model.get()->*ScanState::openSetIsIndexing)(indexing);
        (model.get()->*ScanState::openSetIndexingMessage)(message);
    }

    // A pane in a window of the library window's size, shown.
    std::unique_ptr<ResultsPane> makePane()
    {
        auto pane = std::make_unique<ResultsPane>(*model);
        pane->resize(900, 640);
        pane->show();
        return pane;
    }

    static QString shownContent(const ResultsPane &pane)
    {
        auto *stack = pane.findChild<QStackedWidget *>(QStringLiteral("resultsContent"));
        return stack->currentWidget()->objectName();
    }
};

TEST(ResultsPaneCount, CountsFilesWithGroupingAndSoFarWhileScanning)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case
    {
        qint64 count;
        bool indexing;
        QLocale locale;
        QString expected;
    };
    for (const Case &c :
         {Case{0, false, english, QStringLiteral("0 files")}, Case{0, true, english, QStringLiteral("0 files so far")},
          Case{1, false, english, QStringLiteral("1 file")}, Case{1, true, english, QStringLiteral("1 file so far")},
          Case{2, false, english, QStringLiteral("2 files")}, Case{1234, false, english, QStringLiteral("1,234 files")},
          Case{1234567, true, english, QStringLiteral("1,234,567 files so far")},
          Case{1234, false, german, QStringLiteral("1.234 files")}}) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(ResultsPane::countText(c.count, c.indexing, c.locale), c.expected);
    }
}

TEST_F(ResultsPaneTest, WithoutFoldersTheFileBrowserAsksForOne)
{
    auto pane = makePane();
    EXPECT_EQ(pane->content(), ResultsPane::Content::noFolders);
    EXPECT_EQ(shownContent(*pane), QStringLiteral("emptyState"));
    EXPECT_EQ(pane->emptyState()->title(), QStringLiteral("Choose a folder to get started"));
    EXPECT_EQ(pane->emptyState()->description(), QStringLiteral("Kavvo only indexes folders you select."));
    EXPECT_FALSE(pane->emptyState()->actionButton()->isVisibleTo(pane->emptyState()));

    // Whatever is searched or chosen.
    model->selectCategory(FileCategory::images);
    model->updateSearch(QStringLiteral("report"));
    EXPECT_EQ(pane->content(), ResultsPane::Content::noFolders);
    saveArtifact(*pane, QStringLiteral("results-no-folders"));
}

TEST_F(ResultsPaneTest, AnEmptyResultWhileScanningShowsTheEmptyGridUntilTheScanEnds)
{
    seedDownloads();
    auto pane = makePane();
    model->selectCategory(FileCategory::videos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->page() == ResultsPane::Page::fileBrowser; }, 2000));
    setIndexing(true);
    EXPECT_EQ(pane->content(), ResultsPane::Content::grid);
    EXPECT_TRUE(pane->fileGrid()->isVisible());
    EXPECT_EQ(pane->countLabel()->text(), QStringLiteral("0 files so far"));
    setIndexing(false);
    EXPECT_EQ(pane->content(), ResultsPane::Content::noFiles);
    EXPECT_EQ(pane->countLabel()->text(), QStringLiteral("0 files"));
}

TEST_F(ResultsPaneTest, StatusBarShowsTheCountProgressAndStatus)
{
    seedDownloads();
    auto pane = makePane();
    // The downloads of one host show in the file browser.
    model->selectSource(QStringLiteral("example.com"));
    ASSERT_EQ(pane->page(), ResultsPane::Page::fileBrowser);
    setIndexing(true);
    EXPECT_EQ(pane->countLabel()->text(), QStringLiteral("0 files so far"));
    // Scanning without a progress text: no dot, no message.
    EXPECT_FALSE(pane->indexingLabel()->isVisibleTo(pane.get()));

    setIndexing(true, QStringLiteral("Scanning · 1,200 files found"));
    (model.get()->*ScanState::openSetStatusMessage)(QStringLiteral("Path copied."));
    EXPECT_TRUE(pane->indexingLabel()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->indexingLabel()->text(), QStringLiteral("Scanning · 1,200 files found"));
    EXPECT_TRUE(pane->findChild<QLabel *>(QStringLiteral("indexingDot"))->isVisibleTo(pane.get()));
    EXPECT_TRUE(pane->statusMessageLabel()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->statusMessageLabel()->text(), QStringLiteral("Path copied."));
    // The status message sits at the right end.
    EXPECT_GT(pane->statusMessageLabel()->x(), pane->indexingLabel()->geometry().right());

    (model.get()->*ScanState::openSetStatusMessage)(std::nullopt);
    EXPECT_FALSE(pane->statusMessageLabel()->isVisibleTo(pane.get()));
}

// "Text copied." on the dashboard, which has no status bar: the pane shows it in the status
// bar's place; it goes after its time, and at once when the window moves to another page.
TEST_F(ResultsPaneTest, TheStatusMessageShowsOnEveryPageAndGoesByItself)
{
    seedDownloads();
    auto pane = makePane();
    model->setStatusMessageDuration(300ms);
    ASSERT_EQ(pane->page(), ResultsPane::Page::homeDashboard);
    (model.get()->*ScanState::openSetStatusMessage)(QStringLiteral("Text copied."));
    ASSERT_TRUE(pane->pageNotice()->isVisible());
    EXPECT_EQ(pane->pageNotice()->text(), QStringLiteral("Text copied."));
    // In the top right corner, clear of the pane's edge.
    EXPECT_GT(pane->pageNotice()->x(), pane->width() / 2);
    EXPECT_LE(pane->pageNotice()->geometry().right(), pane->width() - 1);
    EXPECT_LT(pane->pageNotice()->y(), 20);
    saveArtifact(*pane, QStringLiteral("results-dashboard-status"));
    clock.advance(299ms);
    EXPECT_TRUE(pane->pageNotice()->isVisible());
    clock.advance(1ms);
    EXPECT_FALSE(model->statusMessage());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pane->pageNotice()->isVisible(); }, 2000));

    // The file browser shows it in its status bar; another page takes it away.
    model->selectCategory(FileCategory::all);
    model->setStatusMessageDuration(1h);
    (model.get()->*ScanState::openSetStatusMessage)(QStringLiteral("10 paths copied."));
    EXPECT_FALSE(pane->pageNotice()->isVisible());
    EXPECT_TRUE(pane->statusMessageLabel()->isVisible());
    model->selectTool(SidebarTool::cleanup);
    EXPECT_FALSE(model->statusMessage());
    EXPECT_FALSE(pane->pageNotice()->isVisible());
    model->selectCategory(FileCategory::all);
    EXPECT_FALSE(pane->statusMessageLabel()->isVisibleTo(pane.get()));
}

TEST_F(ResultsPaneTest, TheNoticeGoesAfterItsTimeAndANewOneGetsTheFullTime)
{
    auto pane = makePane();
    pane->setToastDuration(300ms);
    model->setTrashToast(TrashToast(1, QStringLiteral("Report.pdf"), true));
    ASSERT_NE(pane->trashToastView(), nullptr);
    EXPECT_TRUE(pane->trashToastView()->isVisible());

    clock.advance(200ms);
    const TrashToast second(3, std::nullopt, true);
    model->setTrashToast(second);
    clock.advance(200ms);
    // The first notice's time has run out, but the second one has its own.
    ASSERT_TRUE(model->trashToast().has_value());
    EXPECT_EQ(model->trashToast()->id, second.id);
    clock.advance(100ms);
    EXPECT_FALSE(model->trashToast().has_value());
    EXPECT_EQ(pane->trashToastView(), nullptr);
}

// Two moves to the Trash 4 s apart (here a tenth of that): the first notice fades out and its
// view is deleted; the second stays, with its Undo, its full time from its own arrival.
TEST_F(ResultsPaneTest, ASecondNoticeOutlastsTheFirstOnesFadeWithItsUndo)
{
    auto pane = makePane();
    pane->setToastDuration(600ms);
    model->setTrashToast(TrashToast(1, QStringLiteral("a.txt"), true));
    const QPointer<QWidget> first = pane->trashToastView();
    ASSERT_TRUE(first);
    clock.advance(400ms);

    const TrashToast second(1, QStringLiteral("b.txt"), true);
    model->setTrashToast(second);
    clock.advance(350ms);
    ASSERT_TRUE(model->trashToast().has_value());
    EXPECT_EQ(model->trashToast()->id, second.id);
    ASSERT_NE(pane->trashToastView(), nullptr);
    EXPECT_TRUE(pane->trashToastView()->findChild<QPushButton *>(QStringLiteral("trashToastUndo"))->isVisible());

    // Its own full time, not what was left of the first one's.
    clock.advance(600ms - 350ms - 1ms);
    // The first one's way out, on the clock, is over by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first; }, 2000)) << "the first view fades out and goes";
    EXPECT_TRUE(model->trashToast().has_value());
    clock.advance(1ms);
    EXPECT_FALSE(model->trashToast().has_value());
}

TEST_F(ResultsPaneTest, ANoticeTakenAwayEarlyStopsItsTimeOut)
{
    auto pane = makePane();
    pane->setToastDuration(100ms);
    model->setTrashToast(TrashToast(1, QStringLiteral("a.txt"), true));
    model->setTrashToast(std::nullopt);
    EXPECT_EQ(pane->trashToastView(), nullptr);
    // A notice that comes later, with a time-out of its own far off, is not cut short by the
    // first one's: go well past the first one's end.
    pane->setToastDuration(1h);
    model->setTrashToast(TrashToast(2, std::nullopt, false));
    clock.advance(300ms);
    EXPECT_TRUE(model->trashToast().has_value());
}

TEST_F(ResultsPaneTest, TearingThePaneDownTakesItsNoticeAway)
{
    auto pane = makePane();
    model->setTrashToast(TrashToast(1, QStringLiteral("a.txt"), true));
    pane.reset();
    EXPECT_FALSE(model->trashToast().has_value());
}

TEST_F(ResultsPaneTest, SelectionBarAndNoticeFloatAboveTheBottomEdgeWithTheNoticeOnTop)
{
    seedDownloads();
    auto pane = makePane();
    const QUuid photo = idOf(QStringLiteral("photo.jpg"));
    model->beginSelectionMode(photo);
    model->setTrashToast(TrashToast(1, QStringLiteral("report.pdf"), true));
    EXPECT_TRUE(pane->isSelectionBarShown());
    ASSERT_NE(pane->trashToastView(), nullptr);
    // Once the motion has ended both sit 20 above the bottom; the notice is drawn over the bar.
    // (A loaded machine can run the motion late, so wait for it rather than a fixed time.)
    clock.advance(1s);
    const int rest = pane->height() - 1 - 20;
    const bool settled = QTest::qWaitFor(
        [&] {
            return pane->selectionBar()->geometry().bottom() == rest
                && pane->trashToastView()->geometry().bottom() == rest;
        },
        5000);
    EXPECT_TRUE(settled);
    EXPECT_EQ(pane->selectionBar()->geometry().bottom(), rest);
    EXPECT_EQ(pane->trashToastView()->geometry().bottom(), rest);
    const QObjectList children = pane->children();
    EXPECT_GT(children.indexOf(pane->trashToastView()), children.indexOf(pane->selectionBar()));
    saveArtifact(*pane, QStringLiteral("results-selection-and-notice"));

    model->endSelectionMode();
    EXPECT_FALSE(pane->isSelectionBarShown());
    clock.advance(1s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pane->selectionBar()->isVisible(); }, 2000));
}

// The selection bar and the trash notice come up from below the bottom edge on their springs
// while they fade in, and go back down fading out; with reduced motion they only fade, in
// their place. Checked at frames on the clock against the springs themselves.
TEST_F(ResultsPaneTest, SelectionBarAndNoticeRiseOnTheirSpringsAndOnlyFadeWithReducedMotion)
{
    seedDownloads();
    const QUuid photo = idOf(QStringLiteral("photo.jpg"));
    struct Case
    {
        const char *name;
        bool reduced;
    };
    const auto opacityOf = [](QWidget *overlay) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(overlay->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    for (const Case c : {Case{"moving", false}, Case{"reduced", true}}) {
        SCOPED_TRACE(c.name);
        MotionSettings::setReduced(c.reduced);
        auto pane = makePane();
        const int bottom = pane->height();

        // In: the bar.
        model->beginSelectionMode(photo);
        QWidget *bar = pane->selectionBar();
        ASSERT_TRUE(bar->isVisible());
        const int barRest = bottom - 20 - bar->height();
        EXPECT_EQ(bar->y(), c.reduced ? barRest : bottom) << "it starts below the edge";
        EXPECT_EQ(opacityOf(bar), 0.0);
        clock.advance(64ms);
        const qreal early = c.reduced ? 64.0 / 150.0 : Spring(0.3, 0.85).value(0.064);
        EXPECT_EQ(bar->y(), c.reduced ? barRest : barRest + int(std::lround((1 - early) * (bottom - barRest))));
        EXPECT_NEAR(opacityOf(bar), std::min(early, 1.0), 1e-9);
        EXPECT_GT(opacityOf(bar), 0.0);
        EXPECT_LT(opacityOf(bar), 1.0);
        // It comes in with its count, not counting up to it.
        EXPECT_EQ(bar->findChild<SelectionCountLabel *>()->shownCount(), 1);
        if (!c.reduced)
            saveArtifact(*pane, QStringLiteral("results-selection-bar-rising"));
        clock.advance(1s);
        EXPECT_EQ(bar->y(), barRest);
        EXPECT_EQ(bar->graphicsEffect(), nullptr) << "at rest it paints without the effect";

        // In: the notice, on its own spring, over the bar.
        model->setTrashToast(TrashToast(2, std::nullopt, true));
        QWidget *toast = pane->trashToastView();
        ASSERT_TRUE(toast);
        const int toastRest = bottom - 20 - toast->height();
        clock.advance(96ms);
        const qreal mid = c.reduced ? 96.0 / 150.0 : Spring(0.35, 0.85).value(0.096);
        EXPECT_EQ(toast->y(), c.reduced ? toastRest : toastRest + int(std::lround((1 - mid) * (bottom - toastRest))));
        EXPECT_NEAR(opacityOf(toast), std::min(mid, 1.0), 1e-9);
        if (!c.reduced)
            saveArtifact(*pane, QStringLiteral("results-trash-notice-rising"));
        clock.advance(1s);
        EXPECT_EQ(toast->y(), toastRest);
        EXPECT_EQ(opacityOf(toast), 1.0);
        if (!c.reduced)
            saveArtifact(*pane, QStringLiteral("results-selection-and-notice-at-rest"));

        // Out: the bar goes down from where it rests; mid-way it is lower and fainter.
        model->endSelectionMode();
        clock.advance(64ms);
        EXPECT_TRUE(bar->isVisible());
        if (c.reduced)
            EXPECT_EQ(bar->y(), barRest);
        else
            EXPECT_GT(bar->y(), barRest);
        EXPECT_LT(opacityOf(bar), 1.0);
        clock.advance(1s);
        EXPECT_FALSE(bar->isVisible());

        model->setTrashToast(std::nullopt);
        clock.advance(1s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(pane->findChildren<TrashToastView *>().isEmpty()) << "the notice's view goes once it is out";
        MotionSettings::setReduced(false);
    }
}

// A change that comes while the bar is still on its way turns it back from where it is,
// not from either end.
TEST_F(ResultsPaneTest, TheBarTurnsBackFromWhereItIs)
{
    seedDownloads();
    auto pane = makePane();
    model->beginSelectionMode(idOf(QStringLiteral("photo.jpg")));
    QWidget *bar = pane->selectionBar();
    clock.advance(48ms);
    const int halfway = bar->y();
    const int rest = pane->height() - 20 - bar->height();
    ASSERT_GT(halfway, rest);
    ASSERT_LT(halfway, pane->height());
    model->endSelectionMode();
    EXPECT_EQ(bar->y(), halfway);
    clock.advance(16ms);
    EXPECT_GE(bar->y(), halfway);
    EXPECT_LT(bar->y(), pane->height());
    clock.advance(1s);
    EXPECT_FALSE(bar->isVisible());
}

TEST(FilterChipBarAccent, EachKindHasItsColour)
{
    const QPalette palette;
    const auto chip = [](FilterChip::Kind kind) { return FilterChip{QStringLiteral("id"), kind, QStringLiteral("x")}; };
    const QColor orange = SystemColors::color(SystemColor::orange, palette);
    const QColor green = SystemColors::color(SystemColor::green, palette);
    const QColor secondary = SystemColors::tint(Tint::secondary, palette);
    EXPECT_EQ(FilterChipBar::chipAccent(chip(FilterChip::Category{FileCategory::archives}), palette), orange);
    EXPECT_EQ(FilterChipBar::chipAccent(chip(FilterChip::Zip{}), palette), orange);
    EXPECT_EQ(FilterChipBar::chipAccent(chip(FilterChip::Category{FileCategory::images}), palette),
              SystemColors::color(SystemColor::blue, palette));
    EXPECT_EQ(FilterChipBar::chipAccent(chip(FilterChip::Category{FileCategory::all}), palette), secondary);
    EXPECT_EQ(FilterChipBar::chipAccent(chip(FilterChip::MinSize{5}), palette), green);
    EXPECT_EQ(FilterChipBar::chipAccent(chip(FilterChip::MaxSize{5}), palette), green);
    EXPECT_EQ(FilterChipBar::chipAccent(chip(FilterChip::ModifiedRange{}), palette), orange);
    EXPECT_EQ(FilterChipBar::chipAccent(chip(FilterChip::Keyword{QStringLiteral("report")}), palette), secondary);
}

} // namespace
