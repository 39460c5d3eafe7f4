#pragma once

#include "clipboard/engine/ClipDetectionKind.h"
#include "clipboard/engine/ClipKind.h"

#include <QString>
#include <QUuid>

#include <optional>

// A search over the history: words that must all occur, and filters that must all hold.
struct ClipQuery
{
    QString text;
    std::optional<ClipKind> kind;
    std::optional<ClipDetectionKind> detection;
    std::optional<QString> sourceBundleID;
    std::optional<QUuid> tagID;
    bool pinnedOnly = false;

    friend bool operator==(const ClipQuery &, const ClipQuery &) = default;
};
