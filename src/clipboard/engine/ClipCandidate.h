#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// One thing read from a copy (or made from a shelf item) before it becomes a clip. Only the
// member of its kind is meaningful.
struct ClipCandidate
{
    enum class Kind { text, link, image, files };

    Kind kind = Kind::text;
    QString text;
    QUrl link;
    QByteArray png;
    QList<QUrl> files;
    // The image's content hash (ClipboardStorage::hash of `png`) when the caller already has
    // it, worked out away from the GUI thread; empty to have it worked out when recorded.
    QString pngHash;

    static ClipCandidate fromText(const QString &text) { return {Kind::text, text, {}, {}, {}, {}}; }
    static ClipCandidate fromLink(const QUrl &url) { return {Kind::link, {}, url, {}, {}, {}}; }
    static ClipCandidate fromImage(const QByteArray &png) { return {Kind::image, {}, {}, png, {}, {}}; }
    static ClipCandidate fromFiles(const QList<QUrl> &urls) { return {Kind::files, {}, {}, {}, urls, {}}; }
};
