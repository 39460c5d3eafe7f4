/*
 * Splits a drop into providers. URIs win: each gets a provider and any image data is left unread.
 * Without them a single provider carries the first usable image and the text, and a drop with
 * neither gives an empty list.
 */
#include "shelf/model/ItemProvider.h"

#include "platform/desktop/PasteboardReader.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>

QStringList ItemProvider::registeredTypeIdentifiers() const
{
    QStringList all;
    if (url)
        all.append(QStringLiteral("text/uri-list"));
    all.append(types);
    if (text)
        all.append(QStringLiteral("text/plain"));
    return all;
}

QList<ItemProvider> ItemProvider::fromDrop(const QMimeData &data)
{
    QList<ItemProvider> providers;
    // An offered but empty text stays distinct from no text, and is enough to yield a provider at
    // the end.
    const std::optional<QString> text = data.hasText() ? std::optional<QString>(data.text()) : std::optional<QString>();
    const QStringList uris = data.hasFormat(QStringLiteral("text/uri-list"))
        ? PasteboardReader::uriListEntries(data.data(QStringLiteral("text/uri-list")))
        : QStringList();
    if (!uris.isEmpty()) {
        for (const QString &uri : uris) {
            ItemProvider provider;
            provider.url = uri;
            // With several URIs the text cannot be assigned to one of them, so none gets it.
            if (uris.size() == 1)
                provider.text = text;
            providers.append(provider);
        }
        return providers;
    }

    ItemProvider provider;
    provider.text = text;
    for (const PasteboardReader::ImageType &candidate : PasteboardReader::imageTypes()) {
        if (!data.hasFormat(candidate.format))
            continue;
        const QByteArray bytes = data.data(candidate.format);
        // A format may be announced without bytes; the next candidate is then tried.
        if (bytes.isEmpty())
            continue;
        provider.types.append(candidate.format);
        provider.data.insert(candidate.format, bytes);
        break;
    }
    // Reached when no listed format gave bytes but Qt can still supply an image, which is then
    // encoded as PNG. If that fails, types stays empty and the text alone decides.
    if (provider.types.isEmpty() && data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG")) {
            provider.types.append(QStringLiteral("image/png"));
            provider.data.insert(QStringLiteral("image/png"), png);
        }
    }
    if (!provider.types.isEmpty() || provider.text)
        providers.append(provider);
    return providers;
}
