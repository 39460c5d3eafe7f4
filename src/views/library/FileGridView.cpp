/*
 * Draws files as a scrolling grid and turns pointer input into library commands, keeping no
 * selection of its own. Geometry is computed on demand from the viewport width and the row number;
 * painting, hit testing and the marquee all go through rowsIn and tileRect, so they agree on where
 * a tile is. Presses on a tile go to the gesture tracker and come back through handle, while
 * presses on empty space are followed here with m_emptyPress and m_marquee. Changes of rows, size
 * or font end in relayout.
 */
#include "views/library/FileGridView.h"

#include "app/LibraryCommands.h"
#include "app/LibraryState.h"
#include "views/design/Surface.h"
#include "views/library/FileActionsMenu.h"
#include "views/library/FileGridAccessible.h"
#include "views/common/FileDrag.h"
#include "views/library/FileListModel.h"
#include "views/library/FileTileDelegate.h"
#include "views/common/SelectionCheck.h"
#include "views/library/SelectionRingMotion.h"
#include "views/library/TrashDropAnimation.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// The gestures, the trash drop and the ring motion run on the state's clock, while the thumbnail
// delay is an ordinary QTimer.
FileGridView::FileGridView(const LibraryState &state, LibraryCommands &commands, const LibraryQueries &queries,
                           ShelfControl *shelf, QWidget *parent)
    : QAbstractItemView(parent), m_state(state), m_commands(commands), m_queries(queries), m_shelf(shelf),
      m_files(new FileListModel(state, commands, this)), m_delegate(new FileTileDelegate(this)),
      m_gestures([this](const GestureTracker::Gesture &g) { handle(g); }, state.clock()),
      m_trash(new TrashDropAnimation(state.trash(), state.clock(), this)),
      m_rings(new SelectionRingMotion(state.selection(), state.clock(), this))
{
    // Installed first, because Qt keeps the accessible element it makes for a widget, and setting
    // the accessible name can already cause one to be made.
    FileGridAccessible::install();
    setObjectName(QStringLiteral("fileGrid"));
    setAccessibleName(QStringLiteral("Files"));
    setModel(m_files);
    setItemDelegate(m_delegate);
    // Qt's own selection stays off, as clicks select through m_commands and the state holds the
    // result.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is held and hovering would go unnoticed.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);

    m_thumbnailTimer.setSingleShot(true);
    m_thumbnailTimer.setInterval(thumbnailSettleMs);
    connect(&m_thumbnailTimer, &QTimer::timeout, this, &FileGridView::requestThumbnails);
    // After a reset the old row numbers mean nothing, so the hover is dropped without repainting
    // its tile; relayout repaints the whole viewport anyway.
    connect(m_files, &QAbstractItemModel::modelReset, this, [this] {
        m_hoverRow = -1;
        m_gestures.cancel();
        relayout();
    });

    // A thumbnail that arrives is fitted to its tile at once, so that the tile's next paint only
    // copies it.
    connect(m_files, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (topLeft != bottomRight || !roles.contains(FileListModel::thumbnailRole))
                    return;
                const QRect tile = visualRect(topLeft);
                if (tile.intersects(viewport()->rect()))
                    m_delegate->prepareThumbnail(topLeft, tile, viewport()->devicePixelRatio());
            });
    // Rows that came, went or moved in place keep the scroll position and a gesture under way.
    connect(m_files, &FileListModel::rowsChangedInPlace, this, [this] {
        // The same row may now be another file, so the highlight stays off until the pointer moves
        // again.
        m_hoverRow = -1;
        relayout();
    });
    // Each animation frame repaints the viewport, and paintEvent then asks frameFor how far each
    // exposed tile has come.
    connect(m_trash, &TrashDropAnimation::frameChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_state.selection(), &SelectionState::changed, this, [this](SelectionState::Changes what) {
        if (what & SelectionState::Change::mode)
            viewport()->update();
    });
    // The check marks repaint where they are, not the whole tiles around them.
    connect(m_rings, &SelectionRingMotion::marksChanged, this, [this] {
        // rowsIn expects content coordinates: scrolled by 300, a viewport 600 high shows 300 to
        // 899.
        const QRect shown = viewport()->rect().translated(0, verticalOffset());
        for (int row : rowsIn(shown))
            updateMark(row);
    });
    // A file that is no longer listed gives a negative row, which updateMark ignores.
    connect(m_rings, &SelectionRingMotion::fillsChanged, this, [this](const QSet<QUuid> &fileIDs) {
        for (const QUuid &id : fileIDs)
            updateMark(m_files->rowOf(id));
    });

    // Until this first call the tile height is 0 and the scroll range is unset.
    relayout();
}

FileGridView::~FileGridView() = default;

// Geometry.

FileGridLayout FileGridView::gridLayout() const
{
    // The padding comes off both sides first: a viewport 800 wide leaves 768 for columns and gaps.
    return FileGridLayout::forWidth(viewport()->width() - 2 * padding);
}

QRect FileGridView::tileRect(int row) const
{
    const FileGridLayout layout = gridLayout();
    // Width the columns leave over is split between both sides. With a viewport 500 wide and two
    // columns of 200, 468 is available and 412 used, so the first column starts at 16 + 28 = 44
    // and the second at 44 + 212 = 256.
    const qreal left = padding + (viewport()->width() - 2 * padding - layout.usedWidth()) / 2;
    const int column = row % layout.columns;
    const int line = row / layout.columns;
    const qreal x = left + column * (layout.tileWidth + FileGridLayout::spacing);
    // Each x is rounded from its exact value, so rounding errors don't add up across the columns,
    // and all tiles keep the same whole width.
    return QRect(int(std::round(x)), padding + line * (m_tileHeight + rowSpacing), int(layout.tileWidth), m_tileHeight);
}

int FileGridView::contentHeight() const
{
    const int count = m_files->rowCount();
    const int columns = gridLayout().columns;
    // Rounds up so that a part-filled last line counts: 7 files in 3 columns give (7 + 2) / 3 = 3
    // lines with 2 gaps between them.
    const int lines = (count + columns - 1) / columns;
    const int grid = lines > 0 ? lines * m_tileHeight + (lines - 1) * rowSpacing : 0;
    // An empty or short list still counts as 400 high, so a lower viewport can scroll even then.
    return std::max(minimumContentHeight, 2 * padding + grid);
}

QList<int> FileGridView::rowsIn(const QRect &contentRect) const
{
    QList<int> rows;
    const int count = m_files->rowCount();
    // An empty rectangle meets no tile, so a marquee without width or height adds no rows.
    if (count == 0 || contentRect.isEmpty())
        return rows;
    const int columns = gridLayout().columns;
    const int pitch = m_tileHeight + rowSpacing;
    const int firstLine = std::max(0, (contentRect.top() - padding) / pitch - 1);
    const int lastLine = std::min((count - 1) / columns, std::max(0, (contentRect.bottom() - padding) / pitch + 1));
    for (int line = firstLine; line <= lastLine; ++line) {
        for (int column = 0; column < columns; ++column) {
            const int row = line * columns + column;
            // The count test skips the empty places at the end of the last line.
            if (row < count && tileRect(row).intersects(contentRect))
                rows.append(row);
        }
    }
    return rows;
}

int FileGridView::rowAt(const QPoint &viewportPoint) const
{
    const QPoint point = toContent(viewportPoint);
    // Tiles don't overlap, so a single pixel meets one tile at most, and none in a gap.
    const QList<int> rows = rowsIn(QRect(point, QSize(1, 1)));
    if (rows.isEmpty())
        return -1;
    const int row = rows.first();
    // Hover and presses both ask here, so a tile on its way to the Trash behaves as empty space
    // for them.
    return m_trash->takesClicks(m_files->fileID(row)) ? row : -1;
}

std::optional<QRect> FileGridView::marqueeRect() const
{
    if (!m_marquee)
        return std::nullopt;
    return m_marquee->rect;
}

QRect FileGridView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    return tileRect(index.row()).translated(0, -verticalOffset());
}

void FileGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const QRect tile = tileRect(index.row());
    const int top = verticalOffset();
    const int height = viewport()->height();
    // A tile already in full view keeps this offset under EnsureVisible. For one below the edge,
    // say with its bottom at 807 in a viewport 600 high, the target is 807 + 16 - 600 = 223, which
    // leaves the padding visible under it.
    int target = top;
    if (hint == PositionAtTop || (hint == EnsureVisible && tile.top() < top))
        target = tile.top() - padding;
    else if (hint == PositionAtBottom || (hint == EnsureVisible && tile.bottom() > top + height))
        target = tile.bottom() + padding - height;
    else if (hint == PositionAtCenter)
        target = tile.center().y() - height / 2;
    // The scroll bar holds the value to its range, so a target before the start or past the end
    // needs no check here.
    verticalScrollBar()->setValue(target);
}

QModelIndex FileGridView::indexAt(const QPoint &point) const
{
    const int row = rowAt(point);
    return row >= 0 ? m_files->index(row) : QModelIndex();
}

QModelIndex FileGridView::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    // Qt's keyboard navigation gets the current index back and so moves nowhere.
    return currentIndex();
}

int FileGridView::horizontalOffset() const
{
    return 0;
}

int FileGridView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool FileGridView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void FileGridView::setSelection(const QRect &, QItemSelectionModel::SelectionFlags)
{
    // The selection lives in the view model.
}

QRegion FileGridView::visualRegionForSelection(const QItemSelection &) const
{
    // Qt's selection model isn't used to show anything; paintEvent reads selectedRole instead.
    return {};
}

void FileGridView::updateGeometries()
{
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    // Three steps pass about one line: with tiles 188 high, a step is 200 / 3 = 66.
    verticalScrollBar()->setSingleStep(std::max(1, (m_tileHeight + rowSpacing) / 3));
    // The range is what the viewport can't show at once: content 1000 high on a page of 600 gives
    // 0 to 400. When the content shrinks, the scroll bar pulls its value back into the new range.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - page));
    QAbstractItemView::updateGeometries();
}

void FileGridView::relayout()
{
    // Must be current before updateGeometries, whose step and range are computed from it.
    m_tileHeight = FileTileDelegate::tileHeight();
    updateGeometries();
    viewport()->update();
    scheduleThumbnails();
}

void FileGridView::scrollContentsBy(int dx, int dy)
{
    QAbstractItemView::scrollContentsBy(dx, dy);
    // The band's start is fixed in the content, so scrolling under a resting pointer stretches it.
    // No move event reports that, hence the look at the cursor. Modifiers don't matter here, as
    // the band's base is already set.
    if (m_marquee)
        updateMarquee(viewport()->mapFromGlobal(QCursor::pos()), Qt::NoModifier);
    // Another tile may now be under the pointer; the next move finds it.
    setHoverRow(-1);
    scheduleThumbnails();
}

void FileGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    // A new width can change the column count, and with it every tile's place and the content
    // height.
    relayout();
}

void FileGridView::changeEvent(QEvent *event)
{
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        relayout();
}

bool FileGridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = helpText(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // Handled here even without text, so the base class doesn't ask the delegate for a tool
        // tip.
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

QString FileGridView::helpText(const QPoint &) const
{
    // Tiles carry no help of their own; the cloud badge has none either, as files on this
    // system are never a cloud drive's placeholders.
    return {};
}

// Painting.

void FileGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Surface::content(palette()));

    // rowsIn works in content coordinates, while the painter and visualRect use the viewport's.
    const QRect exposed = event->rect().translated(0, verticalOffset());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row : rowsIn(exposed)) {
        const QModelIndex index = m_files->index(row);
        option.rect = visualRect(index);
        // Assigned afresh because one option serves the whole loop; a hover flag would otherwise
        // carry over to the tiles after it.
        option.state = QStyle::State_Enabled;
        if (row == m_hoverRow)
            option.state |= QStyle::State_MouseOver;
        const bool selected = index.data(FileListModel::selectedRole).toBool();
        const QUuid fileID = m_files->fileID(row);
        // Tile and check mark are painted by one function that takes its painter, so the trash
        // effect moves and fades them as a unit.
        const auto paintTile = [&](QPainter &target) {
            m_delegate->paint(&target, option, index);
            paintMark(target, option.rect, fileID, selected);
        };
        const TrashDropEffect::Frame frame = m_trash->frameFor(fileID);
        // A default frame means that no effect applies to this file.
        if (frame == TrashDropEffect::Frame{})
            paintTile(painter);
        else
            TrashDropEffect::paint(painter, option.rect, frame, paintTile);
    }

    if (m_marquee) {
        const QColor accent = palette().color(QPalette::Highlight);
        // Half a pixel inwards puts the outline, one pixel wide, on whole pixels inside the band.
        const QRectF band = QRectF(m_marquee->rect.translated(0, -verticalOffset())).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillRect(band, Surface::withOpacity(accent, 0.12));
        painter.setPen(QPen(Surface::withOpacity(accent, 0.7), 1));
        painter.drawRect(band);
    }
}

void FileGridView::updateMark(int row)
{
    if (row < 0)
        return;
    const QRectF mark = SelectionCheck::markRect(visualRect(m_files->index(row)));
    // Room for a spring that swings past full size.
    const qreal swing = mark.width() * 0.25;
    // A mark 20 wide gets 5 more on each side, and toAlignedRect rounds outwards so that no partly
    // covered pixel is left stale.
    viewport()->update(mark.adjusted(-swing, -swing, swing, swing).toAlignedRect());
}

void FileGridView::paintMark(QPainter &painter, const QRect &tile, const QUuid &fileID, bool selected) const
{
    if (!m_rings->isShown())
        return;
    const qreal appearance = m_rings->appearance();
    // While the motion runs, each file has its own fill, even one just deselected; at rest the
    // selection alone decides.
    const qreal fill = m_rings->isRunning() ? m_rings->fill(fileID) : (selected ? 1.0 : 0.0);
    const bool scales = m_rings->scales();
    painter.save();
    // Without scaling the marks fade in and out whole.
    if (!scales)
        painter.setOpacity(painter.opacity() * std::clamp(appearance, 0.0, 1.0));
    // The appearance goes into either growth or opacity, not both: at 0.5 the mark is painted with
    // a growth of 0.5, or fully grown at half opacity.
    const qreal grown = scales ? appearance : 1.0;
    // From a fill of 1 upwards the filled mark is painted alone.
    if (fill < 1.0)
        SelectionCheck::paint(painter, tile, true, false, palette(), grown);
    if (fill > 0.0) {
        // The filled mark over the ring: growing from the centre (past full size while the
        // spring swings), or fading in.
        const QPointF centre = SelectionCheck::markRect(tile).center();
        // Multiplied with the opacity already set, so both fades combine: without scaling, an
        // appearance of 0.5 and a fill of 0.4 give 0.2.
        painter.setOpacity(painter.opacity() * std::clamp(fill, 0.0, 1.0));
        if (scales && fill != 1.0) {
            // Scaling works from the painter's origin, so the centre is moved there and back;
            // otherwise the mark would shift across the viewport as it grows.
            painter.translate(centre);
            painter.scale(std::max(fill, 0.0), std::max(fill, 0.0));
            painter.translate(-centre);
        }
        SelectionCheck::paint(painter, tile, true, true, palette(), grown);
    }
    painter.restore();
}

// Thumbnails.

void FileGridView::scheduleThumbnails()
{
    // Starting a running timer restarts it, so steady scrolling keeps putting the request off.
    m_thumbnailTimer.start();
}

void FileGridView::requestThumbnails()
{
    // The grid may have been hidden while the timer ran.
    if (!isVisible())
        return;
    const QList<int> rows = rowsIn(viewport()->rect().translated(0, verticalOffset()));
    // The rows are in ascending order, so the first and last bound what is on screen.
    if (!rows.isEmpty())
        m_files->requestThumbnails(rows.first(), rows.last());
}

// Pointer.

void FileGridView::press(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos);
    if (row >= 0) {
        // Only one kind of press is open at a time, so the tile press replaces an empty one.
        m_emptyPress.reset();
        m_gestures.press(m_files->fileID(row), event->position(), event->button(), event->modifiers());
        return;
    }
    // Kept in content coordinates, so the band's fixed corner moves with the tiles when the grid
    // scrolls.
    if (event->button() == Qt::LeftButton)
        m_emptyPress = toContent(pos);
}

// The base class isn't called, which keeps its own press and selection handling out of the way.
void FileGridView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    press(event);
    event->accept();
}

void FileGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The gesture tracker tells double-clicks from two clicks itself.
    press(event);
    event->accept();
}

void FileGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // While the tracker holds a press, moves neither draw a band nor change the hover.
    if (m_gestures.isPressed()) {
        m_gestures.move(event->position());
    } else if (m_emptyPress && event->buttons().testFlag(Qt::LeftButton)) {
        // Once begun, the band follows each move, even back towards its start. Before that the
        // straight distance counts: 3 across and 3 down is about 4.2, which is enough.
        if (m_marquee || QLineF(toContent(pos), *m_emptyPress).length() >= marqueeDistance)
            updateMarquee(pos, event->modifiers());
    } else {
        setHoverRow(rowAt(pos));
    }
    event->accept();
}

void FileGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_gestures.isPressed()) {
        m_gestures.release(event->position(), event->button(), event->modifiers());
    } else if (m_emptyPress && event->button() == Qt::LeftButton) {
        // Without the empty press updateMarquee does nothing, so scrolling caused by the calls
        // below can't change the finished band.
        m_emptyPress.reset();
        if (m_marquee) {
            // The selection stays as the rectangle last left it: the release counts as a click
            // on files, so the window's click-on-empty-space rule leaves it alone.
            m_commands.noteFileClick();
            m_marquee.reset();
            viewport()->update();
        } else {
            // No band was drawn, so this was a plain click on empty space.
            m_commands.select(std::nullopt);
        }
    }
    // The hover stood still during the press and catches up here.
    setHoverRow(rowAt(event->position().toPoint()));
    event->accept();
}

void FileGridView::leaveEvent(QEvent *event)
{
    setHoverRow(-1);
    QAbstractItemView::leaveEvent(event);
}

void FileGridView::contextMenuEvent(QContextMenuEvent *event)
{
    // A right press has already asked for the menu through the gesture tracker; the menu key
    // asks for it over the primary selected file.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // Without a primary file in the list, the menu key opens nothing.
        const auto primary = m_state.selection().selectedFileID();
        const int row = primary ? m_files->rowOf(*primary) : -1;
        if (row >= 0) {
            // Comes before visualRect, whose result depends on the scroll offset; the menu then
            // opens over a visible tile.
            scrollTo(m_files->index(row));
            const QRect tile = visualRect(m_files->index(row));
            openContextMenu(*primary, viewport()->mapToGlobal(tile.center()));
        }
    }
    // Accepted in any case, so the event doesn't travel on to the parent.
    event->accept();
}

void FileGridView::keyPressEvent(QKeyEvent *event)
{
    // The window's key rule acts on the selection; the grid only scrolls.
    QScrollBar *bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        // Other keys, the arrows included, go on to the parent widgets.
        event->ignore();
        return;
    }
    event->accept();
}

void FileGridView::setHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    const int old = m_hoverRow;
    m_hoverRow = row;
    // Model changes that renumber rows set m_hoverRow to -1 themselves, so the old row still names
    // the highlighted tile.
    if (old >= 0)
        viewport()->update(visualRect(m_files->index(old)));
    if (row >= 0)
        viewport()->update(visualRect(m_files->index(row)));
}

void FileGridView::updateMarquee(const QPoint &viewportPos, Qt::KeyboardModifiers modifiers)
{
    if (!m_emptyPress)
        return;
    if (!m_marquee) {
        // The keys held when the band starts decide, once, whether it adds to the selection.
        Marquee marquee;
        if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))
            marquee.base = m_state.selection().selectedFileIDs();
        m_marquee = marquee;
    }
    const QPoint here = toContent(viewportPos);
    const QPoint start = *m_emptyPress;
    // The corner and size come out right whichever way the drag goes: from (100, 300) to (40, 350)
    // gives corner (40, 300) and size 60 by 50.
    m_marquee->rect = QRect(QPoint(std::min(start.x(), here.x()), std::min(start.y(), here.y())),
                            QSize(std::abs(here.x() - start.x()), std::abs(here.y() - start.y())));
    // Built from the base on each move, not from the last result, so tiles the band has left are
    // dropped again.
    QSet<QUuid> selection = m_marquee->base;
    for (int row : rowsIn(m_marquee->rect))
        selection.insert(m_files->fileID(row));
    viewport()->update();
    m_commands.setSelection(selection);
}

// Gestures.

void FileGridView::handle(const GestureTracker::Gesture &gesture)
{
    // The gesture names the file, not its row, since rows can change between press and gesture. A
    // file gone meanwhile ends it here.
    const int row = m_files->rowOf(gesture.fileID);
    if (row < 0)
        return;
    switch (gesture.kind) {
    case GestureTracker::Kind::click:
        m_commands.click(gesture.fileID, gesture.modifiers);
        break;
    case GestureTracker::Kind::doubleClick:
        // Selects first, because openSelected acts on the selection.
        m_commands.select(gesture.fileID);
        m_commands.noteFileClick(); // this release is a click on the file too
        m_commands.openSelected();
        break;
    case GestureTracker::Kind::longPress:
        m_commands.beginSelectionMode(gesture.fileID);
        break;
    case GestureTracker::Kind::dragOut:
        if (const auto file = m_files->record(row))
            FileDrag::start(this, *file);
        break;
    case GestureTracker::Kind::contextMenu:
        openContextMenu(gesture.fileID, viewport()->mapToGlobal(gesture.position.toPoint()));
        break;
    }
}

FileGridView::MenuTarget FileGridView::menuTarget(const QUuid &fileID) const
{
    MenuTarget target;
    target.fileID = fileID;
    const bool selected = m_state.selection().isSelected(fileID);
    // A tile among five selected ones gives 5, a tile outside them 1.
    target.count = selected ? std::max<qint64>(1, m_state.selection().selectedFileIDs().size()) : 1;
    const int row = m_files->rowOf(fileID);
    // A menu over several files, or over a file not in the list, leaves the image unset.
    if (target.count == 1 && row >= 0 && m_files->data(m_files->index(row), FileListModel::isImageRole).toBool())
        target.imageFileID = fileID;
    return target;
}

QMenu *FileGridView::contextMenu(const QUuid &fileID)
{
    const MenuTarget target = menuTarget(fileID);
    // The selection is tested when this runs, so opening the menu changes nothing. The state and
    // commands are held by address and must outlive the menu.
    const auto prepare = [state = &m_state, commands = &m_commands, fileID] {
        if (!state->selection().isSelected(fileID))
            commands->select(fileID);
    };
    return FileActionsMenu::create(m_commands, m_queries, m_shelf, target.count, prepare, target.imageFileID, this);
}

void FileGridView::openContextMenu(const QUuid &fileID, const QPoint &globalPos)
{
    // popup returns at once, with the menu still open, so the calling event handler isn't held up.
    contextMenu(fileID)->popup(globalPos);
}
