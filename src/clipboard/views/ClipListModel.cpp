#include "clipboard/views/ClipListModel.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "domain/RelativeDateText.h"
#include "platform/core/Clock.h"

#include <algorithm>

ClipListModel::ClipListModel(ClipboardHistory &history, Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_history(history), m_clock(clock)
{
}

int ClipListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_clips.size());
}

QVariant ClipListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_clips.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rowAt(index.row()).title;
    case Qt::ToolTipRole:
        return QStringLiteral("Click to copy · double-click to copy and close");
    default:
        return {};
    }
}

void ClipListModel::setClips(const QList<Clip> &clips)
{
    // The same clips in the same order (a pin, a copy that kept its place): the rows change in
    // place, so the list keeps its scroll position.
    const bool sameRows = clips.size() == m_clips.size()
                          && std::equal(clips.cbegin(), clips.cend(), m_clips.cbegin(),
                                        [](const Clip &a, const Clip &b) { return a.id == b.id; });
    if (sameRows) {
        m_clips = clips;
        m_made.clear();
        m_pictureRows.clear();
        if (!m_clips.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_clips.size()) - 1));
        return;
    }
    beginResetModel();
    m_clips = clips;
    m_rows.clear();
    m_rows.reserve(m_clips.size());
    for (int row = 0; row < m_clips.size(); ++row)
        m_rows.insert(m_clips.at(row).id, row);
    m_made.clear();
    m_pictureRows.clear();
    endResetModel();
}

int ClipListModel::rowOf(const QUuid &id) const
{
    return m_rows.value(id, -1);
}

const ClipListModel::Row &ClipListModel::rowAt(int row) const
{
    const auto made = m_made.constFind(row);
    if (made != m_made.cend())
        return *made;
    const Clip &clip = m_clips.at(row);
    Row shown;
    shown.title = clip.displayTitle();
    shown.meta = metaLine(clip, m_clock.now());
    for (const ClipTag &tag : m_history.tags()) {
        if (clip.tagIDs.contains(tag.id))
            shown.tags.append(tag);
    }
    if (const std::optional<QUrl> url = m_history.imageURL(clip)) {
        shown.imagePath = url->toLocalFile();
        m_pictureRows[*shown.imagePath].append(row);
    }
    if (row < 9)
        shown.shortcut = row + 1;
    shown.monospaced = std::any_of(clip.detections.begin(), clip.detections.end(),
                                   [](const ClipDetection &d) { return d.kind == ClipDetectionKind::code; });
    return *m_made.insert(row, shown);
}

void ClipListModel::setSelection(const QSet<QUuid> &selection)
{
    if (selection == m_selection)
        return;
    const QSet<QUuid> changed = (selection - m_selection) + (m_selection - selection);
    m_selection = selection;
    for (const QUuid &id : changed) {
        const int row = rowOf(id);
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row));
    }
}

QList<int> ClipListModel::rowsShowing(const QString &path) const
{
    return m_pictureRows.value(path);
}

QString ClipListModel::metaLine(const Clip &clip, const QDateTime &now)
{
    const QString age = RelativeDateText::named(clip.copiedAt, now);
    if (clip.sourceName && !clip.sourceName->isEmpty())
        return *clip.sourceName + QStringLiteral(" · ") + age;
    return age;
}
