/*
 * Sorts the items into three lists in one pass, then writes one clipboard format per non-empty
 * list, so a format nothing feeds is absent rather than empty. Files and links each land in two
 * lists, texts in one. Item order is kept within every list.
 */
#include "shelf/model/ShelfCopyData.h"

#include "platform/desktop/PasteboardMarker.h"

#include <QStringList>
#include <QUrl>

namespace ShelfCopyData {

std::unique_ptr<QMimeData> forItems(const QList<ShelfItem> &items)
{
    QList<QUrl> urls;
    QList<QUrl> files;
    QStringList strings;
    for (const ShelfItem &item : items) {
        switch (item.content.kind) {
        case ShelfItem::Content::Kind::file:
            urls.append(item.content.url);
            files.append(item.content.url);
            break;
        case ShelfItem::Content::Kind::link:
            urls.append(item.content.url);
            strings.append(QString::fromUtf8(item.content.url.toEncoded()));
            break;
        case ShelfItem::Content::Kind::text:
            strings.append(item.content.text);
            break;
        }
    }

    auto data = std::make_unique<QMimeData>();
    // Set whatever the lists hold, so even a call without items returns marked data.
    data->setData(PasteboardMarker::type(), QByteArray());
    if (!urls.isEmpty()) {
        QByteArray list;
        for (const QUrl &url : std::as_const(urls))
            list += url.toEncoded() + "\r\n";
        data->setData(QStringLiteral("text/uri-list"), list);
    }
    if (!files.isEmpty()) {
        // So that file managers paste the files themselves.
        QByteArray copied = "copy";
        // The line break goes before each URL, so two files give "copy", URL, URL on three lines
        // with no break at the end.
        for (const QUrl &url : std::as_const(files))
            copied += '\n' + url.toEncoded();
        data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    }
    if (!strings.isEmpty())
        data->setText(strings.join(QStringLiteral("\n\n")));
    return data;
}

} // namespace ShelfCopyData
