// The file grid over a real view model: tiles in the model's order, the pointer's selection
// rules, the marquee, the drag payload and the context menu's files.

#include "views/library/FileGridView.h"
#include "support/LibraryViewFixture.h"
#include "views/common/FileDrag.h"
#include "views/library/FileListModel.h"
#include "views/library/FileTileDelegate.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "DarkPalette.h"

using namespace std::chrono_literals;

namespace {

// The file menu a view has popped up, if any.
QMenu *shownMenu(QWidget &view)
{
    for (QMenu *menu : view.findChildren<QMenu *>(QStringLiteral("fileActionsMenu")))
        if (menu->isVisible())
            return menu;
    return nullptr;
}

class FileGridViewTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        addRoot(QStringLiteral("/home/me/Downloads"),
                {SeedFile(QStringLiteral("a-report.pdf"), 5'000'000, 1),
                 SeedFile(QStringLiteral("b-photo.jpg"), 2'000, 2, FileCategory::images),
                 SeedFile(QStringLiteral("c-song.mp3"), 4'200'000, 3, FileCategory::audio),
                 SeedFile(QStringLiteral("d-movie.mp4"), 900'000'000, 4, FileCategory::videos),
                 SeedFile(QStringLiteral("e-archive.zip"), 12'000, 5, FileCategory::archives),
                 SeedFile(QStringLiteral("f-notes.txt"), 300, 6)});
        reload();
        showAll();
        grid = std::make_unique<FileGridView>(*model, *model, *model, model->shelf());
        grid->resize(700, 600);
        grid->show();
    }

    // Lists every seeded file, newest first, as the file browser does.
    void showAll()
    {
        FileRepository::DownloadAgentGroup everything;
        for (const auto &record : repository.allAvailableFiles())
            everything.fileIDs.append(record->id());
        model->showDownloadApp(everything);
    }

    QUuid id(int row) const { return model->files()[row]->id(); }
    QPoint centre(int row) const { return grid->visualRect(grid->files().index(row)).center(); }

    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : button,
                          type == QEvent::MouseMove ? Qt::MouseButtons(button) : buttons, modifiers);
        QApplication::sendEvent(grid->viewport(), &event);
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, modifiers);
        clock.advance(1s); // the next click is not the second of a double-click
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
        send(QEvent::MouseMove, to, Qt::LeftButton, modifiers);
    }

    QSet<QUuid> ids(std::initializer_list<int> rows) const
    {
        QSet<QUuid> set;
        for (int row : rows)
            set.insert(id(row));
        return set;
    }

    std::unique_ptr<FileGridView> grid;
};

} // namespace

TEST_F(FileGridViewTest, TilesFollowTheModelOrderWithTheirTexts)
{
    ASSERT_EQ(grid->files().rowCount(), 6);
    // Newest first: the default sort.
    const FileListModel &files = grid->files();
    EXPECT_EQ(files.index(0).data().toString(), QStringLiteral("a-report.pdf"));
    EXPECT_EQ(files.index(0).data(FileListModel::sizeAndDateRole).toString(), QStringLiteral("5 MB · Dec 31, 2025"));
    EXPECT_EQ(files.index(3).data(FileListModel::sizeAndDateRole).toString(), QStringLiteral("900 MB · Dec 28, 2025"));

    // 700 wide: four columns, left to right, then the next line.
    EXPECT_EQ(grid->gridLayout().columns, 4);
    for (int row = 1; row < 4; ++row)
        EXPECT_GT(grid->tileRect(row).left(), grid->tileRect(row - 1).right());
    EXPECT_GT(grid->tileRect(4).top(), grid->tileRect(0).bottom());
    EXPECT_EQ(grid->tileRect(4).left(), grid->tileRect(0).left());
    // The grid is centred in the width.
    EXPECT_NEAR(grid->tileRect(0).left() - 0, grid->viewport()->width() - grid->tileRect(3).right() - 1, 2);

    saveArtifact(*grid, QStringLiteral("grid-light"));
}

TEST_F(FileGridViewTest, AvailabilityDecidesBadgeDimmingAndNameColour)
{
    model->files()[0]->setAvailability(AvailabilityState::cloudOnly);
    model->files()[1]->setAvailability(AvailabilityState::unavailable);
    model->files()[2]->setAvailability(AvailabilityState::missing);
    const FileListModel &files = grid->files();
    struct Expect
    {
        bool cloud, dimmed, secondary;
    };
    const Expect expected[] = {{true, false, false}, {false, true, true}, {false, false, true}, {false, false, false}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = files.index(row);
        EXPECT_EQ(index.data(FileListModel::cloudOnlyRole).toBool(), expected[row].cloud);
        EXPECT_EQ(index.data(FileListModel::dimmedRole).toBool(), expected[row].dimmed);
        EXPECT_EQ(index.data(FileListModel::secondaryNameRole).toBool(), expected[row].secondary);
    }
    EXPECT_TRUE(files.index(1).data(FileListModel::fillsPreviewRole).toBool()); // image
    EXPECT_TRUE(files.index(3).data(FileListModel::fillsPreviewRole).toBool()); // video
    EXPECT_FALSE(files.index(0).data(FileListModel::fillsPreviewRole).toBool());
    EXPECT_EQ(files.index(0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("a-report.pdf, 5 MB · Dec 31, 2025"));

    // The cloud badge sits at the well's top-trailing corner, with no words of a cloud drive.
    const QRect tile = grid->visualRect(files.index(0));
    const QPoint badge = FileTileDelegate::badgeRect(tile).center().toPoint();
    EXPECT_GT(badge.x(), tile.center().x());
    EXPECT_LT(badge.y(), tile.top() + 40);
    EXPECT_EQ(grid->helpText(badge), QString());
    EXPECT_EQ(grid->helpText(tile.center()), QString());
    grid->viewport()->update();
    saveArtifact(*grid, QStringLiteral("grid-availability"));
}

TEST_F(FileGridViewTest, ClicksSelectThroughTheViewModel)
{
    click(centre(1));
    EXPECT_EQ(model->selectedFileIDs(), ids({1}));
    click(centre(3), Qt::ControlModifier);
    EXPECT_EQ(model->selectedFileIDs(), ids({1, 3}));
    click(centre(1), Qt::ControlModifier);
    EXPECT_EQ(model->selectedFileIDs(), ids({3}));
    click(centre(5), Qt::ShiftModifier);
    EXPECT_EQ(model->selectedFileIDs(), ids({1, 2, 3, 4, 5})); // from the anchor, the last toggled file
    click(centre(0));
    EXPECT_EQ(model->selectedFileIDs(), ids({0}));

    // Empty space (the padding above the first line) clears the selection.
    click(QPoint(5, 5));
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
}

TEST_F(FileGridViewTest, SelectedTileIsPaintedDifferently)
{
    const QRect tile = grid->visualRect(grid->files().index(0));
    const QPoint probe(tile.center().x(), tile.bottom() - 1);
    const QColor before = grid->viewport()->grab().toImage().pixelColor(probe);
    click(centre(0));
    const QColor after = grid->viewport()->grab().toImage().pixelColor(probe);
    EXPECT_NE(before, after);
    saveArtifact(*grid, QStringLiteral("grid-selected"));
}

TEST_F(FileGridViewTest, DoubleClickSelectsTheTileAloneAndOpensIt)
{
    model->setSelection(ids({0, 1, 2}));
    send(QEvent::MouseButtonPress, centre(1), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre(1), Qt::LeftButton);
    clock.advance(100ms);
    send(QEvent::MouseButtonDblClick, centre(1), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre(1), Qt::LeftButton);

    EXPECT_EQ(model->selectedFileIDs(), ids({1}));
    EXPECT_EQ(fileActions.calls, QStringList{QStringLiteral("open /home/me/Downloads/b-photo.jpg")});
    // The window's rule for releases on empty space, run for this release, keeps it.
    model->clickEnded(clock.uptime());
    EXPECT_EQ(model->selectedFileIDs(), ids({1}));
}

TEST_F(FileGridViewTest, LongPressEntersSelectionModeUnlessThePointerMoves)
{
    send(QEvent::MouseButtonPress, centre(2), Qt::LeftButton);
    clock.advance(400ms);
    EXPECT_TRUE(model->isSelectionMode());
    EXPECT_EQ(model->selectedFileIDs(), ids({2}));
    send(QEvent::MouseButtonRelease, centre(2), Qt::LeftButton);
    EXPECT_EQ(model->selectedFileIDs(), ids({2})); // the release is no click
    saveArtifact(*grid, QStringLiteral("grid-selection-mode"));

    // In selection mode a click toggles.
    click(centre(4));
    EXPECT_EQ(model->selectedFileIDs(), ids({2, 4}));
    model->endSelectionMode();

    // Moving further than 10 points before the hold ends cancels it.
    grid->gestures().setSettings({.dragDistance = 1000});
    send(QEvent::MouseButtonPress, centre(5), Qt::LeftButton);
    send(QEvent::MouseMove, centre(5) + QPoint(11, 0), Qt::LeftButton);
    clock.advance(1s);
    EXPECT_FALSE(model->isSelectionMode());
}

TEST_F(FileGridViewTest, MarqueeReplacesOrAddsToTheSelection)
{
    const QPoint empty(3, 3);
    // Without modifiers: only the touched tiles, recomputed as the band changes.
    model->setSelection(ids({5}));
    drag(empty, centre(1));
    EXPECT_EQ(model->selectedFileIDs(), ids({0, 1}));
    ASSERT_TRUE(grid->marqueeRect().has_value());
    send(QEvent::MouseMove, centre(0), Qt::LeftButton);
    EXPECT_EQ(model->selectedFileIDs(), ids({0})); // shrunk: tile 1 leaves again
    clock.advance(std::chrono::milliseconds(200));
    send(QEvent::MouseButtonRelease, centre(0), Qt::LeftButton);
    EXPECT_FALSE(grid->marqueeRect().has_value());
    model->clickEnded(clock.uptime());                // the window's rule for a release outside files
    EXPECT_EQ(model->selectedFileIDs(), ids({0})); // survives the release

    // With Ctrl at the start the earlier selection is the base; keys later change nothing.
    model->setSelection(ids({5}));
    drag(empty, centre(1), Qt::ControlModifier);
    EXPECT_EQ(model->selectedFileIDs(), ids({0, 1, 5}));
    send(QEvent::MouseMove, centre(0), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(model->selectedFileIDs(), ids({0, 5}));
    send(QEvent::MouseButtonRelease, centre(0), Qt::LeftButton);
    EXPECT_EQ(model->selectedFileIDs(), ids({0, 5}));

    // A band that touches nothing, without modifiers, clears the selection.
    drag(empty, empty + QPoint(6, 6));
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
    send(QEvent::MouseButtonRelease, empty + QPoint(6, 6), Qt::LeftButton);

    // Less than 4 points is a click on empty space.
    model->setSelection(ids({2}));
    drag(empty, empty + QPoint(2, 1));
    EXPECT_FALSE(grid->marqueeRect().has_value());
    send(QEvent::MouseButtonRelease, empty + QPoint(2, 1), Qt::LeftButton);
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
}

TEST_F(FileGridViewTest, MarqueeIsDrawnWhileDragging)
{
    drag(QPoint(3, 3), centre(5));
    saveArtifact(*grid, QStringLiteral("grid-marquee"));
    EXPECT_EQ(model->selectedFileIDs(), ids({0, 1, 4, 5}));
    send(QEvent::MouseButtonRelease, centre(5), Qt::LeftButton);
}

TEST_F(FileGridViewTest, ContextMenuIsAboutTheTileOrTheSelectionHoldingIt)
{
    const auto titles = [this](int row) {
        QStringList list;
        for (QAction *action : grid->contextMenu(id(row))->actions())
            if (!action->isSeparator())
                list.append(action->text());
        return list;
    };
    model->setSelection(ids({0, 2, 3}));

    // Outside the selection: the tile alone; an image offers Copy Text.
    EXPECT_EQ(grid->menuTarget(id(1)), (FileGridView::MenuTarget{id(1), 1, id(1)}));
    EXPECT_EQ(titles(1),
              (QStringList{"Open", "Preview", "Show in Folder", "Copy Path", "Copy Text", "Add to Shelf",
                           "Move to Trash"}));
    // Inside a selection of three: plural titles, no Copy Text.
    EXPECT_EQ(grid->menuTarget(id(2)), (FileGridView::MenuTarget{id(2), 3, std::nullopt}));
    EXPECT_EQ(titles(2),
              (QStringList{"Open 3 Items", "Preview", "Show in Folder", "Copy 3 Paths", "Add 3 Items to Shelf",
                           "Move 3 Items to Trash"}));
    // An image alone in the selection still offers Copy Text; a non-image never does.
    EXPECT_FALSE(titles(0).contains(QStringLiteral("Copy Text")));

    // Choosing an action inside the selection keeps all three selected.
    grid->contextMenu(id(2))->findChild<QAction *>(QStringLiteral("copyPathAction"))->trigger();
    EXPECT_EQ(model->selectedFileIDs(), ids({0, 2, 3}));
    // Outside it, the tile becomes the only selection first.
    grid->contextMenu(id(1))->findChild<QAction *>(QStringLiteral("copyPathAction"))->trigger();
    EXPECT_EQ(model->selectedFileIDs(), ids({1}));
    EXPECT_EQ(clipboard.texts.last(), QStringLiteral("/home/me/Downloads/b-photo.jpg"));

    // A right press on a tile opens the menu without touching the selection.
    send(QEvent::MouseButtonPress, centre(4), Qt::RightButton);
    send(QEvent::MouseButtonRelease, centre(4), Qt::RightButton);
    EXPECT_EQ(model->selectedFileIDs(), ids({1}));
    QMenu *open = shownMenu(*grid);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->actions().first()->text(), QStringLiteral("Open"));
    open->close();
}

TEST_F(FileGridViewTest, DragPayloadCarriesOneExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo one.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    std::unique_ptr<QMimeData> payload(FileDrag::mimeData(path));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_EQ(std::unique_ptr<QMimeData>(FileDrag::mimeData(dir.filePath(QStringLiteral("gone.jpg")))), nullptr);

    // Moving a pressed tile starts the drag of that tile alone, whatever the selection; the
    // seeded files don't exist, so no drag runs here, and nothing else happens.
    model->setSelection(ids({0, 1}));
    send(QEvent::MouseButtonPress, centre(2), Qt::LeftButton);
    send(QEvent::MouseMove, centre(2) + QPoint(30, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centre(2) + QPoint(30, 0), Qt::LeftButton);
    EXPECT_EQ(model->selectedFileIDs(), ids({0, 1}));
}

TEST_F(FileGridViewTest, DarkPaletteScreenshot)
{
    const QPalette dark = darkPalette();
    grid->setPalette(dark);
    model->setSelection(ids({1, 2}));
    model->files()[4]->setAvailability(AvailabilityState::cloudOnly);
    saveArtifact(*grid, QStringLiteral("grid-dark"));
    EXPECT_EQ(grid->files().rowCount(), 6);
}
