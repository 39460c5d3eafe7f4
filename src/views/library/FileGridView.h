#pragma once

#include "views/library/FileGridLayout.h"
#include "views/common/GestureTracker.h"

#include <QAbstractItemView>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

class FileListModel;
class FileTileDelegate;
class LibraryCommands;
class LibraryQueries;
class LibraryState;
class ShelfControl;
class QMenu;
class QPainter;
class SelectionRingMotion;
class TrashDropAnimation;

// The library's result files as a scrolling grid of tiles, in the view model's order, with
// adaptive columns (FileGridLayout). It paints the selection from the view model and turns
// the pointer into its operations: a click, Ctrl-click or Shift-click on a tile, a
// double-click that opens the file, a long press that enters selection mode, dragging one
// file out, the context menu, and on empty space a click that clears the selection or a
// rubber band (the marquee) that selects the tiles it touches, added to the selection when it
// starts with Shift or Ctrl held. Thumbnails are asked for the tiles on screen only. In
// selection mode every tile carries its check mark; trashed tiles play the drop.
class FileGridView : public QAbstractItemView
{
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr int rowSpacing = 12;
    static constexpr int minimumContentHeight = 400;
    // How far a press on empty space must move to start the marquee.
    static constexpr int marqueeDistance = 4;
    // How long the tiles wait after scrolling stops before they ask for thumbnails.
    static constexpr int thumbnailSettleMs = 40;

    // The files a context menu on a tile is about: the selection when the tile is in it, else
    // the tile alone.
    struct MenuTarget
    {
        QUuid fileID;                     // the tile's file
        qint64 count = 1;                 // how many files the menu acts on
        std::optional<QUuid> imageFileID; // the tile's file when the menu is about it alone and it is an image
        bool operator==(const MenuTarget &) const = default;
    };

    // Shows the results with the selection and the moves to the Trash from `state`; clicks,
    // gestures and the file menu act through `commands`; the menu's Add to Shelf reads the
    // selected files from `queries` and hands them to `shelf` (none: the item is off).
    FileGridView(const LibraryState &state, LibraryCommands &commands, const LibraryQueries &queries,
                 ShelfControl *shelf, QWidget *parent = nullptr);
    ~FileGridView() override;

    FileListModel &files() const { return *m_files; }
    GestureTracker &gestures() { return m_gestures; }

    // Geometry, in content coordinates (the viewport's, scrolled by verticalOffset()).
    FileGridLayout gridLayout() const;
    int tileHeight() const { return m_tileHeight; }
    QRect tileRect(int row) const;
    int contentHeight() const;
    // The rows whose tiles meet the rectangle, in order.
    QList<int> rowsIn(const QRect &contentRect) const;
    // The row of the tile under a viewport point that takes the pointer, or -1 (empty space, or
    // a tile on its way to the Trash).
    int rowAt(const QPoint &viewportPoint) const;
    // The rubber band while a marquee drag is under way.
    std::optional<QRect> marqueeRect() const;

    MenuTarget menuTarget(const QUuid &fileID) const;
    // The help text under a viewport point; empty everywhere today.
    QString helpText(const QPoint &viewportPoint) const;
    // The file context menu of a tile (FileActionsMenu), parented to the grid; its actions
    // first make the tile the selection unless it is selected already.
    QMenu *contextMenu(const QUuid &fileID);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The check mark of selection mode over a tile, as far as it has come in and filled.
    void paintMark(QPainter &painter, const QRect &tile, const QUuid &fileID, bool selected) const;
    // Repaints the check mark of a row, with room for its spring.
    void updateMark(int row);
    struct Marquee
    {
        QSet<QUuid> base; // the selection the rectangle adds to, fixed when the drag starts
        QRect rect;       // content coordinates
    };

    void handle(const GestureTracker::Gesture &gesture);
    void openContextMenu(const QUuid &fileID, const QPoint &globalPos);
    void press(QMouseEvent *event);
    void updateMarquee(const QPoint &viewportPos, Qt::KeyboardModifiers modifiers);
    void setHoverRow(int row);
    void relayout();
    void scheduleThumbnails();
    void requestThumbnails();
    QPoint toContent(const QPoint &viewportPoint) const { return viewportPoint + QPoint(0, verticalOffset()); }

    const LibraryState &m_state;
    LibraryCommands &m_commands;
    const LibraryQueries &m_queries;
    ShelfControl *m_shelf;
    FileListModel *m_files;
    FileTileDelegate *m_delegate;
    GestureTracker m_gestures;
    int m_tileHeight = 0;
    int m_hoverRow = -1;
    std::optional<QPoint> m_emptyPress; // content coordinates of a left press on empty space
    std::optional<Marquee> m_marquee;
    QTimer m_thumbnailTimer;
    TrashDropAnimation *m_trash;
    SelectionRingMotion *m_rings;
};
