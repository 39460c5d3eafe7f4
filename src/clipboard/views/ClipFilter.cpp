/*
 * Turns the panel's active filter into a history query, a title and a hash. The factories in the
 * header set the case together with its payload, so the switches here read only the payload that
 * belongs to the current case. Names of sources and tags aren't stored in the filter but looked up
 * by id in the history.
 */
#include "clipboard/views/ClipFilter.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipboardStyle.h"

#include <QHash>

ClipKind ClipFilter::kindValue() const
{
    // get_if gives null when the variant holds another type, so a pinned filter asked for its kind
    // answers text instead of throwing.
    const auto *kind = std::get_if<ClipKind>(&m_payload);
    return kind ? *kind : ClipKind::text;
}

ClipDetectionKind ClipFilter::detectionValue() const
{
    const auto *kind = std::get_if<ClipDetectionKind>(&m_payload);
    return kind ? *kind : ClipDetectionKind::code;
}

QString ClipFilter::sourceValue() const
{
    const auto *id = std::get_if<QString>(&m_payload);
    return id ? *id : QString();
}

QUuid ClipFilter::tagValue() const
{
    const auto *id = std::get_if<QUuid>(&m_payload);
    return id ? *id : QUuid();
}

// For the text "abc" a pinned filter gives a query with that text and pinnedOnly set; the other
// fields keep their defaults.
ClipQuery ClipFilter::query(const QString &text) const
{
    ClipQuery query;
    query.text = text;
    switch (m_case) {
    case Case::all:
        break;
    case Case::pinned:
        query.pinnedOnly = true;
        break;
    case Case::kind:
        query.kind = kindValue();
        break;
    case Case::detection:
        query.detection = detectionValue();
        break;
    case Case::source:
        query.sourceBundleID = sourceValue();
        break;
    case Case::tag:
        query.tagID = tagValue();
        break;
    }
    return query;
}

QString ClipFilter::title(const ClipboardHistory &history) const
{
    switch (m_case) {
    case Case::all:
        return QStringLiteral("All");
    case Case::pinned:
        return QStringLiteral("Pinned");
    case Case::kind:
        return ClipboardStyle::name(kindValue());
    case Case::detection:
        return ClipboardStyle::name(detectionValue());
    case Case::source:
        // Looked up at each call, so the title follows a change of the source's name.
        for (const ClipSource &source : history.sources()) {
            if (source.id == sourceValue())
                return source.name;
        }
        return QStringLiteral("App");
    case Case::tag:
        for (const ClipTag &tag : history.tags()) {
            if (tag.id == tagValue())
                return tag.name;
        }
        return QStringLiteral("Tag");
    }
    // Reached only if m_case holds a value outside the enum, as the cases above all return.
    return {};
}

size_t qHash(const ClipFilter &filter, size_t seed)
{
    // The case goes in first, so that the payload is hashed from a seed that depends on it.
    // Equality compares case and payload, and the hash draws on nothing else, so equal filters
    // hash alike.
    seed = qHashMulti(seed, int(filter.m_case));
    switch (filter.m_case) {
    case ClipFilter::Case::all:
    case ClipFilter::Case::pinned:
        return seed;
    case ClipFilter::Case::kind:
        return qHash(caseName(filter.kindValue()), seed);
    case ClipFilter::Case::detection:
        return qHash(caseName(filter.detectionValue()), seed);
    case ClipFilter::Case::source:
        return qHash(filter.sourceValue(), seed);
    case ClipFilter::Case::tag:
        return qHash(filter.tagValue(), seed);
    }
    return seed;
}
