/*
 * Builds clips from what a copy offered, and tests clips against queries. On the way in, draft
 * starts from a base clip holding the source and time, and the first kind of candidate that yields
 * something fills in the rest; a text that is a web address ends up as a link clip. On the way
 * out, matches applies the filters, then looks for each query word in one string joined from the
 * clip's texts. Words and clip text must pass through the same folding, or equal words would not
 * be found.
 */
#include "clipboard/engine/ClipFactory.h"

#include "clipboard/engine/ClipClassifier.h"
#include "clipboard/engine/ClipText.h"
#include "clipboard/engine/ClipboardStorage.h"
#include "domain/TextFolding.h"
#include "platform/core/Logging.h"
#include "platform/fs/Bookmark.h"

#include <QDir>

namespace {

// The caller's time is used rather than the clock, so the copy time and an expiry worked out from
// it start at the same moment.
Clip baseClip(const std::optional<QString> &bundleID, const std::optional<QString> &sourceName, const QDateTime &now)
{
    Clip clip;
    clip.id = QUuid::createUuid();
    clip.kind = ClipKind::text;
    clip.copiedAt = now;
    clip.sourceBundleID = bundleID;
    clip.sourceName = sourceName;
    return clip;
}

// The canonical text of a URL; the same address always gives the same string.
QString absoluteString(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// The count is taken from the encoded address that is stored, not from the text it may have been
// typed as.
Clip linkClip(Clip clip, const QUrl &url)
{
    clip.kind = ClipKind::link;
    clip.text = absoluteString(url);
    clip.characterCount = ClipText::characterCount(*clip.text);
    return clip;
}

// The path is tidied as text, without resolving symbolic links: "/a/b/../c" becomes "/a/c".
QString standardizedPath(const QUrl &url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

// A bookmark of the file; an empty byte string when none can be made.
QByteArray bookmark(const QUrl &url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    if (std::optional<QByteArray> made = Bookmark::create(path))
        return *made;
    qCDebug(lcClipboard, "No bookmark for copied file: %s",
            qUtf8Printable(QStringLiteral("\u201C%1\u201D is not an absolute file path.").arg(url.toDisplayString())));
    return {};
}

// Paths and bookmarks are parallel lists: entry i of both belongs to the same file. A file without
// a bookmark still adds an empty entry, since skipping it would shift the ones after it.
Clip fileClip(Clip clip, const QList<QUrl> &urls)
{
    QStringList paths;
    QList<QByteArray> bookmarks;
    for (const QUrl &url : urls) {
        paths.append(standardizedPath(url));
        bookmarks.append(bookmark(url));
    }
    clip.kind = ClipKind::file;
    clip.filePaths = paths;
    clip.fileBookmarks = bookmarks;
    clip.text = paths.join(QLatin1Char('\n'));
    clip.characterCount = ClipText::characterCount(*clip.text);
    return clip;
}

// Full-width and half-width forms as their ordinary forms: "ＡＢＣ" as "ABC", "ｶ" as "カ".
QString foldWidth(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // This block mirrors ASCII "!" to "~" at a fixed distance: U+FF21 minus 0xFEE0 is U+0041,
        // "A".
        if (u >= 0xFF01 && u <= 0xFF5E)
            result.append(QChar(char16_t(u - 0xFEE0)));
        else if (u == 0x3000)
            result.append(QLatin1Char(' '));
        else if (u >= 0xFF5F && u <= 0xFFEE)
            result.append(QString(c).normalized(QString::NormalizationForm_KC));
        else
            result.append(c);
    }
    return result;
}

// Width goes first, so that full-width letters are already ASCII when the fold sees them.
QString foldedForSearch(const QString &text)
{
    return TextFolding::fold(foldWidth(text));
}

// Absent parts are left out. The parts are joined by line breaks, and search words are split at
// white space, so a word cannot match across the end of one part and the start of the next.
QString searchableText(const Clip &clip, const QHash<QUuid, QString> &tagNames)
{
    QStringList parts;
    for (const std::optional<QString> &part : {clip.title, clip.text, clip.ocrText, clip.sourceName}) {
        if (part)
            parts.append(*part);
    }
    if (clip.filePaths)
        parts.append(clip.filePaths->join(QLatin1Char('\n')));
    for (const QUuid &tagID : clip.tagIDs) {
        // An id without a known name adds nothing to the text.
        const auto it = tagNames.constFind(tagID);
        if (it != tagNames.constEnd())
            parts.append(*it);
    }
    return parts.join(QLatin1Char('\n'));
}

} // namespace

namespace ClipFactory {

std::optional<Draft> draft(const QList<ClipCandidate> &candidates, const std::optional<QString> &bundleID,
                           const std::optional<QString> &sourceName, const QDateTime &now)
{
    const Clip base = baseClip(bundleID, sourceName, now);

    // Files from all candidates go into one clip, in candidate order. A files candidate with an
    // empty list adds nothing, so the other kinds still get their turn.
    QList<QUrl> files;
    for (const ClipCandidate &candidate : candidates) {
        if (candidate.kind == ClipCandidate::Kind::files)
            files.append(candidate.files);
    }
    if (!files.isEmpty())
        return Draft{fileClip(base, files), std::nullopt};

    for (const ClipCandidate &candidate : candidates) {
        if (candidate.kind == ClipCandidate::Kind::link)
            return Draft{linkClip(base, candidate.link), std::nullopt};
    }

    for (const ClipCandidate &candidate : candidates) {
        if (candidate.kind == ClipCandidate::Kind::image && !candidate.png.isEmpty()) {
            Clip clip = base;
            clip.kind = ClipKind::image;
            // Hashing is skipped when the caller supplied the hash; it is taken as given and not
            // compared with the bytes.
            clip.imageHash = candidate.pngHash.isEmpty() ? ClipboardStorage::hash(candidate.png) : candidate.pngHash;
            return Draft{clip, candidate.png};
        }
    }

    for (const ClipCandidate &candidate : candidates) {
        if (candidate.kind != ClipCandidate::Kind::text || ClipText::trimmed(candidate.text).isEmpty())
            continue;
        // Both routes to a link clip share linkClip, so an address copied as text is stored in the
        // same encoded form as one offered as a link.
        if (const std::optional<QUrl> url = webURL(candidate.text))
            return Draft{linkClip(base, *url), std::nullopt};
        Clip clip = base;
        clip.kind = ClipKind::text;
        // The text is kept as copied, outer white space included; trimming served only to pass
        // over blank candidates.
        clip.text = candidate.text;
        clip.characterCount = ClipText::characterCount(candidate.text);
        clip.detections = ClipClassifier::detections(candidate.text);
        const bool hasCode = std::any_of(clip.detections.begin(), clip.detections.end(), [](const ClipDetection &d) {
            return d.kind == ClipDetectionKind::oneTimeCode;
        });
        // A code copied at 12:00:00 expires at 12:02:00. Other clips get no expiry here.
        if (hasCode)
            clip.expiresAt = now.addSecs(oneTimeCodeLifetime);
        return Draft{clip, std::nullopt};
    }
    return std::nullopt;
}

std::optional<QUrl> webURL(const QString &text)
{
    const QString trimmed = ClipText::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    for (QChar c : trimmed) {
        if (c.isSpace())
            return std::nullopt;
    }
    // Strict mode makes malformed input invalid instead of having Qt repair it, so such a text
    // stays a text.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // An address typed without a scheme has an empty one and fails here too.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.host(QUrl::FullyEncoded).isEmpty())
        return std::nullopt;
    return url;
}

// A filter that is not set lets every clip through; those that are set must all hold.
bool passesFilters(const Clip &clip, const ClipQuery &query)
{
    if (query.pinnedOnly && !clip.isPinned)
        return false;
    if (query.kind && clip.kind != *query.kind)
        return false;
    // Only the kind is compared, not the recognised value.
    if (query.detection) {
        const bool found = std::any_of(clip.detections.begin(), clip.detections.end(),
                                       [&](const ClipDetection &d) { return d.kind == *query.detection; });
        if (!found)
            return false;
    }
    // A clip with no recorded source is unequal to any requested one, so it is left out when this
    // filter is set.
    if (query.sourceBundleID && clip.sourceBundleID != query.sourceBundleID)
        return false;
    if (query.tagID && !clip.tagIDs.contains(*query.tagID))
        return false;
    return true;
}

QStringList searchWords(const QString &text)
{
    QStringList words;
    qsizetype start = 0;
    // Running one step past the end closes the last word. In "foo  bar" the second space finds i
    // equal to start and adds no empty word.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i).isSpace()) {
            if (i > start)
                words.append(foldedForSearch(text.mid(start, i - start)));
            start = i + 1;
        }
    }
    return words;
}

QString foldForSearch(const QString &text)
{
    return foldedForSearch(text);
}

// The filters run first, which spares the joining and folding of texts for clips they reject.
// Words match as substrings in any order: "cat" is found in "concatenate".
bool matches(const Clip &clip, const ClipQuery &query, const QHash<QUuid, QString> &tagNames)
{
    if (!passesFilters(clip, query))
        return false;
    const QStringList words = searchWords(query.text);
    if (words.isEmpty())
        return true;
    const QString haystack = foldedForSearch(searchableText(clip, tagNames));
    return std::all_of(words.begin(), words.end(), [&](const QString &word) { return haystack.contains(word); });
}

} // namespace ClipFactory
