#pragma once

#include "shelf/model/ShelfItem.h"
#include "shelf/model/ShelfItems.h"
#include "shelf/views/ShelfGridKeys.h"
#include "shelf/views/ShelfGridLayout.h"
#include "shelf/views/ShelfItemMenu.h"
#include "shelf/views/ShelfItemTile.h"
#include "views/common/MotionCurve.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class Clock;
class ClockAnimation;
class HoverButton;
class ItemRenameField;
class NoteEditor;
class QDropEvent;
class QMenu;
class QMimeData;
class ShelfStore;
class ThumbnailService;

// A shelf's items as a scrolling grid of tiles in shelf order, with adaptive columns
// (ShelfGridLayout). Only the tiles on screen are painted, from the shelf's state at paint
// time, so a shelf of hundreds of items costs no more than a screenful. It turns the pointer
// and the keys into the shelf's operations:
// - a click selects (Ctrl toggles, Shift extends); on the clipboard shelf a plain click also
//   copies the item; a click between the tiles clears the selection;
// - a double-click opens a file or link, or the note of a text;
// - the pointer over a tile shows its Copy and Remove buttons;
// - a drag of a tile hands the item out (copy only), and reorders the shelf live while it
//   passes over the shelf's other tiles;
// - the context menu, the rename field on a tile and the note popover;
// - Ctrl+C, Ctrl+A, Ctrl+Z, Backspace and Delete (ShelfGridKeys).
// Thumbnails are asked for the tiles on screen only, a few at a time, and kept under a byte
// budget; one that arrives for an item no longer on the shelf is dropped.
//
// Changes move on the clock: a tile that comes grows from 60 % and fades in, one that goes
// shrinks and fades out where it was, and the others slide to their new cells (the items'
// spring; a removal and its undo, and a reorder by drag, have springs of their own); the
// selection's fill and border fade. With reduced motion the tiles only fade and the others take
// their places at once. Clicks and keys always act on the laid-out places.
class ShelfGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int rowSpacing = 8;
    static constexpr int thumbnailSide = 160;
    static constexpr int maxThumbnailRequests = 8;
    static constexpr int thumbnailKilobytes = 32 * 1024;

    // What a tile's drag offers: copying only, so that no receiver moves a file off the shelf.
    static constexpr Qt::DropActions dragActions = Qt::CopyAction;

    // Runs one drag of `data` (taking it) offering `actions`; tests replace it.
    using DragStarter = std::function<void(QMimeData *data, const QPixmap &image, Qt::DropActions actions)>;
    // Whether a drop event's drag comes from this process; tests replace it, since an event
    // made in a test has no source.
    using SourceCheck = std::function<bool(const QDropEvent &event)>;

    // How a tile shows now, in content coordinates: its cell, or a place on its way between two
    // cells, scaled about its centre and faded.
    struct TileLook
    {
        QRectF rect;
        qreal scale = 1;
        qreal opacity = 1;
    };

    // The scale a tile comes in from and goes out to.
    static constexpr qreal enteringScale = 0.6;
    // Changes of the items.
    static MotionCurve itemsMotion() { return MotionCurve::spring(0.35, 0.8); }
    // A removal the shelf can undo, and its undo (wherever they are asked for).
    static MotionCurve removalMotion() { return MotionCurve::spring(0.3, 0.825); }
    // The reorder of a tile dragged over the others.
    static MotionCurve reorderMotion() { return MotionCurve::spring(0.3, 0.8); }
    // The selection's fill and border.
    static MotionCurve selectionMotion() { return MotionCurve::easeOut(std::chrono::milliseconds(120)); }

    ShelfGrid(ShelfStore &shelf, Clock &clock, ThumbnailService *thumbnails, ShelfItemMenu::Actions actions,
              QWidget *parent = nullptr);
    ~ShelfGrid() override;

    // Geometry, in content coordinates (the viewport's, scrolled by the vertical offset).
    ShelfGridLayout gridLayout() const;
    QRect cellRect(int row) const;
    int contentHeight() const;
    // The row of the tile under a viewport point, or -1.
    int rowAt(const QPoint &viewportPoint) const;
    // The cell of a row in viewport coordinates.
    QRect viewportRect(int row) const;
    int rowOf(const QUuid &id) const;
    ShelfStore *shelf() const;
    // The size read of a file item when its tile was painted; none before that, and for links
    // and texts.
    std::optional<qint64> knownSize(const QUuid &id) const;

    // Runs a change of the shelf's items that moves with `curve` in place of the items' own
    // spring.
    void withMotion(const MotionCurve &curve, const std::function<void()> &change);
    // Where an item's tile shows now, whether on the shelf or on its way out; none for an item
    // not shown.
    std::optional<TileLook> tileLook(const QUuid &id) const;
    // The items on their way out, oldest removal first.
    QList<QUuid> leavingIDs() const;
    // Whether tiles are on their way.
    bool isMoving() const;
    // How strongly an item's selection look shows now (0 to 1).
    qreal selectionOpacity(const QUuid &id) const;
    bool isFadingSelection() const;

    // View state.
    std::optional<QUuid> hoveredID() const { return m_hoveredID; }
    std::optional<QUuid> renamingID() const { return m_renamingID; }
    std::optional<QUuid> editingNoteID() const { return m_editingNoteID; }
    HoverButton *removeButton() const { return m_removeButton; }
    HoverButton *copyButton() const { return m_copyButton; }
    ItemRenameField *renameField() const { return m_renameField; }
    NoteEditor *noteEditor() const { return m_noteEditor; }

    // Opens a file or link; opens the note of a text.
    void open(const ShelfItem &item);
    void beginRename(const ShelfItem &item);
    // Saves the note's text (a blank one removes the item) and closes it.
    void closeNote();
    // The context menu of a tile, parented to the grid; null for an id not on the shelf.
    QMenu *contextMenu(const QUuid &id);
    // Starts the drag of one item out of the shelf.
    void startDrag(const ShelfItem &item);

    void setDragStarter(DragStarter starter) { m_dragStarter = std::move(starter); }
    void setSourceCheck(SourceCheck check) { m_sourceCheck = std::move(check); }

    // Thumbnails kept and asked for, and late ones dropped.
    int thumbnailCount() const { return int(m_thumbnails.count()); }
    int pendingThumbnails() const { return int(m_requested.size()); }
    int droppedThumbnails() const { return m_droppedThumbnails; }

    // Whether Caps Lock was on for a key event (only X11 tells).
    static bool capsLockOn(const QKeyEvent &event);

Q_SIGNALS:
    void hoveredChanged();

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct FileFacts
    {
        std::optional<qint64> size; // a regular file's size
        double modifiedAt = 0;      // seconds since 2001
        QIcon icon;
    };
    // A tile on its way to its cell (at `row`), from where it showed when the change came.
    struct Motion
    {
        int row = 0;
        TileLook from;
    };
    // A tile on its way out, with what it needs to be painted once its item is gone.
    struct Leaving
    {
        ShelfItem item;
        FileFacts facts;
        QPixmap thumbnail;
        TileLook from;
        qreal toScale = enteringScale;
    };

    TileLook lookAt(int row, const QUuid &id) const;
    TileLook leavingLook(const Leaving &leaving) const;
    // Before the rows change: where every tile shows now, and what goes.
    void captureBeforeEdit();
    // A tile that goes, with what it showed.
    Leaving leavingOf(const ShelfItem &item);
    void collectLeaving(int first, int last);
    void startItemsMotion();
    void runItemsMotion(const MotionCurve &curve);
    void repaintMotionArea();
    void selectionChanged();
    void paintTile(QPainter &painter, const ShelfItem &item, const TileLook &look, const FileFacts *facts,
                   const QPixmap *thumbnail, qreal ratio);

    void click(const ShelfItem &item, Qt::KeyboardModifiers modifiers);
    void scrollToRow(int row);
    void setHovered(std::optional<QUuid> id);
    void placeOverlays();
    void relayout();
    void itemsChanged();
    ShelfGridKeys::State keyState() const;
    const FileFacts &factsOf(const ShelfItem &item);
    // The rows whose cells meet the viewport now (an empty range without items).
    std::pair<int, int> visibleRows() const;
    void requestThumbnails(int firstRow, int lastRow);
    QCoro::Task<> loadThumbnail(ShelfItem item, FileFacts facts);
    std::optional<QUuid> reorderedItem(const QDropEvent &event) const;
    QPoint toContent(const QPoint &viewportPoint) const;

    QPointer<ShelfStore> m_shelf;
    Clock &m_clock;
    QPointer<ThumbnailService> m_thumbnailService;
    ShelfItemMenu::Actions m_actions;
    ShelfItemTile m_tile;
    DragStarter m_dragStarter;
    SourceCheck m_sourceCheck;

    std::optional<QUuid> m_hoveredID;
    std::optional<QUuid> m_renamingID;
    std::optional<QUuid> m_editingNoteID;
    HoverButton *m_removeButton;
    HoverButton *m_copyButton;
    ItemRenameField *m_renameField;
    NoteEditor *m_noteEditor;

    // The press under way: its row's item, where it went down and whether a drag began.
    std::optional<QUuid> m_pressedID;
    QPoint m_pressedAt;
    bool m_pressOnEmpty = false;
    bool m_dragged = false;
    bool m_afterDoubleClick = false;

    QHash<QUuid, FileFacts> m_facts;
    QCache<QUuid, QPixmap> m_thumbnails;
    QSet<QUuid> m_requested;
    QSet<QUuid> m_noThumbnail;
    int m_droppedThumbnails = 0;
    bool m_requestQueued = false;

    // The motion of the items.
    ClockAnimation *m_itemsAnimation;
    qreal m_itemsProgress = 1;
    QHash<QUuid, Motion> m_motions;
    QList<Leaving> m_leaving;
    // The content area the moving tiles pass through, repainted each step.
    QRectF m_motionArea;
    // The curve asked for the change under way (withMotion).
    std::optional<MotionCurve> m_nextMotion;
    // What an edit of the items found before its rows changed.
    bool m_captured = false;
    bool m_wasReset = false;
    QHash<QUuid, TileLook> m_before;
    ShelfItems m_itemsBefore;
    QList<Leaving> m_goingNow;
    // An edit of the items just moved, whose curve may still be told by what follows it.
    bool m_editOpen = false;
    bool m_curveChosen = false;

    // The fade of the selection's look.
    ClockAnimation *m_selectionAnimation;
    qreal m_selectionProgress = 1;
    QSet<QUuid> m_shownSelection;
    QHash<QUuid, qreal> m_selectionFrom;
};
