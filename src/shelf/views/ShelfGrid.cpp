/*
 * Paints a shelf's items as tiles in a scrolled viewport and turns mouse, keyboard and drag input
 * into changes of the shelf. An edit runs in a fixed order: the list's signals before a change
 * record where each tile is shown, the shelf's itemsChanged then starts the motion from those
 * places, drops what belonged to departed items and lays out again. Painting asks for each tile's
 * look at the current progress, so a motion never alters the layout itself. Hover, rename, note
 * and press are remembered by item id and turned into a row when needed, because rows shift under
 * them. Cell rectangles are in content coordinates; the scroll value is subtracted only for the
 * viewport, its child widgets and popups.
 */
#include "shelf/views/ShelfGrid.h"

#include "platform/desktop/FileIcons.h"
#include "preview/ThumbnailService.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/HoverButton.h"
#include "shelf/views/ItemRenameField.h"
#include "shelf/views/NoteEditor.h"
#include "shelf/views/ShelfGridAccessible.h"
#include "shelf/views/ShelfItemDrag.h"
#include "views/common/ClockAnimation.h"
#include "views/common/MotionSettings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Seconds between 1970 and 2001, the epoch of the thumbnails' cache keys.
constexpr double kSince2001 = 978307200.0;
// The Caps Lock bit of the X11 modifier state. It means this only under the xcb platform, which
// capsLockOn checks first.
constexpr quint32 kX11LockMask = 0x2;

} // namespace

// The shown selection starts as the shelf's current one, so nothing fades in when the grid first
// appears. The picture cache gets its budget in kilobytes, the unit loadThumbnail states its costs
// in.
ShelfGrid::ShelfGrid(ShelfStore &shelf, Clock &clock, ThumbnailService *thumbnails, ShelfItemMenu::Actions actions,
                     QWidget *parent)
    : QAbstractScrollArea(parent), m_shelf(&shelf), m_clock(clock), m_thumbnailService(thumbnails),
      m_actions(std::move(actions)), m_removeButton(nullptr), m_copyButton(nullptr), m_renameField(nullptr),
      m_noteEditor(nullptr), m_thumbnails(thumbnailKilobytes), m_itemsAnimation(new ClockAnimation(clock, this)),
      m_selectionAnimation(new ClockAnimation(clock, this)), m_shownSelection(shelf.selection())
{
    ShelfGridAccessible::install();
    setObjectName(QStringLiteral("shelfGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves would arrive only with a button held, and hovering would go
    // unnoticed.
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    verticalScrollBar()->setSingleStep(ShelfItemTile::cellHeight() / 3);

    // Qt gives a drop event a source only when the drag began in this application, so a drag from
    // another program fails here.
    m_sourceCheck = [](const QDropEvent &event) { return event.source() != nullptr; };
    // exec runs an event loop of its own and returns when the drag is over. The hot spot is taken
    // from the device-independent size: a picture 200 pixels wide at ratio 2 is 100 wide on screen
    // and is held at 50.
    m_dragStarter = [this](QMimeData *data, const QPixmap &image, Qt::DropActions actions) {
        auto *drag = new QDrag(viewport());
        drag->setMimeData(data);
        if (!image.isNull()) {
            drag->setPixmap(image);
            drag->setHotSpot(QPoint(int(image.deviceIndependentSize().width() / 2),
                                    int(image.deviceIndependentSize().height() / 2)));
        }
        drag->exec(actions, Qt::CopyAction);
    };

    // The buttons' callbacks hold the grid weakly and look the hovered item up at the click, since
    // its row may have changed since it was first hovered.
    const QPointer<ShelfGrid> self(this);
    m_removeButton = new HoverButton(clock, QStringLiteral("xmark"), QStringLiteral("Remove from Shelf"), [self] {
        if (!self || !self->m_shelf || !self->m_hoveredID)
            return;
        const int row = self->rowOf(*self->m_hoveredID);
        if (row >= 0) {
            // A copy, because the removal changes the very list that at(row) points into.
            const ShelfItem item = self->m_shelf->items().at(row);
            self->withMotion(removalMotion(), [&self, &item] { self->m_shelf->remove(QList<ShelfItem>{item}); });
        }
    }, viewport());
    m_removeButton->setObjectName(QStringLiteral("tileRemoveButton"));
    m_copyButton = new HoverButton(clock, QStringLiteral("doc.on.doc.fill"), QStringLiteral("Copy"), [self] {
        if (!self || !self->m_shelf || !self->m_hoveredID)
            return;
        const int row = self->rowOf(*self->m_hoveredID);
        if (row >= 0)
            self->m_shelf->copy({self->m_shelf->items().at(row)});
    }, viewport());
    m_copyButton->setObjectName(QStringLiteral("tileCopyButton"));

    m_renameField = new ItemRenameField(viewport());
    connect(m_renameField, &ItemRenameField::submitted, this, [this](const QString &name) {
        // The id is taken and cleared before the rename, so whatever signals the rename raises
        // find no rename under way.
        const std::optional<QUuid> id = m_renamingID;
        m_renamingID.reset();
        if (id && m_shelf)
            m_shelf->rename(*id, name);
        // Focus returns to the grid so that its keys work again without a click.
        setFocus(Qt::OtherFocusReason);
    });
    connect(m_renameField, &ItemRenameField::cancelled, this, [this] { m_renamingID.reset(); });

    m_noteEditor = new NoteEditor(this);
    connect(m_noteEditor, &NoteEditor::closed, this, &ShelfGrid::closeNote);
    connect(m_noteEditor, &NoteEditor::copyRequested, this, [this] {
        if (!m_shelf)
            return;
        // With no note open, the fresh id matches no item, so no row is found and nothing is
        // copied.
        const QUuid id = m_editingNoteID.value_or(QUuid::createUuid());
        // The edited text goes to the shelf first and the item is read from it afterwards, so the
        // copy holds what the editor shows now.
        m_shelf->updateText(id, m_noteEditor->text());
        const int row = rowOf(id);
        if (row >= 0)
            m_shelf->copy({m_shelf->items().at(row)});
    });

    const auto repaint = [this] { viewport()->update(); };
    // The rows an edit touches tell what comes, goes and moves; the places before the edit are
    // taken before its first row changes.
    const ShelfItemList *list = &shelf.itemList();
    // At this signal the rows are still in the list, the last moment at which their items can be
    // read.
    connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        captureBeforeEdit();
        collectLeaving(first, last);
    });
    connect(list, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { captureBeforeEdit(); });
    connect(list, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { captureBeforeEdit(); });
    // A reset names no rows. The flag tells startItemsMotion to find the departed items by
    // comparing the earlier list with the new one.
    connect(list, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        captureBeforeEdit();
        m_wasReset = true;
    });
    connect(&shelf, &ShelfStore::itemsChanged, this, &ShelfGrid::itemsChanged);
    // A removal that the shelf keeps for undo moves with the removal's spring, whichever control
    // asked for it; the shelf records it right after the rows went.
    connect(&shelf, &ShelfStore::lastRemovedChanged, this, [this] {
        // Runs only in the same turn of the event loop as the edit, and only if no one chose a
        // curve for it. The motion just set up is started again with the other spring, from the
        // same starting looks.
        if (m_editOpen && !m_curveChosen && m_shelf && !m_shelf->lastRemoved().isEmpty() && m_itemsAnimation->isRunning()
            && !MotionSettings::reduced())
            runItemsMotion(removalMotion());
    });
    connect(&shelf, &ShelfStore::selectionChanged, this, &ShelfGrid::selectionChanged);
    // Estimates and phase change what a tile shows but not where it stands, so a repaint is enough
    // and no layout is needed.
    connect(&shelf, &ShelfStore::estimatesChanged, this, repaint);
    connect(&shelf, &ShelfStore::failedEstimatesChanged, this, repaint);
    connect(&shelf, &ShelfStore::phaseChanged, this, repaint);
    relayout();
}

ShelfGrid::~ShelfGrid()
{
    // The popups go with the grid without calling back into it (the owner saves an open note
    // first, while everything that follows the shelf is still whole).
    m_noteEditor->disconnect(this);
    m_renameField->disconnect(this);
}

// On other platforms the native bits mean something else, so the answer there is false whatever
// the key's state.
bool ShelfGrid::capsLockOn(const QKeyEvent &event)
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && (event.nativeModifiers() & kX11LockMask);
}

// Worked out from the width on each call; nothing is stored that a resize would have to renew.
ShelfGridLayout ShelfGrid::gridLayout() const
{
    return ShelfGridLayout::forWidth(viewport()->width() - 2 * padding);
}

QRect ShelfGrid::cellRect(int row) const
{
    const ShelfGridLayout layout = gridLayout();
    const int column = row % layout.columns;
    const int line = row / layout.columns;
    // The columns together are centred in the width.
    const qreal left = (viewport()->width() - layout.usedWidth()) / 2;
    const int x = int(std::floor(left + column * (layout.tileWidth + ShelfGridLayout::spacing)));
    const int y = padding + line * (ShelfItemTile::cellHeight() + rowSpacing);
    return QRect(x, y, int(layout.tileWidth), ShelfItemTile::cellHeight());
}

int ShelfGrid::contentHeight() const
{
    if (!m_shelf || m_shelf->items().isEmpty())
        return 0;
    // Adding columns − 1 rounds up: 9 items in 4 columns give (9 + 3) / 4 = 3 lines, with two gaps
    // between them.
    const int lines = int((m_shelf->items().size() + gridLayout().columns - 1) / gridLayout().columns);
    return 2 * padding + lines * ShelfItemTile::cellHeight() + (lines - 1) * rowSpacing;
}

QPoint ShelfGrid::toContent(const QPoint &viewportPoint) const
{
    return viewportPoint + QPoint(0, verticalScrollBar()->value());
}

// Finds the line by division and then tests only that line's cells. A point in the padding or in a
// gap between cells, or past the last item, gives −1, as does a grid whose shelf is gone, so a row
// of 0 or more implies a live shelf.
int ShelfGrid::rowAt(const QPoint &viewportPoint) const
{
    if (!m_shelf)
        return -1;
    const QPoint point = toContent(viewportPoint);
    const ShelfGridLayout layout = gridLayout();
    const int pitch = ShelfItemTile::cellHeight() + rowSpacing;
    if (point.y() < padding)
        return -1;
    const int line = (point.y() - padding) / pitch;
    for (int column = 0; column < layout.columns; ++column) {
        const int row = line * layout.columns + column;
        // Rows rise with the column, so once one lies past the end the rest of the line does too.
        if (row >= m_shelf->items().size())
            return -1;
        if (cellRect(row).contains(point))
            return row;
    }
    return -1;
}

QRect ShelfGrid::viewportRect(int row) const
{
    return cellRect(row).translated(0, -verticalScrollBar()->value());
}

ShelfStore *ShelfGrid::shelf() const
{
    return m_shelf;
}

// Reads the cache only and does not look at the disk. None means either that the item has not been
// looked at yet or that it is no regular file.
std::optional<qint64> ShelfGrid::knownSize(const QUuid &id) const
{
    const auto facts = m_facts.constFind(id);
    return facts == m_facts.cend() ? std::nullopt : facts->size;
}

// A search from the start, as items have no index by id. Callers take −1 as "no longer on the
// shelf".
int ShelfGrid::rowOf(const QUuid &id) const
{
    if (!m_shelf)
        return -1;
    const ShelfItems &items = m_shelf->items();
    for (int row = 0; row < items.size(); ++row) {
        if (items.at(row).id == id)
            return row;
    }
    return -1;
}

void ShelfGrid::relayout()
{
    const int height = contentHeight();
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content 900 high in a viewport of 600 scrolls from 0 to 300; shorter content does not
    // scroll. A smaller range can pull the scroll value back, so the overlays, which depend on it,
    // are placed afterwards.
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    placeOverlays();
    viewport()->update();
}

void ShelfGrid::itemsChanged()
{
    if (!m_shelf)
        return;
    // The motion takes what the tiles that go need before their pictures are let go.
    startItemsMotion();
    QSet<QUuid> onShelf;
    for (const ShelfItem &item : m_shelf->items())
        onShelf.insert(item.id);
    // What belongs to items that left goes with them: their facts, their field, their note.
    for (auto it = m_facts.begin(); it != m_facts.end();) {
        if (onShelf.contains(it.key()))
            ++it;
        else
            it = m_facts.erase(it);
    }
    // keys() returns a list of its own, so entries can be taken out of the cache during the loop.
    for (const QUuid &id : m_thumbnails.keys()) {
        if (!onShelf.contains(id))
            m_thumbnails.remove(id);
    }
    // Requests under way stay in m_requested; loadThumbnail takes each one out when its answer
    // arrives, even if the item has left.
    m_noThumbnail.intersect(onShelf);
    if (m_renamingID && !onShelf.contains(*m_renamingID)) {
        m_renamingID.reset();
        // With its signals blocked, the field can neither submit nor cancel a rename for an item
        // that is no longer there.
        m_renameField->blockSignals(true);
        m_renameField->hide();
        m_renameField->blockSignals(false);
    }
    // Closing the editor runs closeNote, which also clears the id.
    if (m_editingNoteID && !onShelf.contains(*m_editingNoteID))
        m_noteEditor->done();
    if (m_hoveredID && !onShelf.contains(*m_hoveredID))
        setHovered(std::nullopt);
    // Comes last, so the overlays are placed with the stale hover and rename ids already cleared.
    relayout();
}

// The curve holds only while the change runs, so the change must make the shelf report
// itemsChanged before it returns. The earlier value is put back afterwards, which lets such calls
// nest.
void ShelfGrid::withMotion(const MotionCurve &curve, const std::function<void()> &change)
{
    const std::optional<MotionCurve> outer = m_nextMotion;
    m_nextMotion = curve;
    change();
    m_nextMotion = outer;
}

// Blends from the recorded look to the current cell, so a resize during the motion leads to the
// new place. A spring may push the progress past 1: position, size and scale swing beyond their
// end with it, but the opacity is held between 0 and 1. A tile from scale 0.8 is at 0.9 at half
// way.
ShelfGrid::TileLook ShelfGrid::lookAt(int row, const QUuid &id) const
{
    const QRectF cell = cellRect(row);
    const auto motion = m_motions.constFind(id);
    if (motion == m_motions.cend())
        return TileLook{cell, 1, 1};
    const TileLook &from = motion->from;
    const qreal p = m_itemsProgress;
    const QPointF topLeft = from.rect.topLeft() + (cell.topLeft() - from.rect.topLeft()) * p;
    const QSizeF size(from.rect.width() + (cell.width() - from.rect.width()) * p,
                      from.rect.height() + (cell.height() - from.rect.height()) * p);
    return TileLook{QRectF(topLeft, size), from.scale + (1 - from.scale) * p,
                    std::clamp(from.opacity + (1 - from.opacity) * p, 0.0, 1.0)};
}

ShelfGrid::TileLook ShelfGrid::leavingLook(const Leaving &leaving) const
{
    const qreal p = m_itemsProgress;
    return TileLook{leaving.from.rect, leaving.from.scale + (leaving.toScale - leaving.from.scale) * p,
                    std::clamp(leaving.from.opacity * (1 - p), 0.0, 1.0)};
}

// An item on the shelf is found before a departing one with the same id; an id known to neither
// has no look.
std::optional<ShelfGrid::TileLook> ShelfGrid::tileLook(const QUuid &id) const
{
    const int row = rowOf(id);
    if (row >= 0)
        return lookAt(row, id);
    for (const Leaving &leaving : m_leaving) {
        if (leaving.item.id == id)
            return leavingLook(leaving);
    }
    return std::nullopt;
}

QList<QUuid> ShelfGrid::leavingIDs() const
{
    QList<QUuid> ids;
    for (const Leaving &leaving : m_leaving)
        ids.append(leaving.item.id);
    return ids;
}

bool ShelfGrid::isMoving() const
{
    return m_itemsAnimation->isRunning();
}

// One edit can raise several row signals, and only the first may record: after it the rows no
// longer match the places on screen. startItemsMotion clears the flag for the next edit. The looks
// include any motion under way, so a new one starts from where the tiles are seen.
void ShelfGrid::captureBeforeEdit()
{
    if (m_captured || !m_shelf)
        return;
    m_captured = true;
    const ShelfItems &items = m_shelf->items();
    m_itemsBefore = items;
    m_before.clear();
    m_before.reserve(items.size());
    for (int row = 0; row < items.size(); ++row)
        m_before.insert(items.at(row).id, lookAt(row, items.at(row).id));
}

// Copies the facts and the picture, because itemsChanged drops both from the caches while the tile
// is still fading. The starting look and the final scale are filled in by startItemsMotion.
ShelfGrid::Leaving ShelfGrid::leavingOf(const ShelfItem &item)
{
    Leaving leaving;
    leaving.item = item;
    if (const auto facts = m_facts.constFind(item.id); facts != m_facts.cend())
        leaving.facts = *facts;
    if (const QPixmap *thumbnail = m_thumbnails.object(item.id))
        leaving.thumbnail = *thumbnail;
    return leaving;
}

// The range includes its last row, as the model's signals give it, and is held to the rows that
// exist.
void ShelfGrid::collectLeaving(int first, int last)
{
    if (!m_shelf)
        return;
    const ShelfItems &items = m_shelf->items();
    for (int row = std::max(0, first); row <= last && row < items.size(); ++row) {
        m_goingNow.append(leavingOf(items.at(row)));
    }
}

// Compares the looks recorded before the edit with the new cells. Tiles that stay glide over, new
// ones grow in, and departed ones are kept in a list of their own to fade. With reduced motion all
// that remains is the fade.
void ShelfGrid::startItemsMotion()
{
    if (!m_shelf)
        return;
    m_editOpen = true;
    m_curveChosen = m_nextMotion.has_value();
    // Runs at the next turn of the event loop and so ends the span in which a removal report still
    // belongs to this edit.
    QMetaObject::invokeMethod(this, [this] { m_editOpen = false; }, Qt::QueuedConnection);

    const bool reduced = MotionSettings::reduced();
    const ShelfItems &items = m_shelf->items();
    QSet<QUuid> onShelf;
    onShelf.reserve(items.size());
    QHash<QUuid, Motion> motions;
    // An undo puts back exactly the items of the last removal, which the shelf still holds while
    // their rows come back.
    QSet<QUuid> lastRemoved;
    for (const ShelfStore::Removed &removed : m_shelf->lastRemoved())
        lastRemoved.insert(removed.item.id);
    bool comingBack = !lastRemoved.isEmpty();
    bool anyComing = false;
    for (int row = 0; row < items.size(); ++row) {
        const QUuid &id = items.at(row).id;
        onShelf.insert(id);
        const QRectF cell = cellRect(row);
        TileLook from;
        if (const auto before = m_before.constFind(id); before != m_before.cend()) {
            from = *before;
        } else {
            anyComing = true;
            // Stays true only while every new tile was part of the last removal; a single other
            // item makes this an ordinary edit.
            comingBack = comingBack && lastRemoved.contains(id);
            // A new tile grows in where it goes; one put back while it was still going out
            // turns round from where it is.
            from = TileLook{cell, enteringScale, 0};
            // Reads the old departing list at the old progress, so it has to happen before either
            // is replaced further down.
            for (const Leaving &leaving : std::as_const(m_leaving)) {
                if (leaving.item.id == id)
                    from = leavingLook(leaving);
            }
        }
        if (reduced) {
            // Only the fade is left: the tile is at its place, at its size, at once.
            from.rect = cell;
            from.scale = 1;
        }
        // A tile that already stands in its cell at full size and opacity gets no entry, and
        // lookAt then returns the cell itself.
        if (from.rect != cell || from.scale != 1 || from.opacity != 1)
            motions.insert(id, Motion{row, from});
    }

    // What a reset took away was not reported row by row.
    if (m_wasReset) {
        for (const ShelfItem &item : std::as_const(m_itemsBefore)) {
            if (!onShelf.contains(item.id))
                m_goingNow.append(leavingOf(item));
        }
    }
    QList<Leaving> leaving;
    // Those still going out go on from where they are.
    for (const Leaving &going : std::as_const(m_leaving)) {
        if (onShelf.contains(going.item.id))
            continue;
        Leaving rebased = going;
        // The new motion starts again at progress 0, so the look reached so far becomes its
        // starting point. One faded out completely is dropped.
        rebased.from = leavingLook(going);
        if (rebased.from.opacity > 0)
            leaving.append(rebased);
    }
    for (Leaving &going : m_goingNow) {
        if (onShelf.contains(going.item.id))
            continue;
        // An item without a recorded look gets an empty rectangle here and goes without a motion.
        going.from = m_before.value(going.item.id);
        if (going.from.rect.isEmpty() || going.from.opacity <= 0)
            continue;
        // With reduced motion the end scale equals the starting one, so the tile fades without
        // shrinking.
        going.toScale = reduced ? going.from.scale : enteringScale;
        leaving.append(going);
    }

    // The record of this edit is used up. It is cleared before the early return below, or the next
    // edit would keep these old places.
    m_captured = false;
    m_wasReset = false;
    m_before.clear();
    m_itemsBefore.clear();
    m_goingNow.clear();
    // Nothing has to move. Anything left from an earlier motion is ended, and the progress goes to
    // 1, its value at rest.
    if (motions.isEmpty() && leaving.isEmpty()) {
        if (m_itemsAnimation->isRunning() || !m_motions.isEmpty() || !m_leaving.isEmpty()) {
            m_itemsAnimation->stop();
            m_motions.clear();
            m_leaving.clear();
            m_itemsProgress = 1;
        }
        return;
    }
    m_motions = std::move(motions);
    m_leaving = std::move(leaving);
    m_motionArea = QRectF();
    const auto take = [this](const QRectF &from, const QRectF &to) {
        QRectF area = from.united(to);
        // Room for the spring's swing past its end.
        const qreal swingX = 0.15 * std::abs(to.center().x() - from.center().x()) + 0.1 * to.width();
        const qreal swingY = 0.15 * std::abs(to.center().y() - from.center().y()) + 0.1 * to.height();
        m_motionArea = m_motionArea.united(area.adjusted(-swingX, -swingY, swingX, swingY));
    };
    for (auto it = m_motions.cbegin(); it != m_motions.cend(); ++it)
        take(it->from.rect, cellRect(it->row));
    for (const Leaving &going : std::as_const(m_leaving))
        take(going.from.rect, going.from.rect);
    // Reduced motion comes before everything else, then a curve given through withMotion, then the
    // removal's spring for an undo, and last the default.
    MotionCurve curve = itemsMotion();
    if (reduced) {
        curve = MotionCurve::reducedFade();
    } else if (m_nextMotion) {
        curve = *m_nextMotion;
    } else if (anyComing && comingBack) {
        curve = removalMotion();
        m_curveChosen = true;
    }
    runItemsMotion(curve);
}

// Replaces any motion still running. Both callbacks read the members and not copies, so the
// motions and the area must be set before this is called.
void ShelfGrid::runItemsMotion(const MotionCurve &curve)
{
    m_itemsAnimation->start(
        curve,
        [this](qreal progress) {
            m_itemsProgress = progress;
            repaintMotionArea();
        },
        [this] {
            // update() only schedules the paint, so the frame is drawn after the lists below are
            // cleared and shows each tile in its final place.
            repaintMotionArea();
            m_motions.clear();
            m_leaving.clear();
            m_itemsProgress = 1;
        });
}

// The area is in content coordinates, so the scroll value of this moment is taken off. Rounding
// outwards keeps partly covered pixels at the edge from being left behind.
void ShelfGrid::repaintMotionArea()
{
    const QRect area = m_motionArea.toAlignedRect().translated(0, -verticalScrollBar()->value());
    viewport()->update(area.intersected(viewport()->rect()));
}

// Gives each item whose mark changes a starting opacity, and the animation then leads it to 1 if
// it is selected and to 0 if not.
void ShelfGrid::selectionChanged()
{
    if (!m_shelf)
        return;
    const QSet<QUuid> &now = m_shelf->selection();
    QHash<QUuid, qreal> from;
    // A fade under way goes on from where it is.
    for (auto it = m_selectionFrom.cbegin(); it != m_selectionFrom.cend(); ++it)
        from.insert(it.key(), selectionOpacity(it.key()));
    for (const QUuid &id : now) {
        if (!m_shownSelection.contains(id) && !from.contains(id))
            from.insert(id, 0);
    }
    for (const QUuid &id : std::as_const(m_shownSelection)) {
        if (!now.contains(id) && !from.contains(id))
            from.insert(id, 1);
    }
    m_shownSelection = now;
    // An item already at its goal needs no fade. One deselected at 0.5 on its way in stays and
    // fades from 0.5 back to 0.
    for (auto it = from.begin(); it != from.end();) {
        if (it.value() == (now.contains(it.key()) ? 1.0 : 0.0))
            it = from.erase(it);
        else
            ++it;
    }
    m_selectionFrom = std::move(from);
    if (m_selectionFrom.isEmpty()) {
        m_selectionAnimation->stop();
        m_selectionProgress = 1;
        viewport()->update();
        return;
    }
    m_selectionAnimation->start(
        selectionMotion(),
        [this](qreal progress) {
            m_selectionProgress = progress;
            viewport()->update();
        },
        [this] { m_selectionFrom.clear(); });
}

// Without an entry the mark is simply on or off. From 0.5 towards 1 at progress 0.5 it is 0.75;
// the clamp holds a spring's swing within what a painter accepts.
qreal ShelfGrid::selectionOpacity(const QUuid &id) const
{
    const qreal target = m_shownSelection.contains(id) ? 1.0 : 0.0;
    const auto from = m_selectionFrom.constFind(id);
    if (from == m_selectionFrom.cend())
        return target;
    return std::clamp(*from + (target - *from) * m_selectionProgress, 0.0, 1.0);
}

bool ShelfGrid::isFadingSelection() const
{
    return m_selectionAnimation->isRunning();
}

ShelfGridKeys::State ShelfGrid::keyState() const
{
    ShelfGridKeys::State state;
    if (m_shelf) {
        state.hasItems = !m_shelf->items().isEmpty();
        state.hasSelection = !m_shelf->selection().isEmpty();
        state.canUndo = m_shelf->canUndoRemove();
    }
    return state;
}

// Accepting the override makes Qt deliver the key as an ordinary press and not as a shortcut.
// keyPressEvent asks the same question with the same state, so what is claimed here is also
// handled there.
bool ShelfGrid::event(QEvent *event)
{
    // The grid's keys come before the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (ShelfGridKeys::decide(key->key(), key->modifiers(), capsLockOn(*key), keyState())
            != ShelfGridKeys::Action::ignored) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ShelfGrid::keyPressEvent(QKeyEvent *event)
{
    if (!m_shelf) {
        event->ignore();
        return;
    }
    switch (ShelfGridKeys::decide(event->key(), event->modifiers(), capsLockOn(*event), keyState())) {
    case ShelfGridKeys::Action::copySelection:
        m_shelf->copySelection();
        break;
    case ShelfGridKeys::Action::selectAll:
        m_shelf->selectAll();
        break;
    case ShelfGridKeys::Action::undoRemove:
        // Undo and removal use the same curve, so tiles come back the way they went.
        withMotion(removalMotion(), [this] { m_shelf->undoRemove(); });
        break;
    case ShelfGridKeys::Action::removeSelected:
        withMotion(removalMotion(), [this] { m_shelf->removeSelected(); });
        break;
    case ShelfGridKeys::Action::ignored:
        // An ignored key goes on to the parent widgets.
        event->ignore();
        return;
    }
    event->accept();
}

bool ShelfGrid::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        // The tile's rectangle goes along with the text, so the tip disappears once the pointer
        // leaves that tile.
        if (row >= 0 && m_shelf)
            QToolTip::showText(help->globalPos(), ShelfItemTile::helpText(m_shelf->items().at(row)), viewport(),
                               viewportRect(row));
        else
            QToolTip::hideText();
        return true;
    }
    case QEvent::Leave:
        // Moving onto a tile's own Copy or Remove button leaves the viewport for its child,
        // yet the pointer is still over the tile.
        if (!viewport()->rect().contains(viewport()->mapFromGlobal(QCursor::pos())))
            setHovered(std::nullopt);
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ShelfGrid::paintEvent(QPaintEvent *event)
{
    if (!m_shelf)
        return;
    QPainter painter(viewport());
    // The exposed area in content coordinates, which the cells and looks are in; the painter is
    // shifted to match below.
    const QRect visible = event->rect().translated(0, verticalScrollBar()->value());
    const ShelfItems &items = m_shelf->items();
    const qreal ratio = viewport()->devicePixelRatioF();
    const ShelfGridLayout layout = gridLayout();
    const int pitch = ShelfItemTile::cellHeight() + rowSpacing;
    const int firstLine = std::max(0, (visible.top() - padding) / pitch);
    const int lastLine = std::max(0, (visible.bottom() - padding) / pitch);
    const int firstRow = firstLine * layout.columns;
    const int lastRow = std::min(int(items.size()) - 1, (lastLine + 1) * layout.columns - 1);
    painter.translate(0, -verticalScrollBar()->value());
    const auto shows = [&visible](const TileLook &look) {
        if (look.opacity <= 0)
            return false;
        // The size at the tile's scale about its centre, as paintTile draws it. A spring could
        // carry the scale below 0, so it is held there.
        const QSizeF size = look.rect.size() * std::max<qreal>(look.scale, 0);
        const QRectF shown(look.rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
        return shown.intersects(visible);
    };
    // Those going out, behind the others.
    for (const Leaving &leaving : std::as_const(m_leaving)) {
        const TileLook look = leavingLook(leaving);
        if (shows(look))
            paintTile(painter, leaving.item, look, &leaving.facts, leaving.thumbnail.isNull() ? nullptr : &leaving.thumbnail,
                      ratio);
    }
    const auto paintRow = [&](int row) {
        const ShelfItem &item = items.at(row);
        const TileLook look = lookAt(row, item.id);
        if (!shows(look))
            return;
        // Only files have facts, and the first paint of a file is what looks them up.
        const FileFacts *facts = item.content.kind == ShelfItem::Content::Kind::file ? &factsOf(item) : nullptr;
        paintTile(painter, item, look, facts, m_thumbnails.object(item.id), ratio);
    };
    for (int row = firstRow; row <= lastRow; ++row)
        paintRow(row);
    // Tiles on their way from or to a cell off the screen pass through it.
    for (auto it = m_motions.cbegin(); it != m_motions.cend(); ++it) {
        // Rows inside the range have been painted already, and painting them twice would double a
        // half-transparent tile.
        if ((it->row < firstRow || it->row > lastRow) && it->row < items.size())
            paintRow(it->row);
    }
    // The pictures are asked for once the frame is out, for the tiles on screen then.
    if (m_thumbnailService && !m_requestQueued) {
        m_requestQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_requestQueued = false;
            const auto [first, last] = visibleRows();
            requestThumbnails(first, last);
        }, Qt::QueuedConnection);
    }
}

void ShelfGrid::paintTile(QPainter &painter, const ShelfItem &item, const TileLook &look, const FileFacts *facts,
                          const QPixmap *thumbnail, qreal ratio)
{
    ShelfItemTile::Content content;
    content.item = item;
    if (const auto estimate = m_shelf->estimates().constFind(item.id); estimate != m_shelf->estimates().cend())
        content.estimate = *estimate;
    content.showsResult = m_shelf->phase().kind == ShelfStore::Phase::Kind::ready;
    content.selected = m_shelf->selection().contains(item.id);
    content.selectionOpacity = selectionOpacity(item.id);
    if (item.content.kind == ShelfItem::Content::Kind::file) {
        if (facts) {
            content.icon = facts->icon;
            content.knownSize = facts->size;
        }
        content.estimateFailed = m_shelf->failedEstimates().contains(item.id);
        if (thumbnail)
            content.thumbnail = *thumbnail;
    }
    const QRect cell = look.rect.toRect();
    // At rest and on whole pixels the tile is drawn directly, without a transform that could blur
    // it.
    if (look.scale == 1 && look.opacity == 1 && QRectF(cell) == look.rect) {
        m_tile.paint(painter, cell, content, palette(), ratio);
        return;
    }
    // On its way: painted at its own size about its centre, scaled and faded.
    painter.save();
    painter.setOpacity(look.opacity);
    // The origin goes to the tile's centre, is scaled there, and is then moved back by half the
    // size, so the tile shrinks towards its middle and not its corner. Save and restore keep this
    // from reaching the next tile.
    painter.translate(look.rect.center());
    painter.scale(look.scale, look.scale);
    const QSize size = look.rect.size().toSize();
    painter.translate(-size.width() / 2.0, -size.height() / 2.0);
    m_tile.paint(painter, QRect(QPoint(0, 0), size), content, palette(), ratio);
    painter.restore();
}

// First and last row, both included, by whole lines. An empty shelf gives 0 and −1, over which a
// loop does not run.
std::pair<int, int> ShelfGrid::visibleRows() const
{
    if (!m_shelf || m_shelf->items().isEmpty())
        return {0, -1};
    const int top = verticalScrollBar()->value();
    const int pitch = ShelfItemTile::cellHeight() + rowSpacing;
    const int columns = gridLayout().columns;
    const int firstLine = std::max(0, (top - padding) / pitch);
    const int lastLine = std::max(0, (top + viewport()->height() - padding) / pitch);
    return {firstLine * columns, std::min(int(m_shelf->items().size()) - 1, (lastLine + 1) * columns - 1)};
}

// Looks each item up once and keeps the answer by id until the item leaves. The reference points
// into the hash and holds only until the hash next changes, so work that outlives the call needs a
// copy.
const ShelfGrid::FileFacts &ShelfGrid::factsOf(const ShelfItem &item)
{
    auto it = m_facts.find(item.id);
    if (it != m_facts.end())
        return *it;
    FileFacts facts;
    // A look at the directory entry only: nothing is opened, so a FIFO or a device never blocks.
    const QFileInfo info(item.filePath());
    // A folder or a special file keeps no size.
    if (info.isFile())
        facts.size = info.size();
    // Milliseconds become seconds counted from 2001: 978307201500 ms gives 978307201.5 − 978307200
    // = 1.5.
    facts.modifiedAt = double(info.lastModified().toMSecsSinceEpoch()) / 1000.0 - kSince2001;
    static const QMimeDatabase database;
    // The type is judged by the file name alone, so the contents are not read.
    const QString mime = info.isDir() ? QStringLiteral("inode/directory")
                                      : database.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).name();
    facts.icon = FileIcons::icon(mime);
    return *m_facts.insert(item.id, facts);
}

// Starts loads from the top down until the limit of simultaneous requests is reached. The tiles
// left over are picked up when a load ends or the grid paints again.
void ShelfGrid::requestThumbnails(int firstRow, int lastRow)
{
    if (!m_thumbnailService || !m_shelf)
        return;
    const ShelfItems &items = m_shelf->items();
    for (int row = std::max(0, firstRow); row <= lastRow && row < items.size(); ++row) {
        if (m_requested.size() >= maxThumbnailRequests)
            return;
        const ShelfItem &item = items.at(row);
        // Skipped are items without a file, those already asked for, those known to have no
        // picture and those with one in the cache. The rows come in whole lines, so each cell is
        // also checked against the viewport.
        if (item.content.kind != ShelfItem::Content::Kind::file || m_requested.contains(item.id)
            || m_noThumbnail.contains(item.id) || m_thumbnails.contains(item.id)
            || !cellRect(row).intersects(QRect(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height())))
            continue;
        // The mark is set before the load starts, because the load itself takes it off when it
        // ends.
        m_requested.insert(item.id);
        loadThumbnail(item, factsOf(item));
    }
}

// The item and facts are taken by value: the coroutine outlives the caller's references into the
// list and the hash. After the wait the grid is reached only through the weak pointer, as it may
// be gone by then.
QCoro::Task<> ShelfGrid::loadThumbnail(ShelfItem item, FileFacts facts)
{
    const QPointer<ShelfGrid> self(this);
    const QPointer<ThumbnailService> service = m_thumbnailService;
    const std::optional<QImage> image =
        co_await service->image(item.filePath(), QSizeF(thumbnailSide, thumbnailSide), item.id,
                                facts.size.value_or(0), facts.modifiedAt);
    if (!self)
        co_return;
    // Freed before the outcome is looked at, so a failed or unwanted picture does not keep its
    // place among the requests.
    self->m_requested.remove(item.id);
    // The item may have left the shelf meanwhile: its picture is no use any more.
    if (self->rowOf(item.id) < 0) {
        ++self->m_droppedThumbnails;
        co_return;
    }

    if (image && !image->isNull()) {
        // Kept no larger than the widest well shows it, so the budget holds a shelf's worth.
        const qreal ratio = self->viewport()->devicePixelRatioF();
        const QSize largest = (QSizeF(ShelfGridLayout::maximumWidth - 2 * (ShelfItemTile::padding + ShelfItemTile::thumbnailPadding),
                                      ShelfItemTile::wellHeight - 2 * ShelfItemTile::thumbnailPadding)
                               * ratio)
                                  .toSize();
        QImage shown = *image;
        // Pictures are only made smaller, never larger. The limit is in device pixels, so at ratio
        // 2 it is twice the well's size on screen.
        if (shown.width() > largest.width() || shown.height() > largest.height())
            shown = shown.scaled(largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        shown.setDevicePixelRatio(ratio);
        auto *pixmap = new QPixmap(QPixmap::fromImage(shown));
        // A picture of 120000 bytes costs 117; a tiny one costs at least 1, since at 0 it would
        // not count against the budget.
        const int kilobytes = int(std::max<qint64>(1, qint64(shown.sizeInBytes()) / 1024));
        // The cache owns the pixmap from here and may delete it at once if it costs more than the
        // whole budget, so it is not used afterwards.
        self->m_thumbnails.insert(item.id, pixmap, kilobytes);
    } else {
        // Remembered so that each repaint does not ask for the same file again.
        self->m_noThumbnail.insert(item.id);
    }
    self->viewport()->update();
    // A place is free for the tiles still waiting on screen.
    const auto [first, last] = self->visibleRows();
    self->requestThumbnails(first, last);
}

void ShelfGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The tiles are painted at the new offset, but the buttons and the rename field are child widgets
// and have to be moved by hand.
void ShelfGrid::scrollContentsBy(int, int)
{
    placeOverlays();
    viewport()->update();
}

// Mouse moves call this all the time; leaving early for the same item keeps the overlays and
// listeners quiet until the tile changes.
void ShelfGrid::setHovered(std::optional<QUuid> id)
{
    if (m_hoveredID == id)
        return;
    m_hoveredID = id;
    placeOverlays();
    Q_EMIT hoveredChanged();
}

void ShelfGrid::placeOverlays()
{
    const int hovered = m_hoveredID ? rowOf(*m_hoveredID) : -1;
    if (hovered >= 0) {
        const QRect cell = viewportRect(hovered);
        m_copyButton->move(cell.topLeft());
        // QRect's right() is the last pixel inside, hence the + 1. A cell from 10, 100 wide, ends
        // at 109; a button 20 wide is placed at 90 and covers 90 to 109.
        m_removeButton->move(cell.right() - m_removeButton->width() + 1, cell.top());
        m_copyButton->raise();
        m_removeButton->raise();
    }
    m_copyButton->setShown(hovered >= 0);
    m_removeButton->setShown(hovered >= 0);

    const int renaming = m_renamingID ? rowOf(*m_renamingID) : -1;
    if (renaming >= 0) {
        const QRect tile = ShelfItemTile::tileRect(viewportRect(renaming));
        const int height = m_renameField->sizeHint().height();
        // The field ends 14 pixels above the tile's lower edge. With that edge at 200 and a field
        // 22 high, its top is at 200 − 14 − 22 = 164.
        m_renameField->setGeometry(tile.left(), tile.bottom() + 1 - 14 - height, tile.width(), height);
    }
}

// On a clipboard shelf a plain click selects just this item and copies it. With Ctrl or Shift, or
// on another kind of shelf, the click goes to the shelf as a normal selection.
void ShelfGrid::click(const ShelfItem &item, Qt::KeyboardModifiers modifiers)
{
    if (!m_shelf)
        return;
    const bool extends = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
    if (m_shelf->kind().kindCase() == ShelfKind::Case::clipboard && !extends) {
        m_shelf->setSelection({item.id});
        m_shelf->copy({item});
        return;
    }
    m_shelf->click(item, modifiers);
}

// Only notes where the press began. Whether it becomes a click, a drag or a cleared selection is
// decided by the move and release that follow.
void ShelfGrid::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int row = rowAt(event->position().toPoint());
    m_pressedAt = event->position().toPoint();
    m_dragged = false;
    m_pressOnEmpty = row < 0;
    m_pressedID = row >= 0 ? std::optional<QUuid>(m_shelf->items().at(row).id) : std::nullopt;
    event->accept();
}

void ShelfGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at);
    if (row >= 0 && m_shelf)
        setHovered(m_shelf->items().at(row).id);
    else if (!(event->buttons() & Qt::LeftButton))
        setHovered(std::nullopt);

    if (m_pressedID && !m_dragged && (event->buttons() & Qt::LeftButton)
        && (at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Set before the drag starts, since the drag runs its own event loop and moves arriving
        // meanwhile must not start a second one.
        m_dragged = true;
        const int pressedRow = rowOf(*m_pressedID);
        if (pressedRow >= 0)
            startDrag(m_shelf->items().at(pressedRow));
    }
    event->accept();
}

void ShelfGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // The press is copied out and cleared before anything is done with it, so the next gesture
    // starts afresh whichever way this one ends.
    const std::optional<QUuid> pressed = m_pressedID;
    const bool onEmpty = m_pressOnEmpty;
    const bool dragged = m_dragged;
    const bool afterDoubleClick = m_afterDoubleClick;
    m_pressedID.reset();
    m_pressOnEmpty = false;
    m_dragged = false;
    m_afterDoubleClick = false;
    event->accept();
    if (dragged || afterDoubleClick || !m_shelf)
        return;
    if (onEmpty) {
        // The selection is cleared only if press and release both missed the tiles.
        if (rowAt(event->position().toPoint()) < 0)
            m_shelf->setSelection({});
        return;
    }
    const int row = rowAt(event->position().toPoint());
    // A click counts only when it ends on the item it began on, compared by id in case the rows
    // moved in between.
    if (pressed && row >= 0 && m_shelf->items().at(row).id == *pressed)
        click(m_shelf->items().at(row), event->modifiers());
}

// Qt sends press, release, double-click and a second release. The first release has already acted
// as a click by the time this runs, and clearing the pressed id also keeps a drag from starting
// here.
void ShelfGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_shelf) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const int row = rowAt(event->position().toPoint());
    // The release that follows belongs to the double-click: it selects nothing more.
    m_afterDoubleClick = true;
    m_pressedID.reset();
    event->accept();
    if (row >= 0)
        open(m_shelf->items().at(row));
}

void ShelfGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // The viewport's events reach here in its own coordinates.
    const int row = rowAt(event->pos());
    if (row < 0 || !m_shelf) {
        event->ignore();
        return;
    }
    QMenu *menu = contextMenu(m_shelf->items().at(row).id);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Works on a copy of the given actions and replaces two of them, as renaming and opening a note
// happen inside the grid. An id that is not on the shelf gives null.
QMenu *ShelfGrid::contextMenu(const QUuid &id)
{
    const int row = rowOf(id);
    if (row < 0)
        return nullptr;
    ShelfItemMenu::Actions actions = m_actions;
    const QPointer<ShelfGrid> self(this);
    actions.rename = [self](const ShelfItem &item) {
        if (self)
            self->beginRename(item);
    };
    actions.openNote = [self](const ShelfItem &item) {
        if (self)
            self->open(item);
    };
    return ShelfItemMenu::build(*m_shelf, m_shelf->items().at(row), actions, this);
}

void ShelfGrid::open(const ShelfItem &item)
{
    if (!m_shelf)
        return;
    if (item.content.kind != ShelfItem::Content::Kind::text) {
        m_shelf->open(item);
        return;
    }
    const int row = rowOf(item.id);
    if (row < 0)
        return;
    // The note still open is closed first, so its text is stored under its own id before that id
    // is replaced.
    if (m_editingNoteID)
        m_noteEditor->done();
    m_editingNoteID = item.id;
    // Scrolling comes before measuring, or the editor would open where the tile used to be. It
    // takes global coordinates.
    scrollToRow(row);
    const QRect cell = viewportRect(row);
    m_noteEditor->open(item.content.text, QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size()));
}

void ShelfGrid::closeNote()
{
    if (m_noteEditor->isOpen()) {
        // Hiding reports the closing, which comes back here once.
        m_noteEditor->done();
        return;
    }
    // Cleared before the text is stored, so an itemsChanged raised by the update finds no note
    // being edited.
    const std::optional<QUuid> id = m_editingNoteID;
    m_editingNoteID.reset();
    if (id && m_shelf)
        m_shelf->updateText(*id, m_noteEditor->text());
}

// The id is set first because placeOverlays positions the field by it. Scrolling places the
// overlays only if the scroll value changes, so they are placed explicitly before the field opens.
void ShelfGrid::beginRename(const ShelfItem &item)
{
    const int row = rowOf(item.id);
    if (row < 0)
        return;
    m_renamingID = item.id;
    scrollToRow(row);
    placeOverlays();
    m_renameField->begin(ItemRenameField::draftFor(item));
}

// Scrolls no further than needed and not at all for a cell in full view. With a viewport of 400
// and a padding of 10, a cell ending at 500 leads to 500 + 10 − 400 = 110.
void ShelfGrid::scrollToRow(int row)
{
    const QRect cell = cellRect(row);
    QScrollBar *bar = verticalScrollBar();
    if (cell.top() < bar->value())
        bar->setValue(cell.top() - padding);
    else if (cell.bottom() > bar->value() + viewport()->height())
        bar->setValue(cell.bottom() + padding - viewport()->height());
}

void ShelfGrid::startDrag(const ShelfItem &item)
{
    if (!m_shelf)
        return;
    const QPointer<ShelfGrid> self(this);
    const QPointer<ShelfStore> shelf = m_shelf;
    // The mark tells dragMoveEvent which item to move while the drag is over the grid.
    shelf->setDraggingItemID(item.id);
    QPixmap image;
    const int row = rowOf(item.id);
    if (row >= 0)
        image = viewport()->grab(viewportRect(row));
    // The drag runs a loop of its own, in which the grid may go; the starter is held here.
    const DragStarter starter = m_dragStarter;
    starter(ShelfItemDrag::mimeData(item), image, dragActions);
    // A drag that ended outside the shelf's tiles leaves no item marked as dragged.
    if (shelf && shelf->draggingItemID() == item.id)
        shelf->setDraggingItemID(std::nullopt);
    if (self)
        self->m_pressedID.reset();
}

std::optional<QUuid> ShelfGrid::reorderedItem(const QDropEvent &event) const
{
    return ShelfItemDrag::reorderedItem(event.mimeData(), m_sourceCheck && m_sourceCheck(event));
}

// A drag that is no reordering is ignored, which leaves it to the widgets above the grid.
void ShelfGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (!reorderedItem(*event)) {
        event->ignore();
        return;
    }
    // Reported as a copy although the tile changes place, in line with the default action the drag
    // was started with.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ShelfGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (!reorderedItem(*event) || !m_shelf) {
        event->ignore();
        return;
    }
    const int row = rowAt(event->position().toPoint());
    const std::optional<QUuid> dragging = m_shelf->draggingItemID();
    if (row >= 0 && dragging && m_shelf->items().at(row).id != *dragging) {
        // The id is copied because the move rearranges the list it is read from. Over the dragged
        // tile itself nothing happens, so holding still there asks for no further moves.
        const QUuid target = m_shelf->items().at(row).id;
        withMotion(reorderMotion(), [this, &dragging, &target] { m_shelf->move(*dragging, target); });
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ShelfGrid::dropEvent(QDropEvent *event)
{
    if (!reorderedItem(*event) || !m_shelf) {
        event->ignore();
        return;
    }
    // The order changed while the tile passed over the others; the drop only ends the drag.
    m_shelf->setDraggingItemID(std::nullopt);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
