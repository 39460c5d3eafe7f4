/*
 * Turns a clip into clipboard formats and hands them to the system clipboard. Each set of formats
 * starts in markedData, which is what puts the marker on it; data built any other way would lack
 * it. mimeData picks the formats by kind and falls back to plain text when an image or the file
 * URLs are not available, and write passes its result on.
 */
#include "clipboard/engine/ClipPasteboardWriter.h"

#include "platform/core/UserFile.h"
#include "platform/desktop/PasteboardMarker.h"
#include "platform/desktop/SystemClipboard.h"

namespace {

std::unique_ptr<QMimeData> markedData()
{
    auto data = std::make_unique<QMimeData>();
    data->setData(ClipPasteboardWriter::ownMarkerType(), QByteArray());
    return data;
}

std::unique_ptr<QMimeData> textData(const QString &text)
{
    auto data = markedData();
    data->setText(text);
    return data;
}

// The PNG of an image clip, as stored; nothing when the file is gone or unreadable.
std::optional<QByteArray> readImage(const std::optional<QUrl> &url)
{
    if (!url || !url->isLocalFile())
        return std::nullopt;
    // Only a regular file: a FIFO in its place would block the paste for good.
    return UserFile::read(url->toLocalFile());
}

} // namespace

namespace ClipPasteboardWriter {

QString ownMarkerType()
{
    return PasteboardMarker::type();
}

// An image's file is read during this call, so the returned data holds the bytes and not a
// reference to the file.
std::unique_ptr<QMimeData> mimeData(const Clip &clip, const std::optional<QUrl> &imageURL, const QList<QUrl> &fileURLs)
{
    const QString text = clip.text.value_or(QString());
    switch (clip.kind) {
    case ClipKind::text:
        return textData(text);
    case ClipKind::link: {
        auto data = markedData();
        data->setUrls({QUrl(text)});
        data->setText(text);
        return data;
    }
    case ClipKind::image: {
        const std::optional<QByteArray> png = readImage(imageURL);
        // The recognised text may be absent as well; the data then holds an empty text beside the
        // marker.
        if (!png)
            return textData(clip.ocrText.value_or(QString()));
        auto data = markedData();
        data->setData(QStringLiteral("image/png"), *png);
        return data;
    }
    case ClipKind::file: {
        if (fileURLs.isEmpty())
            return textData(text);
        QStringList paths;
        // The list begins with the operation, then has a line break and the encoded URL for each
        // file, with none at the end. Encoding also keeps a line break within a file name from
        // splitting its entry.
        QByteArray copied("copy");
        for (const QUrl &url : fileURLs) {
            paths.append(url.isLocalFile() ? url.toLocalFile() : url.path());
            copied += '\n' + url.toEncoded();
        }
        auto data = markedData();
        data->setUrls(fileURLs);
        data->setText(paths.join(QLatin1Char('\n')));
        data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
        return data;
    }
    }
    // Each named kind returns above, so only a value outside the enum gets here.
    return textData(text);
}

void write(const Clip &clip, const std::optional<QUrl> &imageURL, const QList<QUrl> &fileURLs, SystemClipboard &board)
{
    board.setMimeData(mimeData(clip, imageURL, fileURLs));
}

void writeText(const QString &text, SystemClipboard &board)
{
    board.setMimeData(textData(text));
}

QString plainText(const Clip &clip)
{
    // Both fields are of the same type, so the reference binds to the clip's own member without a
    // copy.
    const std::optional<QString> &field = clip.kind == ClipKind::image ? clip.ocrText : clip.text;
    return field.value_or(QString());
}

} // namespace ClipPasteboardWriter
