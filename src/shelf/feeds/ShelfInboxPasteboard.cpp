/*
 * Turns a hand-over into shelf items by trying files, links, image and text in turn and returning
 * at the first kind found, so one hand-over never mixes kinds. The list overload runs the same
 * steps on each hand-over and joins the results. Image bytes go through ShelfCache first, so that
 * they too end up as file items.
 */
#include "shelf/feeds/ShelfInboxPasteboard.h"

#include "platform/core/AppError.h"
#include "platform/core/Logging.h"
#include "platform/desktop/PasteboardReader.h"
#include "shelf/model/ShelfCache.h"

#include <QFileInfo>
#include <QMimeData>

namespace ShelfInboxPasteboard {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// The uri-list's http and https entries as they came: a selection that offers them means them
// as links, so no host is asked for.
QList<QUrl> offeredLinks(const QMimeData &data)
{
    QList<QUrl> links;
    if (data.hasFormat(kUriList)) {
        for (const QString &entry : PasteboardReader::uriListEntries(data.data(kUriList))) {
            const QUrl url(entry, QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
                links.append(url);
        }
    }
    // The reader's own link search runs only when the uri-list gave no http or https entry; a
    // single such entry is enough to skip it.
    if (links.isEmpty())
        links = PasteboardReader::webLinks(data);
    return links;
}

} // namespace

QList<ShelfItem> items(const QMimeData &data)
{
    QList<ShelfItem> result;
    const QList<QUrl> files = PasteboardReader::fileURLs(data);
    if (!files.isEmpty()) {
        for (const QUrl &url : files) {
            // Only asked, never opened: a FIFO or device handed over costs nothing here.
            if (!QFileInfo(url.toLocalFile()).isReadable())
                qCWarning(lcShelfInbox, "file not readable from inbox: %s", qUtf8Printable(url.fileName()));
            // An unreadable file still becomes an item; the check above only leaves a trace in the
            // log.
            result.append(ShelfItem{QUuid::createUuid(), ShelfItem::Content::file(url), std::nullopt});
        }
        return result;
    }
    const QList<QUrl> links = offeredLinks(data);
    if (!links.isEmpty()) {
        for (const QUrl &url : links)
            result.append(ShelfItem{QUuid::createUuid(), ShelfItem::Content::link(url), std::nullopt});
        return result;
    }
    // Once image data is found this branch returns in every case, so a failed save gives an empty
    // list.
    if (const std::optional<PasteboardReader::ImageData> image = PasteboardReader::imageData(data)) {
        try {
            const QString path = ShelfCache::saveImage(image->bytes, std::nullopt, image->type);
            result.append(ShelfItem{QUuid::createUuid(), ShelfItem::Content::file(QUrl::fromLocalFile(path)),
                                    std::nullopt});
        } catch (const AppError &error) {
            // The item's text is not tried: it stood for the image.
            qCWarning(lcShelfInbox, "could not save shared image: %s", qUtf8Printable(error.message()));
        }
        return result;
    }
    const QString text = data.text();
    // Trimming is only for the test: " a " is kept with its spaces, while a text of spaces and
    // line breaks gives no item.
    if (!text.trimmed().isEmpty())
        result.append(ShelfItem{QUuid::createUuid(), ShelfItem::Content::fromText(text), std::nullopt});
    return result;
}

QList<ShelfItem> items(const QList<const QMimeData *> &data)
{
    QList<ShelfItem> result;
    // The pointers are dereferenced as they are, so none may be null.
    for (const QMimeData *one : data)
        result.append(items(*one));
    return result;
}

} // namespace ShelfInboxPasteboard
