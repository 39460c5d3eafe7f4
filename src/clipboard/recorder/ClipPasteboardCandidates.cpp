/*
 * Turns clipboard content into a clip candidate in two steps: one format is chosen from those
 * offered, then the bytes of that format are decoded into files, a link, a picture or text.
 * Pictures can be decoded in the background, with the result delivered through a future. Content
 * that is empty or can't be decoded gives no candidate.
 */
#include "clipboard/recorder/ClipPasteboardCandidates.h"

#include "clipboard/engine/ClipFactory.h"
#include "clipboard/engine/ClipboardStorage.h"
#include "platform/desktop/PasteboardReader.h"
#include "preview/HeifImage.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QtConcurrent>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kMozUrl = QStringLiteral("text/x-moz-url");
const QString kPng = QStringLiteral("image/png");

// Text formats, best first; the last one holds Latin-1.
const QStringList &textFormats()
{
    static const QStringList formats{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
                                     QStringLiteral("text/plain"), QStringLiteral("STRING")};
    return formats;
}

bool isImageFormat(const QString &format)
{
    const QList<PasteboardReader::ImageType> &types = PasteboardReader::imageTypes();
    return std::any_of(types.cbegin(), types.cend(),
                       [&format](const PasteboardReader::ImageType &type) { return type.format == format; });
}

// Brings a picture to PNG: PNG bytes pass through unchanged, other formats are decoded and encoded
// again. Gives nothing when either step fails.
std::optional<QByteArray> pngData(const QString &format, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (format == kPng)
        return bytes;
    QImage image;
    if (format == QLatin1String("image/heic") || format == QLatin1String("image/heif")) {
        // QBuffer takes a non-const array; opened read-only, it leaves the bytes untouched.
        QBuffer buffer(const_cast<QByteArray *>(&bytes));
        buffer.open(QIODevice::ReadOnly);
        if (std::optional<QImage> read = HeifImage::read(buffer))
            image = *read;
    } else {
        image.loadFromData(bytes);
    }
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace

// The order of the lists here decides, not the order of `offered`: files and links, then pictures,
// then text. With text/plain and text/uri-list both offered, the URI list wins, so a copied file
// isn't kept as mere text.
std::optional<QString> ClipPasteboardCandidates::chosenFormat(const QStringList &offered)
{
    for (const QString &format : {kUriList, kGnomeFiles, kMozUrl}) {
        if (offered.contains(format))
            return format;
    }
    for (const PasteboardReader::ImageType &type : PasteboardReader::imageTypes()) {
        if (offered.contains(type.format))
            return type.format;
    }
    for (const QString &format : textFormats()) {
        if (offered.contains(format))
            return format;
    }
    return std::nullopt;
}

std::optional<ClipCandidate> ClipPasteboardCandidates::candidate(const QString &format, const QByteArray &bytes)
{
    if (format == kUriList || format == kGnomeFiles || format == kMozUrl) {
        QMimeData data;
        data.setData(format, bytes);
        // Files win over links, and of several links only the first is kept.
        if (const QList<QUrl> files = PasteboardReader::fileURLs(data); !files.isEmpty())
            return ClipCandidate::fromFiles(files);
        if (const QList<QUrl> links = PasteboardReader::webLinks(data); !links.isEmpty())
            return ClipCandidate::fromLink(links.first());
        return std::nullopt;
    }
    if (isImageFormat(format)) {
        if (std::optional<QByteArray> png = pngData(format, bytes))
            return ClipCandidate::fromImage(*png);
        return std::nullopt;
    }
    if (!textFormats().contains(format))
        return std::nullopt;
    // A lone byte 0xE9 is é in Latin-1 but invalid in UTF-8, where it would become a replacement
    // character.
    const QString text = format == QLatin1String("STRING") ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    if (text.isEmpty())
        return std::nullopt;
    // Text that reads as a web address becomes a link, as if it had been copied as one.
    if (const std::optional<QUrl> url = ClipFactory::webURL(text))
        return ClipCandidate::fromLink(*url);
    return ClipCandidate::fromText(text);
}

// Anything but a picture is decoded on the calling thread, and its future is already finished on
// return. Pictures run on Qt's global thread pool.
QFuture<std::optional<ClipCandidate>> ClipPasteboardCandidates::candidateLater(const QString &format,
                                                                              const QByteArray &bytes)
{
    if (!isImageFormat(format))
        return QtFuture::makeReadyFuture(candidate(format, bytes));
    // The lambda captures copies, so the caller's format and bytes may go away before it runs.
    return QtConcurrent::run([format, bytes] {
        std::optional<ClipCandidate> image = candidate(format, bytes);
        // The hash covers the PNG bytes, not the copied ones, and is computed on the worker too.
        if (image)
            image->pngHash = ClipboardStorage::hash(image->png);
        return image;
    });
}
