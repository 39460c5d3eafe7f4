#pragma once

#include "clipboard/engine/ClipDetectionKind.h"
#include "clipboard/engine/ClipKind.h"
#include "clipboard/engine/ClipQuery.h"

#include <QString>
#include <QUuid>

#include <variant>

class ClipboardHistory;

// The one filter of the clipboard panel besides the search text: every clip, the pinned ones,
// one kind, one kind of detection, one source application (by its id) or one tag.
class ClipFilter
{
public:
    enum class Case { all, pinned, kind, detection, source, tag };

    ClipFilter() = default;
    static ClipFilter all() { return {}; }
    static ClipFilter pinned() { return ClipFilter(Case::pinned, std::monostate{}); }
    static ClipFilter kind(ClipKind kind) { return ClipFilter(Case::kind, kind); }
    static ClipFilter detection(ClipDetectionKind kind) { return ClipFilter(Case::detection, kind); }
    static ClipFilter source(const QString &bundleID) { return ClipFilter(Case::source, bundleID); }
    static ClipFilter tag(const QUuid &tagID) { return ClipFilter(Case::tag, tagID); }

    Case filterCase() const { return m_case; }
    bool isAll() const { return m_case == Case::all; }
    // The payload of the matching case; meaningless for the others.
    ClipKind kindValue() const;
    ClipDetectionKind detectionValue() const;
    QString sourceValue() const;
    QUuid tagValue() const;

    // The history query for `text` under this filter: the filter sets exactly one further field.
    ClipQuery query(const QString &text) const;
    // "All", "Pinned", the kind's or detection's name, the source's or the tag's name ("App",
    // "Tag" when it is gone).
    QString title(const ClipboardHistory &history) const;

    friend bool operator==(const ClipFilter &, const ClipFilter &) = default;

private:
    using Payload = std::variant<std::monostate, ClipKind, ClipDetectionKind, QString, QUuid>;
    ClipFilter(Case filterCase, Payload payload) : m_case(filterCase), m_payload(std::move(payload)) {}

    Case m_case = Case::all;
    Payload m_payload;

    friend size_t qHash(const ClipFilter &filter, size_t seed);
};

size_t qHash(const ClipFilter &filter, size_t seed = 0);
