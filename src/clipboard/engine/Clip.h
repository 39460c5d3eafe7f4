#pragma once

#include "clipboard/engine/ClipDetection.h"
#include "clipboard/engine/ClipKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One recorded copy. Equality is over every field, so a clip whose title, pin or counters
// changed is unequal to its old version.
struct Clip
{
    // The longest title derived from the text, in user-perceived characters.
    static constexpr int maxTitleLength = 120;

    QUuid id = QUuid::createUuid();
    ClipKind kind = ClipKind::text;
    std::optional<QString> text;
    std::optional<QString> imageFileName;
    std::optional<QList<QByteArray>> fileBookmarks;
    std::optional<QStringList> filePaths;
    std::optional<QString> ocrText;
    std::optional<QString> title;
    std::optional<QString> sourceBundleID;
    std::optional<QString> sourceName;
    QDateTime copiedAt = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> lastUsedAt;
    int useCount = 0;
    bool isPinned = false;
    QList<QUuid> tagIDs;
    QList<ClipDetection> detections;
    int characterCount = 0;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> imageHash;

    // The title shown for the clip: the user's title, else the first line of the text (at
    // most maxTitleLength characters), "Image", or the name of the first file.
    QString displayTitle() const;

    // Equal for two clips with the same content: the same text to the character, the same
    // link, the same image bytes, or the same files in the same order.
    std::optional<QString> contentKey() const;

    friend bool operator==(const Clip &, const Clip &) = default;
};
