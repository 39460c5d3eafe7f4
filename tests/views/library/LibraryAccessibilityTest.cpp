// What a screen reader reads of the library window's files and notices: each tile of the grid
// and each row of the list as one element named by the file's name, size and date, the cloud
// badge as its description, and the trash notice as one element whose button is its action.

#include "domain/ByteCountFormat.h"
#include "domain/DateText.h"
#include "support/LibraryViewFixture.h"
#include "support/QtPrinters.h"
#include "views/library/FileGridView.h"
#include "views/library/FileListModel.h"
#include "views/library/FileListView.h"
#include "views/library/TrashToastView.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPushButton>

namespace {

class LibraryAccessibilityTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        addRoot(QStringLiteral("/home/me/Downloads"),
                {SeedFile(QStringLiteral("report.pdf"), 5'000'000, 1), SeedFile(QStringLiteral("photo.jpg"), 2'000, 2,
                                                                                  FileCategory::images),
                 SeedFile(QStringLiteral("notes.txt"), 300, 3)});
        reload();
        FileRepository::DownloadAgentGroup everything;
        for (const auto &record : repository.allAvailableFiles())
            everything.fileIDs.append(record->id());
        model->showDownloadApp(everything);
    }

    // The name of every file as the tiles and rows show it: name, size and date.
    QStringList expectedNames() const
    {
        QStringList names;
        for (const auto &file : model->files())
            names.append(file->displayName() + QStringLiteral(", ") + ByteCountFormat::string(file->byteSize())
                         + QStringLiteral(" · ") + DateText::mediumDate(file->modifiedAt()));
        return names;
    }
};

// The names of the cells a reader finds among the view's children, in order; the list's
// header cells and scroll bars are not files.
QStringList cellNames(QAccessibleInterface *view)
{
    QStringList names;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface *child = view->child(i);
        if (child && child->role() != QAccessible::ColumnHeader && child->object() == nullptr)
            names.append(child->text(QAccessible::Name));
    }
    return names;
}

} // namespace

TEST_F(LibraryAccessibilityTest, EachTileOfTheGridIsReadAsNameSizeAndDate)
{
    FileGridView grid(*model, *model, *model, model->shelf());
    grid.resize(700, 600);
    grid.show();
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Files"));

    ASSERT_EQ(model->files().size(), 3);
    EXPECT_EQ(cellNames(view), expectedNames());
    // For example: the PDF of 5 MB, the newest.
    EXPECT_EQ(cellNames(view).first(),
              QStringLiteral("report.pdf, 5 MB · ") + DateText::mediumDate(model->files()[0]->modifiedAt()));

    // A tile's element lies where the tile is painted.
    QAccessibleInterface *first = view->child(0);
    ASSERT_NE(first, nullptr);
    const QRect tile = grid.visualRect(grid.files().index(0));
    EXPECT_EQ(first->rect().center(), grid.viewport()->mapToGlobal(tile.center()));
    const QPoint centre = first->rect().center();
    EXPECT_EQ(view->childAt(centre.x(), centre.y()), first);

    // Selected as the view model's selection says; a tile's element keeps its file.
    QAccessibleInterface *second = view->child(1);
    model->setSelection({model->files()[1]->id(), model->files()[2]->id()});
    EXPECT_FALSE(first->state().selected);
    EXPECT_TRUE(second->state().selected);
    EXPECT_TRUE(view->child(2)->state().selected);
    model->select(model->files()[0]->id());
    EXPECT_TRUE(first->state().selected);
    EXPECT_FALSE(second->state().selected);
    EXPECT_EQ(second->text(QAccessible::Name), expectedNames()[1]);
}

TEST_F(LibraryAccessibilityTest, TheListsNameCellReadsNameSizeAndDateAndTheOtherCellsTheirText)
{
    FileListView list(*model, *model, *model, model->shelf());
    list.resize(900, 300);
    list.show();
    const FileListModel &rows = *qobject_cast<FileListModel *>(list.model());
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(view, nullptr);
    QAccessibleTableInterface *table = view->tableInterface();
    ASSERT_NE(table, nullptr);

    const QStringList names = expectedNames();
    for (int row = 0; row < names.size(); ++row) {
        QAccessibleInterface *name = table->cellAt(row, FileListModel::nameColumn);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(QAccessible::Name), names[row]);
        QAccessibleInterface *kind = table->cellAt(row, FileListModel::kindColumn);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->text(QAccessible::Name),
                  rows.data(rows.index(row, FileListModel::kindColumn), Qt::DisplayRole).toString());
    }
}

TEST_F(LibraryAccessibilityTest, TheTrashNoticeIsOneElementWithItsTextAndUndoAsItsAction)
{
    QWidget host;
    host.resize(800, 500);
    host.show();
    TrashToastView toast(model->trash(), *model, model->clock(), &host);
    model->setTrashToast(TrashToast(1, QStringLiteral("Report.pdf"), true));
    ASSERT_TRUE(toast.isVisible());

    QAccessibleInterface *notice = QAccessible::queryAccessibleInterface(&toast);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->role(), QAccessible::Notification);
    EXPECT_EQ(notice->text(QAccessible::Name), QStringLiteral("Moved \u201CReport.pdf\u201D to Trash"));
    // Its symbol, text and button are not read on their own.
    EXPECT_EQ(notice->childCount(), 0);
    QAccessibleActionInterface *actions = notice->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QStringLiteral("Undo")});
    EXPECT_EQ(actions->localizedActionDescription(QStringLiteral("Undo")), QStringLiteral("Put back (Ctrl+Z)"));

    // A notice of several files offers no undo when it can't be put back.
    model->setTrashToast(TrashToast(3, std::nullopt, false));
    TrashToastView later(model->trash(), *model, model->clock(), &host);
    QAccessibleInterface *laterNotice = QAccessible::queryAccessibleInterface(&later);
    ASSERT_NE(laterNotice, nullptr);
    EXPECT_EQ(laterNotice->text(QAccessible::Name), QStringLiteral("Moved 3 items to Trash"));
    EXPECT_TRUE(laterNotice->actionInterface()->actionNames().isEmpty());
}
