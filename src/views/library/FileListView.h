#pragma once

#include <QList>
#include <QTableView>
#include <QUuid>

#include <optional>

class FileListDelegate;
class FileListModel;
class LibraryCommands;
class LibraryQueries;
class LibraryState;
class ShelfControl;
class QMenu;
class TrashDropAnimation;

// The library's result files as a table of Name, Kind, Size, Modified and Location, in the
// view model's order and never sorted by the table. The table's row selection and the view
// model's selection are kept in step both ways; a right-click acts on the clicked row, or on
// the whole selection when the row is in it, without changing the selection; a double-click
// opens those files.
class FileListView : public QTableView
{
    Q_OBJECT

public:
    struct ColumnWidth
    {
        int minimum;
        int ideal;
    };
    static constexpr ColumnWidth columnWidths[] = {{180, 280}, {80, 100}, {70, 90}, {120, 150}, {160, 240}};

    // Shows the results with the selection and the moves to the Trash from `state`; clicks and
    // the file menu act through `commands`; the menu's Add to Shelf reads the selected files from
    // `queries` and hands them to `shelf` (none: the item is off).
    FileListView(const LibraryState &state, LibraryCommands &commands, const LibraryQueries &queries,
                 ShelfControl *shelf, QWidget *parent = nullptr);
    ~FileListView() override;

    FileListModel &files() const { return *m_files; }
    FileListDelegate &cells() const { return *m_delegate; }

    // The files a right-click or double-click on the row is about: that row, or every selected
    // row (in the list's order) when the row is selected; none for a row of -1.
    QList<QUuid> clickedFiles(int row) const;
    // The image id for a context menu about these files: set only for one file that is an image.
    std::optional<QUuid> imageFileID(const QList<QUuid> &fileIDs) const;

    // The file context menu about these files (FileActionsMenu), parented to the list; its
    // actions first make them the selection. Null for no files.
    QMenu *contextMenu(const QList<QUuid> &fileIDs);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void selectionFromModel();
    void selectionToModel();
    void open(const QModelIndex &index);
    void keepMinimumWidth(int column, int oldSize, int newSize);

    const LibraryState &m_state;
    LibraryCommands &m_commands;
    const LibraryQueries &m_queries;
    ShelfControl *m_shelf;
    FileListModel *m_files;
    FileListDelegate *m_delegate;
    TrashDropAnimation *m_trash;
    bool m_syncing = false;
};
