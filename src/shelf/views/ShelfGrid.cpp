#include "shelf/views/ShelfGrid.h"

#include "platform/desktop/FileIcons.h"
#include "preview/ThumbnailService.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/HoverButton.h"
#include "shelf/views/ItemRenameField.h"
#include "shelf/views/NoteEditor.h"
#include "shelf/views/ShelfGridAccessible.h"
#include "shelf/views/ShelfItemDrag.h"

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

namespace {

// Seconds between 1970 and 2001, the epoch of the thumbnails' cache keys.
constexpr double kSince2001 = 978307200.0;
constexpr quint32 kX11LockMask = 0x2;

} // namespace

ShelfGrid::ShelfGrid(ShelfStore &shelf, ThumbnailService *thumbnails, ShelfItemMenu::Actions actions, QWidget *parent)
    : QAbstractScrollArea(parent), m_shelf(&shelf), m_thumbnailService(thumbnails), m_actions(std::move(actions)),
      m_removeButton(nullptr), m_copyButton(nullptr), m_renameField(nullptr), m_noteEditor(nullptr),
      m_thumbnails(thumbnailKilobytes)
{
    ShelfGridAccessible::install();
    setObjectName(QStringLiteral("shelfGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    verticalScrollBar()->setSingleStep(ShelfItemTile::cellHeight() / 3);

    m_sourceCheck = [](const QDropEvent &event) { return event.source() != nullptr; };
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

    const QPointer<ShelfGrid> self(this);
    m_removeButton = new HoverButton(QStringLiteral("xmark"), QStringLiteral("Remove from Shelf"), [self] {
        if (!self || !self->m_shelf || !self->m_hoveredID)
            return;
        const int row = self->rowOf(*self->m_hoveredID);
        if (row >= 0)
            self->m_shelf->remove(QList<ShelfItem>{self->m_shelf->items().at(row)});
    }, viewport());
    m_removeButton->setObjectName(QStringLiteral("tileRemoveButton"));
    m_copyButton = new HoverButton(QStringLiteral("doc.on.doc.fill"), QStringLiteral("Copy"), [self] {
        if (!self || !self->m_shelf || !self->m_hoveredID)
            return;
        const int row = self->rowOf(*self->m_hoveredID);
        if (row >= 0)
            self->m_shelf->copy({self->m_shelf->items().at(row)});
    }, viewport());
    m_copyButton->setObjectName(QStringLiteral("tileCopyButton"));

    m_renameField = new ItemRenameField(viewport());
    connect(m_renameField, &ItemRenameField::submitted, this, [this](const QString &name) {
        const std::optional<QUuid> id = m_renamingID;
        m_renamingID.reset();
        if (id && m_shelf)
            m_shelf->rename(*id, name);
        setFocus(Qt::OtherFocusReason);
    });
    connect(m_renameField, &ItemRenameField::cancelled, this, [this] { m_renamingID.reset(); });

    m_noteEditor = new NoteEditor(this);
    connect(m_noteEditor, &NoteEditor::closed, this, &ShelfGrid::closeNote);
    connect(m_noteEditor, &NoteEditor::copyRequested, this, [this] {
        if (!m_shelf)
            return;
        const QUuid id = m_editingNoteID.value_or(QUuid::createUuid());
        m_shelf->updateText(id, m_noteEditor->text());
        const int row = rowOf(id);
        if (row >= 0)
            m_shelf->copy({m_shelf->items().at(row)});
    });

    const auto repaint = [this] { viewport()->update(); };
    connect(&shelf, &ShelfStore::itemsChanged, this, &ShelfGrid::itemsChanged);
    connect(&shelf, &ShelfStore::selectionChanged, this, repaint);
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

bool ShelfGrid::capsLockOn(const QKeyEvent &event)
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && (event.nativeModifiers() & kX11LockMask);
}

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
    const int lines = int((m_shelf->items().size() + gridLayout().columns - 1) / gridLayout().columns);
    return 2 * padding + lines * ShelfItemTile::cellHeight() + (lines - 1) * rowSpacing;
}

QPoint ShelfGrid::toContent(const QPoint &viewportPoint) const
{
    return viewportPoint + QPoint(0, verticalScrollBar()->value());
}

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

std::optional<qint64> ShelfGrid::knownSize(const QUuid &id) const
{
    const auto facts = m_facts.constFind(id);
    return facts == m_facts.cend() ? std::nullopt : facts->size;
}

int ShelfGrid::rowOf(const QUuid &id) const
{
    if (!m_shelf)
        return -1;
    const QList<ShelfItem> &items = m_shelf->items();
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
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    placeOverlays();
    viewport()->update();
}

void ShelfGrid::itemsChanged()
{
    if (!m_shelf)
        return;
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
    for (const QUuid &id : m_thumbnails.keys()) {
        if (!onShelf.contains(id))
            m_thumbnails.remove(id);
    }
    m_noThumbnail.intersect(onShelf);
    if (m_renamingID && !onShelf.contains(*m_renamingID)) {
        m_renamingID.reset();
        m_renameField->blockSignals(true);
        m_renameField->hide();
        m_renameField->blockSignals(false);
    }
    if (m_editingNoteID && !onShelf.contains(*m_editingNoteID))
        m_noteEditor->done();
    if (m_hoveredID && !onShelf.contains(*m_hoveredID))
        setHovered(std::nullopt);
    relayout();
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
        m_shelf->undoRemove();
        break;
    case ShelfGridKeys::Action::removeSelected:
        m_shelf->removeSelected();
        break;
    case ShelfGridKeys::Action::ignored:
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
    const QRect visible = event->rect().translated(0, verticalScrollBar()->value());
    const QList<ShelfItem> &items = m_shelf->items();
    const QSet<QUuid> &selection = m_shelf->selection();
    const QHash<QUuid, ExportEstimate> &estimates = m_shelf->estimates();
    const QSet<QUuid> &failed = m_shelf->failedEstimates();
    const bool ready = m_shelf->phase().kind == ShelfStore::Phase::Kind::ready;
    const qreal ratio = viewport()->devicePixelRatioF();
    const ShelfGridLayout layout = gridLayout();
    const int pitch = ShelfItemTile::cellHeight() + rowSpacing;
    const int firstLine = std::max(0, (visible.top() - padding) / pitch);
    const int lastLine = std::max(0, (visible.bottom() - padding) / pitch);
    const int firstRow = firstLine * layout.columns;
    const int lastRow = std::min(int(items.size()) - 1, (lastLine + 1) * layout.columns - 1);
    painter.translate(0, -verticalScrollBar()->value());
    for (int row = firstRow; row <= lastRow; ++row) {
        const QRect cell = cellRect(row);
        if (!cell.intersects(visible))
            continue;
        const ShelfItem &item = items.at(row);
        ShelfItemTile::Content content;
        content.item = item;
        if (const auto estimate = estimates.constFind(item.id); estimate != estimates.cend())
            content.estimate = *estimate;
        content.showsResult = ready;
        content.selected = selection.contains(item.id);
        if (item.content.kind == ShelfItem::Content::Kind::file) {
            const FileFacts &facts = factsOf(item);
            content.icon = facts.icon;
            content.estimateFailed = failed.contains(item.id);
            content.knownSize = facts.size;
            if (const QPixmap *thumbnail = m_thumbnails.object(item.id))
                content.thumbnail = *thumbnail;
        }
        m_tile.paint(painter, cell, content, palette(), ratio);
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

const ShelfGrid::FileFacts &ShelfGrid::factsOf(const ShelfItem &item)
{
    auto it = m_facts.find(item.id);
    if (it != m_facts.end())
        return *it;
    FileFacts facts;
    // A look at the directory entry only: nothing is opened, so a FIFO or a device never blocks.
    const QFileInfo info(item.filePath());
    if (info.isFile())
        facts.size = info.size();
    facts.modifiedAt = double(info.lastModified().toMSecsSinceEpoch()) / 1000.0 - kSince2001;
    static const QMimeDatabase database;
    const QString mime = info.isDir() ? QStringLiteral("inode/directory")
                                      : database.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).name();
    facts.icon = FileIcons::icon(mime);
    return *m_facts.insert(item.id, facts);
}

void ShelfGrid::requestThumbnails(int firstRow, int lastRow)
{
    if (!m_thumbnailService || !m_shelf)
        return;
    const QList<ShelfItem> &items = m_shelf->items();
    for (int row = std::max(0, firstRow); row <= lastRow && row < items.size(); ++row) {
        if (m_requested.size() >= maxThumbnailRequests)
            return;
        const ShelfItem &item = items.at(row);
        if (item.content.kind != ShelfItem::Content::Kind::file || m_requested.contains(item.id)
            || m_noThumbnail.contains(item.id) || m_thumbnails.contains(item.id)
            || !cellRect(row).intersects(QRect(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height())))
            continue;
        m_requested.insert(item.id);
        loadThumbnail(item, factsOf(item));
    }
}

QCoro::Task<> ShelfGrid::loadThumbnail(ShelfItem item, FileFacts facts)
{
    const QPointer<ShelfGrid> self(this);
    const QPointer<ThumbnailService> service = m_thumbnailService;
    const std::optional<QImage> image =
        co_await service->image(item.filePath(), QSizeF(thumbnailSide, thumbnailSide), item.id,
                                facts.size.value_or(0), facts.modifiedAt);
    if (!self)
        co_return;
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
        if (shown.width() > largest.width() || shown.height() > largest.height())
            shown = shown.scaled(largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        shown.setDevicePixelRatio(ratio);
        auto *pixmap = new QPixmap(QPixmap::fromImage(shown));
        const int kilobytes = int(std::max<qint64>(1, qint64(shown.sizeInBytes()) / 1024));
        self->m_thumbnails.insert(item.id, pixmap, kilobytes);
    } else {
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

void ShelfGrid::scrollContentsBy(int, int)
{
    placeOverlays();
    viewport()->update();
}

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
        m_renameField->setGeometry(tile.left(), tile.bottom() + 1 - 14 - height, tile.width(), height);
    }
}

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
        if (rowAt(event->position().toPoint()) < 0)
            m_shelf->setSelection({});
        return;
    }
    const int row = rowAt(event->position().toPoint());
    if (pressed && row >= 0 && m_shelf->items().at(row).id == *pressed)
        click(m_shelf->items().at(row), event->modifiers());
}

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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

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
    if (m_editingNoteID)
        m_noteEditor->done();
    m_editingNoteID = item.id;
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
    const std::optional<QUuid> id = m_editingNoteID;
    m_editingNoteID.reset();
    if (id && m_shelf)
        m_shelf->updateText(*id, m_noteEditor->text());
}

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

void ShelfGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (!reorderedItem(*event)) {
        event->ignore();
        return;
    }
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
    if (row >= 0 && dragging && m_shelf->items().at(row).id != *dragging)
        m_shelf->move(*dragging, m_shelf->items().at(row).id);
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
