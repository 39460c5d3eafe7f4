/*
 * Serves the clips as list rows and turns each newly handed list into row steps or a reset.
 * setClips() tries changeInPlace() first and falls back to adopt() within a reset. While the steps
 * are sent, rowCount(), clipAt() and rowOf() answer for the interim list, a mix of m_clips and
 * m_next, because views query the model between steps. What a row shows is made on demand by
 * rowAt() and cached by clip id.
 */
#include "clipboard/views/ClipListModel.h"

#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/views/ClipRow.h"
#include "domain/RelativeDateText.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <utility>

ClipListModel::ClipListModel(ClipboardHistory &history, Clock &clock, QObject *parent)
    : QAbstractListModel(parent), m_history(history), m_clock(clock)
{
    // Every row may show a tag that was renamed, recoloured or deleted.
    connect(&m_history, &ClipboardHistory::tagsChanged, this, [this] {
        forgetMadeRows();
        // Without rows there is no valid index to report.
        if (const int rows = rowCount(); rows > 0)
            Q_EMIT dataChanged(index(0), index(rows - 1));
    });
}

int ClipListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_diff.isApplying() ? m_diff.interimCount() : int(m_clips.size());
}

QVariant ClipListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return rowAt(index.row()).title;
    case Qt::AccessibleTextRole:
        return ClipRow::accessibleText(clipAt(index.row()), rowAt(index.row()));
    case Qt::ToolTipRole:
        return QStringLiteral("Click to copy · double-click to copy and close");
    default:
        return {};
    }
}

const Clip &ClipListModel::clipAt(int row) const
{
    if (m_diff.isApplying()) {
        const int at = m_diff.interimAt(row);
        // A negative position stands for a clip of the new list, stored as its complement: -1 is
        // m_next[0], -3 is m_next[2].
        return at >= 0 ? m_clips.at(at) : m_next.at(~at);
    }
    return m_clips.at(row);
}

void ClipListModel::setClips(const QList<Clip> &clips)
{
    // A view that answers a step by handing over clips again gets them once this change is over.
    if (m_diff.isApplying()) {
        m_handedOverAgain = clips;
        return;
    }
    std::optional<QList<Clip>> next = clips;
    // Each pass may leave another list behind. If views hand over B and then C during one change,
    // only C is kept and passed on next.
    while (next) {
        const QList<Clip> handed = std::move(*next);
        m_handedOverAgain.reset();
        if (!changeInPlace(handed)) {
            beginResetModel();
            adopt(handed);
            endResetModel();
        }
        next = std::exchange(m_handedOverAgain, std::nullopt);
    }
}

bool ClipListModel::changeInPlace(const QList<Clip> &clips)
{
    const int oldCount = int(m_clips.size());
    const int newCount = int(clips.size());
    if (m_rows.size() != oldCount)
        return false; // the listed clips held one twice

    QHash<QUuid, int> rows;
    rows.reserve(newCount);
    // Finds a new row's clip in the old list, or gives -1 for a clip that wasn't there. It also
    // fills `rows`, which becomes m_rows below, so that relies on plan() asking for each new row.
    const auto locate = [&](int row, int expected) {
        const QUuid &id = clips.at(row).id;
        const qsizetype listed = rows.size();
        rows.insert(id, row);
        // An insert that doesn't grow the hash met an id already seen, and rows can't be matched
        // by id then.
        if (rows.size() == listed)
            return IdListDiff::repeated;
        // The expected row is compared first, which saves a hash lookup for clips that kept their
        // order.
        return expected < oldCount && m_clips.at(expected).id == id ? expected : m_rows.value(id, -1);
    };
    // Clips handed over from the history share their text, so that comparing them is cheap.
    const auto changed = [&](int row, int old) { return !(clips.at(row) == m_clips.at(old)); };
    // Refused before any member of the model's list is touched, so the caller can still begin a
    // reset from the old state.
    if (!m_diff.plan(oldCount, newCount, locate, changed))
        return false;

    // While the steps are sent, each row is a clip of the old list or of the new one.
    m_next = clips;
    // m_clips and m_rows must stay the old ones until this returns, since interim positions refer
    // to them.
    m_diff.apply(*this);
    m_next = {};
    m_clips = clips;
    m_rows = std::move(rows);
    // Before dataChanged, so that a view reading a row in answer gets it made from the new clip.
    forgetMadeRows();
    for (const auto &[first, last] : m_diff.changedRanges())
        Q_EMIT dataChanged(index(first), index(last));
    return true;
}

void ClipListModel::adopt(const QList<Clip> &clips)
{
    m_clips = clips;
    m_rows.clear();
    m_rows.reserve(m_clips.size());
    // For an id listed twice the later row wins and m_rows ends up smaller than m_clips, which
    // makes the next change a reset.
    for (int row = 0; row < m_clips.size(); ++row)
        m_rows.insert(m_clips.at(row).id, row);
    forgetMadeRows();
}

void ClipListModel::forgetMadeRows()
{
    // Both go together: m_pictureClips is filled only as rows are made, and keeping it would list
    // clips twice.
    m_made.clear();
    m_pictureClips.clear();
}

int ClipListModel::rowOf(const QUuid &id) const
{
    if (m_diff.isApplying()) {
        // The rows by id are those of the list before the change until it is over.
        for (int row = 0; row < m_diff.interimCount(); ++row) {
            if (clipAt(row).id == id)
                return row;
        }
        return -1;
    }
    return m_rows.value(id, -1);
}

// The reference points into m_made, so use it before another row is made or the made rows are
// forgotten.
const ClipListModel::Row &ClipListModel::rowAt(int row) const
{
    const Clip &clip = clipAt(row);
    auto made = m_made.find(clip.id);
    if (made == m_made.end()) {
        Row shown;
        shown.title = clip.displayTitle();
        // The age is worked out once and stays as it is until the made rows are forgotten.
        shown.meta = metaLine(clip, m_clock.now());
        // Walking the history's tags gives the row its tags in the history's order and leaves out
        // ids of deleted tags.
        for (const ClipTag &tag : m_history.tags()) {
            if (clip.tagIDs.contains(tag.id))
                shown.tags.append(tag);
        }
        if (const std::optional<QUrl> url = m_history.imageURL(clip)) {
            shown.imagePath = url->toLocalFile();
            m_pictureClips[*shown.imagePath].append(clip.id);
        }
        shown.monospaced = std::any_of(clip.detections.begin(), clip.detections.end(),
                                       [](const ClipDetection &d) { return d.kind == ClipDetectionKind::code; });
        made = m_made.insert(clip.id, shown);
    }
    // The number goes with the row's place, which a change moves the clip from.
    made->shortcut = row < 9 ? std::optional<int>(row + 1) : std::nullopt;
    return *made;
}

void ClipListModel::setSelection(const QSet<QUuid> &selection)
{
    if (selection == m_selection)
        return;
    // Only clips whose state flips are repainted: from {A, B} to {B, C} that is A and C.
    const QSet<QUuid> changed = (selection - m_selection) + (m_selection - selection);
    // Set before the signals, so that isSelected() already gives the new state when a view answers
    // them.
    m_selection = selection;
    for (const QUuid &id : changed) {
        const int row = rowOf(id);
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row));
    }
}

QList<int> ClipListModel::rowsShowing(const QString &path) const
{
    QList<int> rows;
    // Knows only rows already made; a row not made yet asks for its picture when it is first
    // painted.
    for (const QUuid &id : m_pictureClips.value(path)) {
        if (const int row = rowOf(id); row >= 0)
            rows.append(row);
    }
    return rows;
}

QString ClipListModel::metaLine(const Clip &clip, const QDateTime &now)
{
    const QString age = RelativeDateText::named(clip.copiedAt, now);
    // An empty source name counts as none, so that no line starts with the separator dot.
    if (clip.sourceName && !clip.sourceName->isEmpty())
        return *clip.sourceName + QStringLiteral(" · ") + age;
    return age;
}
