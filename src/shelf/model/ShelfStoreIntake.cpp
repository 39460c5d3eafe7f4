// Paste intake, instant actions and copying of ShelfStore.
#include "shelf/model/ShelfStore.h"

#include "shelf/model/PasteboardItems.h"
#include "shelf/model/ShelfCopyData.h"
#include "shelf/model/ShelfInstantActions.h"
#include "shelf/model/ShelfSelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Both callers test the result for null before they use it.
QClipboard *clipboard()
{
    return QGuiApplication::clipboard();
}

} // namespace

QList<ShelfItem> ShelfStore::items(const QList<ItemProvider> &providers)
{
    return ShelfInstantActions::read(providers);
}

void ShelfStore::addFromPasteboard()
{
    const QMimeData *data = clipboard() ? clipboard()->mimeData(QClipboard::Clipboard) : nullptr;
    const QList<ShelfItem> read = data ? PasteboardItems::read(*data) : QList<ShelfItem>();
    // A missing clipboard, missing data and data that yields no items all arrive here as an empty
    // list and share one notice.
    if (read.isEmpty()) {
        showNotice(QStringLiteral("Clipboard is empty"));
        return;
    }
    add(read);
}

void ShelfStore::runInstant(InstantAction action, const QList<ItemProvider> &providers)
{
    m_instant->run(action, providers);
}

QCoro::Task<> ShelfStore::runInstant(InstantAction action, QList<ShelfItem> items)
{
    return m_instant->run(action, std::move(items));
}

void ShelfStore::copy(const QList<ShelfItem> &items)
{
    if (items.isEmpty())
        return;
    std::unique_ptr<QMimeData> data = ShelfCopyData::forItems(items);
    // setMimeData takes ownership, so the pointer is released only once there is a clipboard to
    // take it; otherwise the unique_ptr deletes the data.
    if (QClipboard *board = clipboard())
        board->setMimeData(data.release(), QClipboard::Clipboard);
    showNotice(items.size() == 1 ? QStringLiteral("Copied") : QStringLiteral("Copied %1 items").arg(items.size()));
}

void ShelfStore::copySelection()
{
    // Walks the items rather than the selection, so the copy keeps the shelf's order whatever
    // order things were selected in.
    const ShelfItems &all = m_items->items();
    QList<ShelfItem> chosen;
    for (const ShelfItem &item : all) {
        if (m_selection->contains(item.id))
            chosen.append(item);
    }
    // With A, B and C on the shelf and none selected, C is copied. An empty shelf leaves the list
    // empty, and copy() then returns without a notice.
    if (chosen.isEmpty() && !all.isEmpty())
        chosen.append(all.last());
    copy(chosen);
}
