// The file list over a real view model: columns and texts, the selection kept in step both
// ways, and what right-clicks and double-clicks act on.

#include "views/library/FileListView.h"
#include "support/LibraryViewFixture.h"
#include "views/library/FileListDelegate.h"
#include "views/library/FileListModel.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>

#include "DarkPalette.h"

namespace {

// The file menu a view has popped up, if any.
QMenu *shownMenu(QWidget &view)
{
    // A menu that was built but never popped up, or one already closed, can carry the same object
    // name as the popup, so being visible decides which one counts.
    for (QMenu *menu : view.findChildren<QMenu *>(QStringLiteral("fileActionsMenu")))
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// Four seeded files in one list view, addressed by row number: row 0 is report.pdf, row 1
// photo.jpg, row 2 song.mp3 and row 3 the long name. The tests depend on this order.
class FileListViewTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        // The rows come out in the order of the third seed number, 1 to 4. Changing these numbers,
        // or adding a file between them, shifts the rows the tests click on.
        addRoot(QStringLiteral("/home/me/Downloads"),
                {SeedFile(QStringLiteral("report.pdf"), 5'000'000, 1),
                 SeedFile(QStringLiteral("photo.jpg"), 2'000, 2, FileCategory::images),
                 SeedFile(QStringLiteral("song.mp3"), 4'200'000, 3, FileCategory::audio),
                 SeedFile(QStringLiteral("a very long name of a file that goes on and on.txt"), 300, 4)});
        reload();
        // One group holding the id of each available file makes a single place that lists all
        // four, whatever their category.
        FileRepository::DownloadAgentGroup everything;
        for (const auto &record : repository.allAvailableFiles())
            everything.fileIDs.append(record->id());
        model->showDownloadApp(everything);
        list = std::make_unique<FileListView>(*model, *model, *model, model->shelf());
        list->resize(900, 300);
        list->show();
    }

    // This reads the view model's list, while text() and cell() read the view's own, so a row
    // means the same file in both only while the view mirrors the order. The row must exist.
    QUuid id(int row) const { return model->files()[row]->id(); }
    QString text(int row, int column) const { return list->files().index(row, column).data().toString(); }
    // visualRect() answers in viewport coordinates, which is why the mouse events built from it go
    // to viewport() and not to the list itself.
    QPoint cell(int row, int column = 0) const { return list->visualRect(list->files().index(row, column)).center(); }
    QSet<QUuid> tableSelection() const
    {
        QSet<QUuid> ids;
        // selectedRows() reports a row only when all its columns are selected, so a row with a
        // single selected cell would be missing from the set.
        for (const QModelIndex &index : list->selectionModel()->selectedRows())
            ids.insert(id(index.row()));
        return ids;
    }
    // QTest delivers just the mouse events, so the context menu event is sent by hand. It comes
    // between press and release, so that a press that wrongly changed the selection would show up
    // in the test.
    void rightClick(QPoint at)
    {
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    }

    std::unique_ptr<FileListView> list;
};

} // namespace

TEST_F(FileListViewTest, ColumnsShowTheFilesInTheModelsOrder)
{
    const FileListModel &files = list->files();
    ASSERT_EQ(files.columnCount(), 5);
    QStringList titles;
    for (int column = 0; column < 5; ++column)
        titles.append(files.headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(titles, (QStringList{"Name", "Kind", "Size", "Modified", "Location"}));
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(list->horizontalHeader()->sectionSize(column), FileListView::columnWidths[column].ideal) << column;
    EXPECT_GE(list->horizontalHeader()->sectionSize(4), FileListView::columnWidths[4].ideal); // takes the rest

    EXPECT_EQ(text(0, 0), QStringLiteral("report.pdf"));
    // Sizes use decimal units: 5'000'000 bytes are 5 MB, and 4'200'000 in row 2 are 4.2 MB.
    EXPECT_EQ(text(0, 2), QStringLiteral("5 MB"));
    // Only the date is compared; the time of day after the comma is left open.
    EXPECT_TRUE(text(0, 3).startsWith(QStringLiteral("Dec 31, 2025, "))) << text(0, 3).toStdString();
    EXPECT_EQ(text(0, 4), QStringLiteral("/home/me/Downloads/report.pdf"));
    EXPECT_EQ(text(1, 0), QStringLiteral("photo.jpg"));
    EXPECT_EQ(text(2, 2), QStringLiteral("4.2 MB"));
    EXPECT_FALSE(text(0, 1).isEmpty());

    // The header does not sort.
    QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list->horizontalHeader()->sectionViewportPosition(0) + 20, 5));
    // Sorting by name would put "a very long name…" first when ascending and song.mp3 first when
    // descending, so report.pdf still in row 0 shows that the click sorted nothing.
    EXPECT_EQ(text(0, 0), QStringLiteral("report.pdf"));
    EXPECT_FALSE(list->isSortingEnabled());
    saveArtifact(*list, QStringLiteral("list-light"));
}

TEST_F(FileListViewTest, SelectionFollowsBothWays)
{
    // Model to table.
    model->setSelection({id(0), id(2)});
    EXPECT_EQ(tableSelection(), (QSet<QUuid>{id(0), id(2)}));
    model->select(std::nullopt);
    EXPECT_TRUE(tableSelection().isEmpty());

    // Table to model: plain, Ctrl and Shift clicks on rows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(1));
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{id(1)});
    EXPECT_EQ(model->selectedFileID(), id(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(3));
    EXPECT_EQ(model->selectedFileIDs(), (QSet<QUuid>{id(1), id(3)}));
    // Shift extends from the row clicked last, which is row 3 after the Ctrl click, so rows 0 to 3
    // are selected. An anchor left on row 1 would reach only rows 0 and 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(0));
    EXPECT_EQ(model->selectedFileIDs(), (QSet<QUuid>{id(0), id(1), id(2), id(3)}));
    EXPECT_EQ(tableSelection(), model->selectedFileIDs());

    // A single row leaves selection mode, as a plain selection does.
    model->beginSelectionMode(id(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(0));
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{id(0)});
    saveArtifact(*list, QStringLiteral("list-selected"));
}

TEST_F(FileListViewTest, RightClickActsOnTheRowOrTheSelectionHoldingIt)
{
    // Builds the menu without popping it up and reads its titles. The list of files must not be
    // empty, as contextMenu() then returns null.
    const auto titles = [this](const QList<QUuid> &files) {
        QStringList names;
        for (QAction *action : list->contextMenu(files)->actions())
            if (!action->isSeparator())
                names.append(action->text());
        return names;
    };
    model->setSelection({id(0), id(2)});

    // Outside the selection: that row only, and the selection stays until an action runs.
    EXPECT_EQ(list->clickedFiles(1), QList<QUuid>{id(1)});
    EXPECT_TRUE(titles({id(1)}).contains(QStringLiteral("Copy Text"))); // a single image
    rightClick(cell(1));
    // Neither the press nor the open menu has taken row 1 into the selection; triggering the
    // action below is what moves it there.
    EXPECT_EQ(model->selectedFileIDs(), (QSet<QUuid>{id(0), id(2)}));
    QMenu *shown = shownMenu(*list);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->actions().first()->text(), QStringLiteral("Open"));
    shown->findChild<QAction *>(QStringLiteral("copyPathAction"))->trigger();
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{id(1)});
    shown->close();

    // Inside it: the whole selection, in list order, with plural titles and no Copy Text.
    model->setSelection({id(0), id(2)});
    // Row 2 is the one clicked, yet row 0 comes first: the order is that of the list, not of the
    // click.
    EXPECT_EQ(list->clickedFiles(2), (QList<QUuid>{id(0), id(2)}));
    EXPECT_EQ(titles({id(0), id(2)}),
              (QStringList{"Open 2 Items", "Preview", "Show in Folder", "Copy 2 Paths", "Add 2 Items to Shelf",
                           "Move 2 Items to Trash"}));
    EXPECT_FALSE(titles({id(0)}).contains(QStringLiteral("Copy Text"))); // not an image

    // The empty area gives no menu.
    EXPECT_EQ(list->clickedFiles(-1), QList<QUuid>{});
    EXPECT_EQ(list->contextMenu({}), nullptr);
}

TEST_F(FileListViewTest, DoubleClickOpensTheClickedFiles)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell(2));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(2));
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{id(2)});
    // Exactly one call: the single click before must not open the file, and the double-click must
    // not open it twice.
    EXPECT_EQ(fileActions.calls, QStringList{QStringLiteral("open /home/me/Downloads/song.mp3")});
}

TEST_F(FileListViewTest, OnlyTheNameCellDimsAndCloudFilesCarryTheSymbol)
{
    // The records change after the list was built and without a reload. Row 0 becomes the cloud
    // file and row 1 the unavailable one; row 2 stays as it was, for comparison.
    model->files()[0]->setAvailability(AvailabilityState::cloudOnly);
    model->files()[1]->setAvailability(AvailabilityState::unavailable);
    const FileListModel &files = list->files();
    EXPECT_TRUE(files.index(1, 0).data(FileListModel::dimmedRole).toBool());

    // Both checks use the rectangle of row 0, so the file's availability is the only thing that
    // differs between them.
    QStyleOptionViewItem option;
    option.rect = list->visualRect(files.index(0, 0));
    option.fontMetrics = list->fontMetrics();
    EXPECT_FALSE(list->cells().cloudSymbolRect(option, files.index(0, 0)).isEmpty());
    EXPECT_TRUE(list->cells().cloudSymbolRect(option, files.index(2, 0)).isEmpty());
    // The symbol brings no words of a cloud drive.
    const QPoint symbol = list->cells().cloudSymbolRect(option, files.index(0, 0)).center();
    QHelpEvent help(QEvent::ToolTip, symbol, list->viewport()->mapToGlobal(symbol));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QString());

    // The unavailable row's name is drawn fainter than a normal one; its other cells are not.
    list->viewport()->update();
    const QImage shot = list->viewport()->grab().toImage();
    // Finds the darkest grey in an area, starting from white. This measures text only where it is
    // dark on a light ground. The bounds are inclusive because bottom() and right() of a QRect are
    // its last pixels.
    auto darkest = [&shot](const QRect &area) {
        int value = 255;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                value = std::min(value, qGray(shot.pixel(x, y)));
        return value;
    };
    // The first 28 pixels and a 2-pixel edge are cut off, so what is drawn there cannot decide the
    // comparison of the names.
    const QRect normalName = list->visualRect(files.index(2, 0)).adjusted(28, 2, -2, -2);
    const QRect dimmedName = list->visualRect(files.index(1, 0)).adjusted(28, 2, -2, -2);
    EXPECT_GT(darkest(dimmedName), darkest(normalName));
    EXPECT_EQ(darkest(list->visualRect(files.index(1, 2))), darkest(list->visualRect(files.index(2, 2))));
    saveArtifact(*list, QStringLiteral("list-availability"));
}

TEST_F(FileListViewTest, DarkPaletteScreenshot)
{
    const QPalette dark = darkPalette();
    list->setPalette(dark);
    model->setSelection({id(1)});
    // The picture is meant to be looked at; the check after it only makes sure that the list still
    // has its rows.
    saveArtifact(*list, QStringLiteral("list-dark"));
    EXPECT_EQ(list->files().rowCount(), 4);
}
