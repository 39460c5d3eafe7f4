/*
 * Writes a shelf item into drag data and reads the item's id back from a drop; the two functions
 * must agree on the internal type and on the id being UTF-8 text.
 */
#include "shelf/views/ShelfItemDrag.h"

#include "shelf/model/ShelfDrag.h"
#include "shelf/model/ShelfItem.h"

#include <QFileInfo>
#include <QMimeData>

namespace ShelfItemDrag {

QMimeData *mimeData(const ShelfItem &item)
{
    // Created without an owner: the caller has to take it over.
    auto *data = new QMimeData;
    switch (item.content.kind) {
    case ShelfItem::Content::Kind::file:
        // Only a look at the directory entry: nothing is opened.
        if (QFileInfo::exists(item.filePath()))
            data->setUrls({item.content.url});
        break;
    case ShelfItem::Content::Kind::link:
        data->setUrls({item.content.url});
        data->setText(item.content.url.toString());
        break;
    case ShelfItem::Content::Kind::text:
        data->setText(item.content.text);
        break;
    }
    // Set for every kind, even a file that is gone, so any item can still be reordered. Parsing
    // accepts upper case and missing braces.
    data->setData(ShelfDrag::type(), item.id.toString(QUuid::WithoutBraces).toUpper().toUtf8());
    return data;
}

std::optional<QUuid> reorderedItem(const QMimeData *data, bool fromThisProcess)
{
    if (!data || !fromThisProcess || !data->hasFormat(ShelfDrag::type()))
        return std::nullopt;
    const QUuid id = QUuid::fromString(QString::fromUtf8(data->data(ShelfDrag::type())));
    // Text that is no valid id parses to a null one, which counts as no reorder.
    if (id.isNull())
        return std::nullopt;
    return id;
}

} // namespace ShelfItemDrag
