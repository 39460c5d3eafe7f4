/*
 * Translates clips into two outgoing forms: MIME data for a drag, and items for a shelf. Shelf
 * items are made in two steps, plan() and carryOut(): the first asks the history and leaves plain
 * values, the second reads and writes the picture files and no longer needs the history. That
 * split lets shelfItemsLater() run the slow step on another thread, while shelfItems() does both
 * in place.
 */
#include "clipboard/views/ClipDrag.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipboardStyle.h"
#include "platform/core/AppError.h"
#include "platform/core/Logging.h"
#include "platform/core/UserFile.h"
#include "shelf/model/ShelfCache.h"
#include "views/design/Symbol.h"

#include <QDrag>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QMimeData>
#include <QWidget>


namespace {

const QString pngType = QStringLiteral("image/png");

// The local path of a file URL that names an existing file.
std::optional<QString> existingPath(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

} // namespace

namespace ClipDrag {

std::optional<QUrl> linkURL(const Clip &clip)
{
    if (!clip.text || clip.text->isEmpty())
        return std::nullopt;
    const QUrl url(*clip.text, QUrl::StrictMode);
    // A text such as "docs/page" parses as a valid URL but has no scheme, so it is refused here.
    if (!url.isValid() || url.scheme().isEmpty() || url.isRelative())
        return std::nullopt;
    return url;
}

QMimeData *mimeData(const QList<Clip> &clips, ClipboardHistory &history)
{
    QList<QUrl> urls;
    QStringList texts;
    QStringList mozURLs;
    std::optional<QByteArray> png;
    for (const Clip &clip : clips) {
        switch (clip.kind) {
        case ClipKind::text:
            texts.append(clip.text.value_or(QString()));
            break;
        case ClipKind::link:
            if (const std::optional<QUrl> url = linkURL(clip)) {
                urls.append(*url);
                // Each link is a pair of lines, the URL and then its title. The text can be
                // dereferenced because linkURL() gives nothing for a clip without one.
                mozURLs.append(url->toString() + QLatin1Char('\n') + *clip.text);
            }
            // Added whether or not the text is a URL, so a target that accepts only plain text
            // gets links too.
            texts.append(clip.text.value_or(QString()));
            break;
        case ClipKind::image:
            if (const std::optional<QUrl> url = history.imageURL(clip)) {
                if (const std::optional<QString> path = existingPath(*url)) {
                    urls.append(QUrl::fromLocalFile(*path));
                    // MIME data holds one value per format, so several pictures can travel only as
                    // file URLs.
                    if (clips.size() == 1)
                        png = UserFile::read(*path);
                }
            }
            break;
        case ClipKind::file:
            for (const QUrl &url : history.fileURLs(clip)) {
                if (const std::optional<QString> path = existingPath(url))
                    urls.append(QUrl::fromLocalFile(*path));
            }
            break;
        }
    }
    if (urls.isEmpty() && texts.isEmpty() && !png)
        return nullptr;
    auto *data = new QMimeData;
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!mozURLs.isEmpty()) {
        const QString joined = mozURLs.join(QLatin1Char('\n'));
        // This format is UTF-16, in the machine's byte order and without a terminator: 10 code
        // units make 20 bytes. QByteArray copies them, so `joined` may go afterwards.
        data->setData(QStringLiteral("text/x-moz-url"),
                      QByteArray(reinterpret_cast<const char *>(joined.utf16()), joined.size() * 2));
    }
    if (!texts.isEmpty())
        data->setText(texts.join(QLatin1Char('\n')));
    // A picture that couldn't be read or is empty still travels as its URL.
    if (png && !png->isEmpty())
        data->setData(pngType, *png);
    return data;
}

namespace {

// One shelf item, or the picture file whose copy becomes one.
struct PlannedItem
{
    // When this is empty, `picture` holds the path to copy; otherwise `picture` is unused.
    std::optional<ShelfItem> item;
    QString picture;
};

// What the clips become, read from the history on the GUI thread.
QList<PlannedItem> plan(const QList<Clip> &clips, ClipboardHistory &history)
{
    QList<PlannedItem> planned;
    for (const Clip &clip : clips) {
        switch (clip.kind) {
        case ClipKind::text:
            planned.append({ShelfItem::text(clip.text.value_or(QString())), {}});
            break;
        case ClipKind::link:
            // A link whose text is no URL is dropped here, whereas mimeData() still carries its
            // text.
            if (const std::optional<QUrl> url = linkURL(clip))
                planned.append({ShelfItem::link(*url), {}});
            break;
        case ClipKind::image:
            // The history deletes its own file with the clip; the shelf gets a copy of its own.
            if (const std::optional<QUrl> url = history.imageURL(clip); url && url->isLocalFile())
                planned.append({std::nullopt, url->toLocalFile()});
            break;
        case ClipKind::file:
            for (const QUrl &url : history.fileURLs(clip)) {
                // Only the path is checked, not whether the file exists, unlike in mimeData().
                if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                    planned.append({ShelfItem::file(url.toLocalFile()), {}});
            }
            break;
        }
    }
    return planned;
}

// The planned items with their pictures copied among the dropped images; a picture that can't
// be read or saved is left out.
QList<ShelfItem> carryOut(const QList<PlannedItem> &planned, const std::optional<QString> &imageFolder)
{
    QList<ShelfItem> items;
    // Goes through the plan in order, so the items keep the order of the clips even where a
    // picture is skipped.
    for (const PlannedItem &entry : planned) {
        if (entry.item) {
            items.append(*entry.item);
            continue;
        }
        const std::optional<QByteArray> bytes = UserFile::read(entry.picture);
        if (!bytes || bytes->isEmpty())
            continue;
        // Caught per picture, so that one failed save doesn't cost the remaining items.
        try {
            const QString saved = imageFolder ? ShelfCache::saveImage(*bytes, std::nullopt, pngType, *imageFolder)
                                              : ShelfCache::saveImage(*bytes, std::nullopt, pngType);
            items.append(ShelfItem::file(saved));
        } catch (const AppError &error) {
            qCWarning(lcClipboard).noquote() << "Couldn't copy a clip's picture for a shelf:" << error.message();
        }
    }
    return items;
}

} // namespace

QList<ShelfItem> shelfItems(const QList<Clip> &clips, ClipboardHistory &history,
                            const std::optional<QString> &imageFolder)
{
    return carryOut(plan(clips, history), imageFolder);
}

void shelfItemsLater(const QList<Clip> &clips, ClipboardHistory &history, QObject *context,
                     std::function<void(const QList<ShelfItem> &)> done, const std::optional<QString> &imageFolder)
{
    // Must happen before the worker starts, since the history may be asked only on the calling
    // thread.
    const QList<PlannedItem> planned = plan(clips, history);
    // As a child of `context` the watcher goes with it, and `done` is then not called. The worker
    // isn't cancelled by that, so the pictures it copies stay on disk.
    auto *watcher = new QFutureWatcher<QList<ShelfItem>>(context);
    QObject::connect(watcher, &QFutureWatcher<QList<ShelfItem>>::finished, context, [watcher, done] {
        watcher->deleteLater();
        // A cancelled future may have no result to take.
        if (!watcher->isCanceled() && done)
            done(watcher->result());
    });
    // Set after the connection is made, so that a quickly finished copy can't be missed.
    watcher->setFuture(QtConcurrent::run([planned, imageFolder] { return carryOut(planned, imageFolder); }));
}

void start(QWidget *source, const QList<Clip> &clips, ClipboardHistory &history)
{
    QMimeData *data = mimeData(clips, history);
    if (!data)
        return;
    // The drag takes ownership of the data, and Qt deletes the drag object itself once it is over.
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    if (!clips.isEmpty()) {
        const Clip &first = clips.first();
        // The first detection describes the clip more closely than its kind, so its symbol goes
        // first. With several clips, the first one stands for all.
        const QString symbol = first.detections.isEmpty() ? ClipboardStyle::symbol(first.kind)
                                                          : ClipboardStyle::symbol(first.detections.first().kind);
        drag->setPixmap(Symbol::pixmap(symbol, 32, source ? source->palette().color(QPalette::WindowText) : Qt::white));
    }
    // Copy is the only action offered, so the drop target can't ask to move the files behind the
    // URLs.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace ClipDrag
