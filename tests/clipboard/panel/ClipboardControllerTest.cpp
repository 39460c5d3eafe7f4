#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "clipboard/panel/ClipboardController.h"
#include "clipboard/panel/ClipboardPanel.h"
#include "clipboard/panel/PanelResizeEdge.h"
#include "clipboard/recorder/ClipboardRecorder.h"
#include "clipboard/views/ClipSidebarRow.h"
#include "clipboard/views/ClipboardHistoryView.h"
#include "clipboard/views/ClipboardPreview.h"
#include "clipboard/views/ClipboardSidebar.h"
#include "platform/core/Executors.h"
#include "support/FakeSelectionReader.h"
#include "support/FakeSelectionWatcher.h"
#include "support/FakeSourceApps.h"
#include "support/FakeSystemClipboard.h"
#include "support/FakeWindowActivation.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

class ClipboardControllerTest : public ::testing::Test
{
protected:
    ClipboardController::Desktop desktop()
    {
        ClipboardController::Desktop hooks;
        hooks.recorder = [this](ClipboardHistory &history) {
            ++recordersMade;
            return std::make_unique<ClipboardRecorder>(history, changes, reader, apps, clock, textRecognition);
        };
        hooks.activation = &activation;
        return hooks;
    }

    // The panel's fade out runs its course on the clock.
    bool hidden()
    {
        clock.advance(ClipboardPanel::fadeOutDuration);
        return !controller.panel()->isVisible();
    }

    QTemporaryDir dir;
    ManualClock clock;
    Executors executors;
    WorkerPool &textRecognition = executors.serialQueue(QStringLiteral("clipboard text recognition"));
    FakeSystemClipboard board;
    FakeSelectionWatcher changes;
    FakeSelectionReader reader;
    FakeSourceApps apps;
    FakeWindowActivation activation;
    int recordersMade = 0;
    ClipboardController controller{dir.path() + "/Clipboard", board, executors, clock, desktop()};
};

} // namespace

TEST(ClipboardPanelPlacement, CentredAcrossWithItsCentre38PercentDownInsideTheArea)
{
    const struct
    {
        QRect available;
        QSize size;
        QRect expected;
    } cases[] = {
        {{0, 0, 1920, 1080}, {820, 520}, {550, 150, 820, 520}},
        // A top panel and a second screen to the left: the origin is the area's own.
        {{-1280, 32, 1280, 992}, {820, 520}, {-1050, 149, 820, 520}},
        // A short screen: 38 % down would put the top above the area, so it starts at the top.
        {{0, 0, 1024, 600}, {820, 520}, {102, 0, 820, 520}},
        // A panel larger than the area is made as small as the area.
        {{0, 0, 800, 600}, {1000, 700}, {0, 0, 800, 600}},
        // An area smaller than the smallest panel: the top left corner stays inside.
        {{0, 24, 600, 360}, {820, 520}, {0, 24, 640, 380}},
        // No screen at all: an empty area puts the panel's centre at the origin.
        {{}, {820, 520}, {-410, -260, 820, 520}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClipboardPanel::placement(c.available, c.size), c.expected)
            << c.available.width() << "x" << c.available.height();
}

TEST_F(ClipboardControllerTest, ShowHideToggleAndTheOpeningCount)
{
    EXPECT_FALSE(controller.panel()) << "the panel is made at its first showing";
    EXPECT_FALSE(controller.isVisible());
    controller.hide();

    controller.show();
    ASSERT_TRUE(controller.panel());
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.session().openCount(), 1);
    // As large as it is made, as far as the screen has room.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(controller.panel()->size(),
              ClipboardPanel::defaultSize.boundedTo(area.size()).expandedTo(ClipboardPanel::smallestSize));
    EXPECT_TRUE(area.contains(controller.panel()->geometry().topLeft()));
    EXPECT_EQ(controller.panel()->minimumSize(), ClipboardPanel::smallestSize);
    EXPECT_EQ(activation.requests.size(), 1);

    // Showing a visible panel counts an opening and fades it in again, without moving it.
    controller.panel()->move(10, 20);
    controller.show();
    EXPECT_EQ(controller.session().openCount(), 2);
    EXPECT_EQ(controller.panel()->pos(), QPoint(10, 20));
    EXPECT_LT(controller.panel()->windowOpacity(), 1.0);
    clock.advance(ClipboardPanel::fadeInDuration);
    EXPECT_TRUE(controller.panel()->windowOpacity() == 1.0);

    controller.toggle();
    EXPECT_FALSE(controller.isVisible()) << "on its way out";
    ASSERT_TRUE(hidden());
    EXPECT_EQ(controller.panel()->windowOpacity(), 1.0);

    // A resized panel keeps its size, and is placed anew when shown from hidden.
    controller.panel()->resize(700, 400);
    controller.toggle();
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.session().openCount(), 3);
    EXPECT_EQ(controller.panel()->size(), QSize(700, 400));
    EXPECT_NE(controller.panel()->pos(), QPoint(10, 20));

    // Showing while it fades out brings it back.
    controller.hide();
    controller.show();
    clock.advance(ClipboardPanel::fadeOutDuration + ClipboardPanel::fadeInDuration);
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_TRUE(controller.isVisible());
}

TEST_F(ClipboardControllerTest, EscapeAndACloseRequestHideThePanel)
{
    for (const bool byEscape : {true, false}) {
        controller.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
        if (byEscape)
            QTest::keyClick(controller.panel()->content(), Qt::Key_Escape);
        else
            controller.panel()->close();
        EXPECT_TRUE(hidden()) << (byEscape ? "Escape" : "close");
    }
}

// Quitting asks every window to close, and gives up when one refuses: a panel shown at the quit
// lets the application end.
TEST_F(ClipboardControllerTest, QuittingWhileThePanelShowsEndsTheApplication)
{
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the quit was called off";
    EXPECT_TRUE(hidden());
}

TEST_F(ClipboardControllerTest, TheRecorderIsMadeOnFirstUseAndNeverStartsByItself)
{
    EXPECT_EQ(recordersMade, 0);
    EXPECT_FALSE(controller.isRecording());
    controller.stopRecording();
    ASSERT_TRUE(controller.recorder());
    EXPECT_FALSE(controller.isRecording());
    ASSERT_TRUE(controller.startRecording());
    EXPECT_TRUE(controller.isRecording());
    controller.stopRecording();
    EXPECT_FALSE(controller.isRecording());
    EXPECT_EQ(recordersMade, 1);

    // Where other applications' copies can't be watched, the factory makes none.
    ClipboardController::Desktop noX11;
    noX11.recorder = [](ClipboardHistory &) { return std::unique_ptr<ClipboardRecorder>(); };
    ClipboardController without(std::nullopt, board, executors, clock, noX11);
    EXPECT_FALSE(without.recorder());
    EXPECT_FALSE(without.startRecording());
}

TEST_F(ClipboardControllerTest, ThePanelListsTheTitlesNewestFirstAndFollowsTheHistory)
{
    controller.history().record({ClipCandidate::fromText("older")});
    controller.history().record({ClipCandidate::fromText("newer")});
    controller.show();
    ASSERT_EQ(controller.panel()->content(), controller.view());
    auto *clipList = controller.view()->findChild<QListView *>("clipList");
    ASSERT_TRUE(clipList);
    const auto rows = [&] {
        QStringList list;
        const QAbstractItemModel *model = clipList->model();
        for (int row = 0; row < model->rowCount(); ++row)
            list.append(model->index(row, 0).data().toString());
        return list;
    };
    EXPECT_EQ(rows(), (QStringList{"newer", "older"}));
    controller.history().record({ClipCandidate::fromText("newest")});
    controller.history().deleteClips({controller.history().clips().last().id});
    EXPECT_EQ(rows(), (QStringList{"newest", "newer"}));

    // A one-time code whose time is up is gone when the panel opens.
    controller.history().record({ClipCandidate::fromText("482913")});
    controller.hide();
    clock.advance(121s);
    EXPECT_EQ(rows().size(), 3);
    controller.show();
    EXPECT_EQ(rows(), (QStringList{"newest", "newer"}));
}

TEST_F(ClipboardControllerTest, ThePanelsKeysReachTheViewThroughTheSearchField)
{
    controller.history().record({ClipCandidate::fromText("first")});
    controller.history().record({ClipCandidate::fromText("second")});
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    auto *field = controller.view()->findChild<QLineEdit *>("searchField");
    ASSERT_TRUE(field);

    // Ctrl+5 past the end is not taken: the field gets the key (and ignores it).
    QTest::keyClick(field, Qt::Key_5, Qt::ControlModifier);
    EXPECT_TRUE(controller.isVisible());
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(controller.view()->focusedClip()->text, "first");
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), "a");

    // Ctrl+2 copies the second row and closes the panel.
    field->clear();
    QTest::keyClick(field, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(board.mimeData()->text(), "first");
    EXPECT_TRUE(hidden());
}

TEST_F(ClipboardControllerTest, AToggleRightAfterFocusLeftThePanelLeavesItHidden)
{
    // A click on the toolbar's button takes the focus first (which hides the panel), then
    // toggles: that click means hide.
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    Q_EMIT controller.panel()->focusLeft();
    Q_EMIT controller.panel()->hideRequested();
    clock.advance(100ms);
    controller.toggle();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_TRUE(hidden());

    // Later, a toggle shows it again.
    controller.show();
    Q_EMIT controller.panel()->focusLeft();
    Q_EMIT controller.panel()->hideRequested();
    EXPECT_TRUE(hidden());
    clock.advance(1s);
    controller.toggle();
    EXPECT_TRUE(controller.isVisible());
}

TEST_F(ClipboardControllerTest, TheSidebarAndThePreviewFollowTheListAndTheListFollowsTheSidebar)
{
    controller.history().record({ClipCandidate::fromText("plain words")});
    controller.history().record({ClipCandidate::fromText("https://example.com/page")});
    controller.show();
    ClipboardHistoryView *view = controller.view();
    auto *sidebar = view->findChild<ClipboardSidebar *>();
    auto *preview = view->findChild<ClipboardPreview *>();
    ASSERT_TRUE(sidebar && preview);

    // The first clip is selected on showing, and the preview shows it.
    ASSERT_EQ(preview->clips().size(), 1);
    EXPECT_EQ(preview->clips().first().text, "https://example.com/page");
    QTest::keyClick(view->findChild<QLineEdit *>("searchField"), Qt::Key_Down);
    ASSERT_EQ(preview->clips().size(), 1);
    EXPECT_EQ(preview->clips().first().text, "plain words");

    // A sidebar row narrows the list; the view's own reset brings the sidebar back to All.
    ClipSidebarRow *links = sidebar->row(ClipFilter::kind(ClipKind::link));
    ASSERT_TRUE(links);
    links->click();
    EXPECT_EQ(view->filter(), ClipFilter::kind(ClipKind::link));
    ASSERT_EQ(view->results().size(), 1);
    EXPECT_EQ(preview->clips().first().text, "https://example.com/page");
    view->reset();
    EXPECT_EQ(sidebar->filter(), ClipFilter::all());
    EXPECT_TRUE(sidebar->row(ClipFilter::all())->isHighlighted());
}

TEST_F(ClipboardControllerTest, ThePanelsTextsAreLightOnItsDarkCardFromTheFirstShowing)
{
    controller.history().record({ClipCandidate::fromText("a clip")});
    controller.show();
    ClipboardHistoryView *view = controller.view();
    EXPECT_GT(view->palette().color(QPalette::WindowText).lightness(), 200);
    auto *field = view->findChild<QLineEdit *>("searchField");
    ASSERT_TRUE(field);
    EXPECT_GT(field->palette().color(QPalette::PlaceholderText).lightness(), 150);
    // Every colour the view settled in a style sheet when it was made is a light one.
    const QRegularExpression colour(QStringLiteral("(?:^|[; ])color: *rgba\\((\\d+),(\\d+),(\\d+),"));
    int checked = 0;
    for (const QLabel *label : view->findChildren<QLabel *>()) {
        const QRegularExpressionMatch match = colour.match(label->styleSheet());
        if (!match.hasMatch())
            continue;
        ++checked;
        const QColor text(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        EXPECT_GT(text.lightness(), 150) << label->text().toStdString();
    }
    EXPECT_GT(checked, 0);
}

TEST_F(ClipboardControllerTest, TheSidebarStartsAtTheTopOnEveryShowing)
{
    controller.history().record({ClipCandidate::fromText("a clip")});
    for (int i = 0; i < 30; ++i)
        controller.history().createTag(QString("Tag %1").arg(i), ShelfColor::blue);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    auto *scroll = controller.view()->findChild<QScrollArea *>("sidebarScroll");
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the tags reach past the panel's height";
    bar->setValue(bar->maximum());

    controller.hide();
    ASSERT_TRUE(hidden());
    controller.show();
    EXPECT_EQ(bar->value(), 0) << "All and Pinned show";
}

TEST_F(ClipboardControllerTest, ADragOnTheBackgroundMovesThePanelAndAClickOrAControlsOwnDragDoesNot)
{
    controller.history().record({ClipCandidate::fromText("a clip")});
    controller.show();
    clock.advance(ClipboardPanel::fadeInDuration);
    ClipboardPanel *panel = controller.panel();
    int moves = 0;
    panel->setSystemMove([&moves] { ++moves; });
    auto *list = controller.view()->findChild<QListView *>("clipList");
    ASSERT_TRUE(list);
    const int distance = QApplication::startDragDistance();
    struct Case
    {
        const char *name;
        QWidget *target;
        QPoint at;
        QList<QPoint> path; // where the pointer goes with the button held, from `at`
        int expectedMoves;
    };
    QWidget *hintBar = controller.view()->findChild<QWidget *>("hintBar");
    QWidget *searchField = controller.view()->findChild<QWidget *>("searchField");
    ASSERT_TRUE(hintBar && searchField);
    // Below the one row, the list's own empty space.
    const QPoint listSpace(list->viewport()->width() / 2, list->viewport()->height() - 5);
    const Case cases[] = {
        {"a drag on the key hints' bar", hintBar, {5, 5}, {{0, distance}, {4 * distance, distance}}, 1},
        {"a click on the bar", hintBar, {5, 5}, {}, 0},
        {"a wobble short of the drag distance", hintBar, {5, 5}, {{distance - 1, 0}}, 0},
        {"a drag in the search field selects its text", searchField, {5, 5}, {{3 * distance, 0}}, 0},
        {"a drag in the list's empty space", list->viewport(), listSpace, {{0, -3 * distance}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        moves = 0;
        const auto send = [&c](QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(point), QPointF(c.target->mapToGlobal(point)), button, held,
                              Qt::NoModifier);
            QApplication::sendEvent(c.target, &event);
        };
        send(QEvent::MouseButtonPress, c.at, Qt::LeftButton, Qt::LeftButton);
        for (const QPoint &by : c.path)
            send(QEvent::MouseMove, c.at + by, Qt::NoButton, Qt::LeftButton);
        const QPoint last = c.path.isEmpty() ? c.at : c.at + c.path.last();
        send(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(moves, c.expectedMoves);
    }
}

TEST_F(ClipboardControllerTest, EachEdgeAndCornerResizesThePanelFromItself)
{
    controller.show();
    ClipboardPanel *panel = controller.panel();
    panel->resize(700, 420);
    QList<Qt::Edges> requests;
    panel->setSystemResize([&requests](Qt::Edges edges) { requests.append(edges); });
    const int w = panel->width();
    const int h = panel->height();
    struct Case
    {
        QPoint at; // in the panel
        Qt::Edges expected;
    };
    const Case cases[] = {
        {{w / 2, 1}, Qt::TopEdge},
        {{w / 2, h - 2}, Qt::BottomEdge},
        {{1, h / 2}, Qt::LeftEdge},
        {{w - 2, h / 2}, Qt::RightEdge},
        {{2, 2}, Qt::TopEdge | Qt::LeftEdge},
        {{w - 3, 3}, Qt::TopEdge | Qt::RightEdge},
        {{3, h - 3}, Qt::BottomEdge | Qt::LeftEdge},
        {{w - 1, h - 1}, Qt::BottomEdge | Qt::RightEdge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        QWidget *under = panel->childAt(c.at);
        ASSERT_TRUE(under);
        ASSERT_EQ(under->objectName(), "resizeEdge") << "the edge lies over the content";
        requests.clear();
        QTest::mousePress(under, Qt::LeftButton, {}, under->mapFrom(panel, c.at));
        QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFrom(panel, c.at));
        EXPECT_EQ(requests, QList<Qt::Edges>{c.expected});
        EXPECT_NE(under->cursor().shape(), Qt::ArrowCursor);
    }
    // A little way in, the content takes the press.
    requests.clear();
    QWidget *inside = panel->childAt(QPoint(w / 2, PanelResizeEdge::edgeDepth + 2));
    ASSERT_TRUE(inside);
    EXPECT_NE(inside->objectName(), "resizeEdge");
    // A right-button press on an edge resizes nothing.
    QWidget *corner = panel->childAt(QPoint(w - 1, h - 1));
    QTest::mousePress(corner, Qt::RightButton, {}, QPoint(1, 1));
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(ClipboardControllerTest, ThePanelIsNeverSmallerThan640By380AndKeepsTheSizeItWasGiven)
{
    controller.show();
    ClipboardPanel *panel = controller.panel();
    EXPECT_EQ(panel->minimumSize(), QSize(640, 380));
    panel->resize(500, 300);
    EXPECT_EQ(panel->size(), QSize(640, 380));

    panel->resize(700, 420);
    for (int showing = 0; showing < 2; ++showing) {
        controller.hide();
        ASSERT_TRUE(hidden());
        controller.show();
        clock.advance(ClipboardPanel::fadeInDuration);
        EXPECT_EQ(panel->size(), QSize(700, 420));
        // Placed for the size it has: centred across, its centre 38 % down the area.
        const QRect area = panel->screen()->availableGeometry();
        EXPECT_EQ(panel->geometry(), ClipboardPanel::placement(area, QSize(700, 420)));
    }
    // Every edge follows the new size.
    for (PanelResizeEdge *edge : panel->resizeEdges())
        EXPECT_EQ(edge->geometry(), PanelResizeEdge::area(edge->edges(), QSize(700, 420)));
}
