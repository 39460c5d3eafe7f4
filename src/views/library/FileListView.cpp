/*
 * Shows the library's files as table rows and keeps the row selection equal to the ids held in
 * SelectionState. A change in the table runs selectionToModel, which sends the ids through
 * LibraryCommands and then reads the settled set back; a change in the state, a model reset or
 * rows changed in place run selectionFromModel, which rebuilds the row selection from the ids.
 * Both share m_syncing and return early while it is set. Clicks take another path: clickedFiles
 * turns a row into file ids, which become the selection only when a menu action or a double-click
 * acts on them.
 */
#include "views/library/FileListView.h"

#include "app/LibraryCommands.h"
#include "app/LibraryState.h"
#include "views/library/FileActionsMenu.h"
#include "views/library/FileListDelegate.h"
#include "views/library/FileListModel.h"
#include "views/library/TrashDropAnimation.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

FileListView::FileListView(const LibraryState &state, LibraryCommands &commands, const LibraryQueries &queries,
                           ShelfControl *shelf, QWidget *parent)
    : QTableView(parent), m_state(state), m_commands(commands), m_queries(queries), m_shelf(shelf),
      m_files(new FileListModel(state, commands, this)), m_delegate(new FileListDelegate(this)),
      m_trash(new TrashDropAnimation(state.trash(), state.clock(), this))
{
    setObjectName(QStringLiteral("fileList"));
    setAccessibleName(QStringLiteral("Files"));
    setModel(m_files);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setMouseTracking(true);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(FileListDelegate::iconSide + 8);
    QHeaderView *header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header has one minimum for all its sections, so it gets that of the size column, the
    // lowest; keepMinimumWidth enforces the higher ones.
    header->setMinimumSectionSize(columnWidths[FileListModel::sizeColumn].minimum);
    for (int column = 0; column < FileListModel::columnTotal; ++column)
        header->resizeSection(column, columnWidths[column].ideal);
    // Connected after the loop above, so the ideal widths do not pass through keepMinimumWidth.
    connect(header, &QHeaderView::sectionResized, this, &FileListView::keepMinimumWidth);

    // The selection model belongs to the model set above. Another setModel call would bring a new
    // one, without this connection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileListView::selectionToModel);
    connect(&m_state.selection(), &SelectionState::changed, this, [this](SelectionState::Changes what) {
        if (what & SelectionState::Change::files)
            selectionFromModel();
    });
    // A reset empties the table's selection without selectionChanged, so it is rebuilt from the
    // ids. This slot was connected after setModel and so runs after the table's own reset
    // handling.
    connect(m_files, &QAbstractItemModel::modelReset, this, &FileListView::selectionFromModel);
    connect(m_files, &FileListModel::rowsChangedInPlace, this, &FileListView::selectionFromModel);
    connect(this, &QAbstractItemView::doubleClicked, this, &FileListView::open);

    m_delegate->setTrashDrop(m_trash);
    // The cells are drawn on the viewport, so that is the widget to repaint for each frame.
    connect(m_trash, &TrashDropAnimation::frameChanged, viewport(), qOverload<>(&QWidget::update));

    selectionFromModel();
}

FileListView::~FileListView() = default;

void FileListView::keepMinimumWidth(int column, int, int newSize)
{
    if (column < 0 || column >= FileListModel::columnTotal)
        return;
    // A Name column dragged to 150 goes back to 180. The resize emits sectionResized again, and
    // that nested call stops here because 180 is not below the minimum. The last column is exempt,
    // as the header stretches it to fill the remaining width.
    const int minimum = columnWidths[column].minimum;
    if (newSize < minimum && column != FileListModel::columnTotal - 1)
        horizontalHeader()->resizeSection(column, minimum);
}

// Selection, both ways. Each side's change is passed on once: the guard keeps the echo of a
// change from coming back.

void FileListView::selectionFromModel()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const QSet<QUuid> &selected = m_state.selection().selectedFileIDs();
    QItemSelection selection;
    const int lastColumn = FileListModel::columnTotal - 1;
    // Neighbouring selected rows are joined into one range. The loop runs one step past the last
    // row, where `in` is false, to close a run that reaches the end: with rows 1, 2 and 4 of 5
    // selected, it adds 1 to 2 at row 3, and 4 alone at row 5.
    int runStart = -1;
    const int rows = m_files->rowCount();
    for (int row = 0; row <= rows; ++row) {
        const bool in = row < rows && selected.contains(m_files->fileID(row));
        if (in && runStart < 0)
            runStart = row;
        if (!in && runStart >= 0) {
            selection.select(m_files->index(runStart, 0), m_files->index(row - 1, lastColumn));
            runStart = -1;
        }
    }
    // An empty selection clears the table. The selectionChanged sent from here ends in
    // selectionToModel's early return.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (const auto primary = m_state.selection().selectedFileID()) {
        const int row = m_files->rowOf(*primary);
        // NoUpdate moves the current index, where keyboard navigation starts, without touching the
        // rows just selected.
        if (row >= 0)
            selectionModel()->setCurrentIndex(m_files->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    m_syncing = false;
}

void FileListView::selectionToModel()
{
    // Rows leaving in place drop out of the selection here; the view model prunes its own.
    if (m_syncing || m_files->isChangingRows())
        return;
    QSet<QUuid> ids;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        ids.insert(m_files->fileID(index.row()));
    m_syncing = true;
    m_commands.setSelection(ids);
    // Has to be cleared before the call below, which would otherwise return at once.
    m_syncing = false;
    // The model may settle on another set (it keeps only listed files); show what it holds.
    selectionFromModel();
}

// Clicks.

QList<QUuid> FileListView::clickedFiles(int row) const
{
    const QUuid clicked = m_files->fileID(row);
    if (clicked.isNull())
        return {};
    if (!m_state.selection().isSelected(clicked))
        return {clicked};
    // The selected ids are a set without order, so the results are walked to give the list theirs.
    QList<QUuid> ids;
    for (const auto &file : m_state.results().files())
        if (m_state.selection().isSelected(file->id()))
            ids.append(file->id());
    return ids;
}

std::optional<QUuid> FileListView::imageFileID(const QList<QUuid> &fileIDs) const
{
    if (fileIDs.size() != 1)
        return std::nullopt;
    const int row = m_files->rowOf(fileIDs.first());
    if (row < 0 || !m_files->data(m_files->index(row, 0), FileListModel::isImageRole).toBool())
        return std::nullopt;
    return fileIDs.first();
}

void FileListView::mousePressEvent(QMouseEvent *event)
{
    // A right press leaves the selection alone: the menu's action makes its files the
    // selection when it runs.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void FileListView::contextMenuEvent(QContextMenuEvent *event)
{
    int row = -1;
    QPoint at = event->globalPos();
    // A keyboard request points at no row, so the primary selected file stands in and the menu
    // opens at the middle of its first cell. If there is none in the list, the row stays -1, as it
    // does for a click below the last row.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (const auto primary = m_state.selection().selectedFileID())
            row = m_files->rowOf(*primary);
        if (row >= 0)
            at = viewport()->mapToGlobal(visualRect(m_files->index(row, 0)).center());
    } else {
        row = indexAt(viewport()->mapFromGlobal(event->globalPos())).row();
    }
    event->accept();
    if (QMenu *menu = contextMenu(clickedFiles(row)))
        menu->popup(at);
}

QMenu *FileListView::contextMenu(const QList<QUuid> &fileIDs)
{
    if (fileIDs.isEmpty())
        return nullptr;
    const QSet<QUuid> set(fileIDs.begin(), fileIDs.end());
    // The action holds its own copy of the ids, so it works on the files the menu was opened for
    // even if the selection changes meanwhile. The commands are held by pointer and must outlive
    // the menu.
    const auto prepare = [commands = &m_commands, set] { commands->setSelection(set); };
    return FileActionsMenu::create(m_commands, m_queries, m_shelf, fileIDs.size(), prepare, imageFileID(fileIDs), this);
}

void FileListView::open(const QModelIndex &index)
{
    const QList<QUuid> ids = clickedFiles(index.row());
    if (ids.isEmpty())
        return;
    // openSelected takes no ids, so the selection has to be set first.
    m_commands.setSelection(QSet<QUuid>(ids.begin(), ids.end()));
    m_commands.openSelected();
}
