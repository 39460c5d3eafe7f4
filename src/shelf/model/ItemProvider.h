#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

// One dropped thing, as the drop intake reads it: a URL as offered, data under image types,
// a string and a suggested file name, each of which may be missing.
struct ItemProvider
{
    std::optional<QString> url;           // one entry of the drop's URI list, as offered
    QStringList types;                    // the MIME types of `data`, in the order offered
    QHash<QString, QByteArray> data;      // image bytes by MIME type
    std::optional<QString> text;          // the drop's plain text
    std::optional<QString> suggestedName; // the name the source proposed for data

    // Every type the provider offers, for the drop log.
    QStringList registeredTypeIdentifiers() const;

    // The providers of a drop: one per URI (a lone one also gets the text); without URIs, one
    // holding the first image format and the text, or else one holding the text.
    static QList<ItemProvider> fromDrop(const QMimeData &data);

    bool operator==(const ItemProvider &) const = default;
};
