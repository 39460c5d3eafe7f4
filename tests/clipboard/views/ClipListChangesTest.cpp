// The clipboard list across changes: copies, searches and edits reach the list as rows
// inserted, removed and changed, the rows on screen and the focused clip stay where they are,
// and a hidden panel lists the history once when it shows.

#include "ClipboardViewFixture.h"

#include "clipboard/views/ClipListModel.h"
#include "support/QtPrinters.h"
#include "support/RowSignals.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

class ClipListChangesTest : public ClipboardViewFixture
{
public:
    // The view shown and started afresh.
    void showView()
    {
        view().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
        session.begin();
    }

    QListView &list() { return *view().findChild<QListView *>("clipList"); }
    ClipListModel &model() { return *qobject_cast<ClipListModel *>(list().model()); }

    // The listed texts, as the model has them.
    QStringList rows()
    {
        QStringList texts;
        for (int row = 0; row < model().rowCount(); ++row)
            texts.append(model().clipAt(row).text.value_or(QString()));
        return texts;
    }

    // The row steps seen, without the rows repainted for the selection.
    static QStringList steps(const QStringList &seen)
    {
        QStringList structural;
        for (const QString &signal : seen) {
            if (!signal.startsWith("changed"))
                structural.append(signal);
        }
        return structural;
    }
};

// Every made row shows the clip listed at its row, with its row's shortcut number.
void expectRowsMatchTheirClips(const ClipListModel &model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const ClipListModel::Row &shown = model.rowAt(row);
        EXPECT_EQ(shown.title, model.clipAt(row).displayTitle());
        EXPECT_EQ(shown.shortcut, row < 9 ? std::optional(row + 1) : std::nullopt);
    }
}

} // namespace

TEST_F(ClipListChangesTest, CopiesSearchesAndEditsArePassedOnAsWhatChanged)
{
    record({"apple", "pear", "plum"});
    showView();
    QAbstractItemModelTester tester(&model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    RowSignals row(model());
    ASSERT_EQ(rows(), (QStringList{"plum", "pear", "apple"}));
    expectRowsMatchTheirClips(model());

    struct Step
    {
        const char *what;
        std::function<void(ClipListChangesTest &t)> run;
        QStringList steps;
        QStringList rows;
    };
    const Step walk[] = {
        {"a copy inserts one row on top", [](auto &t) { t.record({"fig"}); }, {"inserted 0..0"},
         {"fig", "plum", "pear", "apple"}},
        {"a search keystroke removes the rows that don't match", [](auto &t) { t.view().setSearch("p"); },
         {"removed 0..0"}, {"plum", "pear", "apple"}},
        {"the next keystroke removes more", [](auto &t) { t.view().setSearch("pl"); }, {"removed 1..1"},
         {"plum", "apple"}},
        {"a copy that doesn't match changes nothing", [](auto &t) { t.record({"kiwi"}); }, {}, {"plum", "apple"}},
        {"a copy that matches comes on top", [](auto &t) { t.record({"plane"}); }, {"inserted 0..0"},
         {"plane", "plum", "apple"}},
        {"clearing the search inserts the rows back", [](auto &t) { t.view().setSearch(""); },
         {"inserted 1..2", "inserted 4..4"}, {"plane", "kiwi", "fig", "plum", "pear", "apple"}},
        {"a deleted clip's row goes", [](auto &t) { t.history.deleteClips({t.clipOf("fig").id}); }, {"removed 2..2"},
         {"plane", "kiwi", "plum", "pear", "apple"}},
    };
    for (const Step &step : walk) {
        SCOPED_TRACE(step.what);
        row.seen.clear();
        step.run(*this);
        EXPECT_EQ(steps(row.seen), step.steps);
        EXPECT_EQ(rows(), step.rows);
        expectRowsMatchTheirClips(model());
    }

    // An edited clip keeps its row, which alone is repainted.
    row.seen.clear();
    history.setTitle(clipOf("pear").id, QString("Bartlett"));
    EXPECT_EQ(row.seen, QStringList{"changed 3..3"});
    EXPECT_EQ(model().rowAt(3).title, "Bartlett");
    expectRowsMatchTheirClips(model());
}

TEST_F(ClipListChangesTest, PictureRowsFollowTheirClipsToTheirNewRows)
{
    ClipboardHistory stored(dir.path() + "/Clipboard", board, executors, clock);
    QImage picture(32, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    ASSERT_TRUE(stored.record({ClipCandidate::fromImage(png)}));
    stored.record({ClipCandidate::fromText("a note")});
    ClipListModel model(stored, clock);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setClips(stored.clips());
    const std::optional<QString> path = model.rowAt(1).imagePath;
    ASSERT_TRUE(path);
    EXPECT_EQ(model.rowsShowing(*path), QList<int>{1});

    // Two copies come on top: the picture is on the fourth row now, and never said to show on
    // a row of another clip.
    stored.record({ClipCandidate::fromText("one")});
    stored.record({ClipCandidate::fromText("two")});
    model.setClips(stored.clips());
    ASSERT_EQ(model.clipAt(3).kind, ClipKind::image);
    for (int row : model.rowsShowing(*path))
        EXPECT_EQ(row, 3);
    for (int row = 0; row < model.rowCount(); ++row)
        model.rowAt(row); // painted
    EXPECT_EQ(model.rowsShowing(*path), QList<int>{3});
    expectRowsMatchTheirClips(model);
}

TEST_F(ClipListChangesTest, ACopyArrivingWhileThePanelShowsKeepsTheRowsOnScreenAndTheFocus)
{
    struct Case
    {
        const char *what;
        int focusedRow;                                     // moved to with the arrow keys
        std::function<void(ClipListChangesTest &t)> change; // while the panel shows
        int rowsAbove;                                      // rows that came (+) or went (-) above the screen
    };
    const Case cases[] = {
        {"a copy on top of a list scrolled down", 25, [](auto &t) { t.record({"new"}); }, 1},
        {"two copies on top", 25, [](auto &t) { t.record({"new", "newer"}); }, 2},
        {"a clip above the screen deleted", 25, [](auto &t) { t.history.deleteClips({t.clipOf("clip 38").id}); }, -1},
        {"a copy on top of a list at its top: it shows", 0, [](auto &t) { t.record({"new"}); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        history.setClips({});
        for (int i = 0; i < 40; ++i)
            record({QString("clip %1").arg(i)});
        showView();
        for (int i = 0; i < c.focusedRow; ++i)
            view().move(1);
        QScrollBar &bar = *list().verticalScrollBar();
        ASSERT_EQ(bar.value() > 0, c.focusedRow > 0);
        const int rowHeight = list().visualRect(model().index(0, 0)).height();
        const QModelIndex top = list().indexAt(QPoint(0, 0));
        ASSERT_TRUE(top.isValid());
        const QUuid topClip = model().clipAt(top.row()).id;
        const int topY = list().visualRect(top).top();
        const int scrolled = bar.value();
        const std::optional<QUuid> focused = view().focusedID();
        ASSERT_TRUE(focused);
        QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);

        c.change(*this);

        EXPECT_TRUE(reset.isEmpty());
        // The focused clip stays focused and selected, wherever its row went.
        EXPECT_EQ(view().focusedID(), focused);
        const int focusedRow = model().rowOf(*focused);
        EXPECT_EQ(focusedRow, c.focusedRow + (c.focusedRow > 0 ? c.rowsAbove : 1));
        EXPECT_TRUE(model().isSelected(focusedRow));
        // The rows on screen haven't moved: the list scrolled by what came or went above them.
        EXPECT_EQ(bar.value(), scrolled + c.rowsAbove * rowHeight);
        if (c.focusedRow > 0) {
            const QModelIndex topNow = list().indexAt(QPoint(0, 0));
            ASSERT_TRUE(topNow.isValid());
            EXPECT_EQ(model().clipAt(topNow.row()).id, topClip);
            EXPECT_EQ(list().visualRect(topNow).top(), topY);
        } else {
            EXPECT_EQ(model().clipAt(list().indexAt(QPoint(0, 0)).row()).text, "new");
        }
    }
}

TEST_F(ClipListChangesTest, CopiesWhileThePanelIsHiddenAreListedOnceWhenItShows)
{
    record({"a", "b"});
    showView();
    view().hide();
    RowSignals row(model());
    int selectionChanges = 0;
    QObject::connect(&view(), &ClipboardHistoryView::selectionChanged, [&] { ++selectionChanges; });

    record({"c", "d", "e"});
    history.deleteClips({clipOf("a").id});
    EXPECT_TRUE(row.seen.isEmpty());
    EXPECT_EQ(selectionChanges, 0);
    EXPECT_EQ(rows(), (QStringList{"b", "a"}));

    view().show();
    EXPECT_EQ(row.seen, (QStringList{"removed 1..1", "inserted 0..2"}));
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(rows(), (QStringList{"e", "d", "c", "b"}));
    EXPECT_EQ(view().findChild<QLabel *>("clipCount")->text(), "4");

    // Shown again by the panel: started afresh, listed once, the first clip focused.
    view().hide();
    record({"f"});
    row.seen.clear();
    session.begin();
    view().show();
    EXPECT_EQ(steps(row.seen), QStringList{"inserted 0..0"});
    EXPECT_EQ(rows(), (QStringList{"f", "e", "d", "c", "b"}));
    EXPECT_EQ(view().focusedID(), clipOf("f").id);
    EXPECT_TRUE(model().isSelected(0));
}
