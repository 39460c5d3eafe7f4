/*
 * Handles a widget's side of drag and drop. An entering drag is judged by its types alone and, if
 * taken, marks the view as targeted; its data is read into items only at the drop, and these go to
 * onDrop. Either callback may be left unset.
 */
#include "shelf/windows/DropReceiverView.h"

#include "shelf/model/PasteboardItems.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

DropReceiverView::DropReceiverView(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setAcceptDrops(true);
}

void DropReceiverView::embed(QWidget *content)
{
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    // Later calls reuse the layout, so a second widget is placed below the first.
    if (!layout) {
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(content);
}

bool DropReceiverView::offersKnownType(const QMimeData &data)
{
    // Files and links, text, then the two image kinds.
    return data.hasUrls() || data.hasFormat(QStringLiteral("text/x-moz-url")) || data.hasText()
        || data.hasFormat(QStringLiteral("image/png")) || data.hasFormat(QStringLiteral("image/tiff"));
}

void DropReceiverView::setTargeted(bool targeted)
{
    if (onTargetChange)
        onTargetChange(targeted);
}

void DropReceiverView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData() || !offersKnownType(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setTargeted(true);
}

void DropReceiverView::dragMoveEvent(QDragMoveEvent *event)
{
    // The types are not checked again: Qt sends moves only after the enter was accepted.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropReceiverView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    setTargeted(false);
}

void DropReceiverView::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the target mark is cleared here, even when the drop
    // is then refused.
    setTargeted(false);
    const QList<ShelfItem> items = event->mimeData() ? PasteboardItems::read(*event->mimeData()) : QList<ShelfItem>();
    if (items.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onDrop)
        onDrop(items);
}
