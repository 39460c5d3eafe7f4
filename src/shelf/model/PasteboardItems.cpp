/*
 * Reads mime data as shelf items, taking the first of files, links, image and text that yields
 * something. Text goes through forText, which may still turn it into a link or a file, so a copied
 * path or address does not end up as plain text.
 */
#include "shelf/model/PasteboardItems.h"

#include "platform/core/AppError.h"
#include "platform/core/Logging.h"
#include "platform/desktop/PasteboardReader.h"
#include "shelf/model/ShelfCache.h"

#include <QFileInfo>
#include <QMimeData>

namespace PasteboardItems {

ShelfItem forText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const std::optional<QUrl> url = PasteboardReader::webURL(trimmed))
        return ShelfItem::link(*url);
    // Text of several lines that starts with a slash stays text. The trimmed form is tested, so
    // "/etc/hosts" with a line break after it still counts as a path.
    if (trimmed.startsWith(QLatin1Char('/')) && !trimmed.contains(QLatin1Char('\n')) && !trimmed.contains(QChar(0))) {
        const QFileInfo info(trimmed);
        // exists() follows symbolic links and is false for a broken one, hence the second test.
        if (info.exists() || info.isSymLink())
            return ShelfItem::file(trimmed);
    }
    return ShelfItem::text(text);
}

QList<ShelfItem> read(const QMimeData &data)
{
    QList<ShelfItem> result;
    const QList<QUrl> files = PasteboardReader::fileURLs(data);
    if (!files.isEmpty()) {
        for (const QUrl &url : files)
            result.append(ShelfItem::file(url.toLocalFile()));
        return result;
    }
    const QList<QUrl> links = PasteboardReader::webLinks(data);
    if (!links.isEmpty()) {
        for (const QUrl &url : links)
            result.append(ShelfItem::link(url));
        return result;
    }
    if (const std::optional<PasteboardReader::ImageData> image = PasteboardReader::imageData(data)) {
        try {
            const QString path = ShelfCache::saveImage(image->bytes, std::nullopt, image->type);
            result.append(ShelfItem::file(path));
            // Returns only after a successful save; when saveImage throws, control goes on to the
            // text below.
            return result;
        } catch (const AppError &error) {
            qCWarning(lcShelf, "Could not save copied image: %s", qPrintable(error.message()));
        }
    }
    if (const std::optional<QString> text = PasteboardReader::plainText(data))
        result.append(forText(*text));
    return result;
}

} // namespace PasteboardItems
