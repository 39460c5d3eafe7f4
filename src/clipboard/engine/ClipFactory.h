#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/engine/ClipCandidate.h"
#include "clipboard/engine/ClipQuery.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// Turns what one copy offered into a new clip, and decides whether a clip matches a query.
// Pure functions; nothing here touches the disk or the clipboard.
namespace ClipFactory {

// How long a clip holding a one-time code lives, in seconds.
inline constexpr int oneTimeCodeLifetime = 120;

// A new clip, and for an image clip the PNG bytes the history still has to write.
struct Draft
{
    Clip clip;
    std::optional<QByteArray> png;
};

// A clip from the candidates of one copy, by priority: files, then a link, then an image, then
// text. Nothing when no candidate yields a clip (no candidates, empty images, blank texts).
std::optional<Draft> draft(const QList<ClipCandidate> &candidates, const std::optional<QString> &bundleID,
                           const std::optional<QString> &sourceName, const QDateTime &now);

// The URL of a text that is a web address: no inner white space, scheme http or https, a host.
std::optional<QUrl> webURL(const QString &text);

// Whether the clip passes every filter of the query and contains every word of its text
// (folding case, diacritics and width). tagNames maps tag ids to names.
bool matches(const Clip &clip, const ClipQuery &query, const QHash<QUuid, QString> &tagNames);

// Whether the clip passes the query's filters (kind, detection, source, tag, pinned), whatever
// its text.
bool passesFilters(const Clip &clip, const ClipQuery &query);
// The words of a search text (split at white space), folded.
QStringList searchWords(const QString &text);
// A text folded for search: case, diacritics and width.
QString foldForSearch(const QString &text);

} // namespace ClipFactory
