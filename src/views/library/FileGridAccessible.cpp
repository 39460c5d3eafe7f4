/*
 * Presents the painted file grid to screen readers as a list with one item per model row.
 * install() registers a factory with Qt, which then creates this interface for a grid on demand.
 * Names, descriptions and selection are read from the grid's model at each request, so no copy can
 * go stale, and changes to the model's rows or layout are passed on through itemsReordered().
 */
#include "views/library/FileGridAccessible.h"

#include "views/library/FileGridView.h"
#include "views/library/FileListModel.h"

#include <QUuid>

namespace {

QAccessibleInterface *makeFileGridElement(const QString &className, QObject *object)
{
    // Qt offers other classes to the factory as well; null leaves those to other factories. The
    // text must match the class name that Qt's meta-object reports, so renaming the class means
    // changing it here.
    if (className != QLatin1String("FileGridView"))
        return nullptr;
    auto *grid = qobject_cast<FileGridView *>(object);
    return grid ? new FileGridAccessible(grid) : nullptr;
}

} // namespace

FileGridAccessible::FileGridAccessible(FileGridView *grid)
    : PaintedItemsAccessible(grid, QAccessible::List, QAccessible::ListItem)
{
    // Readers hear of the grid's changes while it lives.
    const FileListModel *files = &grid->files();
    // Captures the grid and not this interface, and uses the grid as context, so the connections
    // depend on the grid's lifetime alone.
    const auto reordered = [grid] { itemsReordered(grid); };
    QObject::connect(files, &QAbstractItemModel::modelReset, grid, reordered);
    QObject::connect(files, &QAbstractItemModel::rowsInserted, grid, reordered);
    QObject::connect(files, &QAbstractItemModel::rowsRemoved, grid, reordered);
    QObject::connect(files, &QAbstractItemModel::rowsMoved, grid, reordered);
    QObject::connect(files, &QAbstractItemModel::layoutChanged, grid, reordered);
}

void FileGridAccessible::install()
{
    // Must run before Qt first asks for a grid's interface.
    QAccessible::installFactory(&makeFileGridElement);
}

FileGridView *FileGridAccessible::grid() const
{
    // The cast needs no check because the constructor accepts nothing but a FileGridView.
    return static_cast<FileGridView *>(widget());
}

QVariant FileGridAccessible::data(int index, int role) const
{
    const FileListModel &files = grid()->files();
    // The name column stands for the whole file, so an item's index is its row.
    return files.data(files.index(index, FileListModel::nameColumn), role);
}

int FileGridAccessible::itemCount() const
{
    return grid()->files().rowCount();
}

QString FileGridAccessible::itemKey(int index) const
{
    // The key is the file's id and not its row, so it still names the same file after a reorder.
    // indexOfKey() reads it back.
    return data(index, FileListModel::fileIDRole).toUuid().toString(QUuid::WithoutBraces);
}

QString FileGridAccessible::itemName(int index) const
{
    return data(index, Qt::AccessibleTextRole).toString();
}

QString FileGridAccessible::itemDescription(int index) const
{
    return data(index, Qt::AccessibleDescriptionRole).toString();
}

QRect FileGridAccessible::itemRect(int index) const
{
    const FileListModel &files = grid()->files();
    const QWidget *viewport = grid()->viewport();
    // visualRect() is relative to the viewport, so the viewport's offset in the grid is added:
    // with an offset of (1, 1), a tile at (10, 20) is reported at (11, 21).
    return grid()->visualRect(files.index(index, FileListModel::nameColumn))
        .translated(viewport->mapTo(grid(), QPoint(0, 0)));
}

bool FileGridAccessible::itemSelected(int index) const
{
    return data(index, FileListModel::selectedRole).toBool();
}

int FileGridAccessible::indexOfKey(const QString &key) const
{
    // fromString() accepts the form without braces; text that isn't an id becomes a null QUuid.
    return grid()->files().rowOf(QUuid::fromString(key));
}
