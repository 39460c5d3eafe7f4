#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/engine/ClipTag.h"
#include "views/common/IdListDiff.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

class ClipboardHistory;
class Clock;

// The listed clips of the clipboard panel as rows for its list: the history view hands over
// the clips in list order and the selection; rows give what a row shows (title, meta line,
// tags, picture file, shortcut number), worked out when first painted and kept until the
// clips are handed over again. GUI thread only.
//
// Clips handed over for the same list are passed on as what changed: rows removed, moved and
// inserted, then dataChanged for the clips that changed, so that the list keeps its scroll
// position and the rows it shows; a change that takes more steps than a reset is worth is a
// reset.
class ClipListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // What one row shows.
    struct Row
    {
        QString title;
        // The source application's name and " · " before the copy's age, or the age alone.
        QString meta;
        QList<ClipTag> tags;
        std::optional<QString> imagePath;
        // 1 to 9 for the first nine rows.
        std::optional<int> shortcut;
        bool monospaced = false;
    };

    ClipListModel(ClipboardHistory &history, Clock &clock, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setClips(const QList<Clip> &clips);
    // The listed clips; while a change is passed on, those before it.
    const QList<Clip> &clips() const { return m_clips; }
    const Clip &clipAt(int row) const;
    // -1 when the clip isn't listed.
    int rowOf(const QUuid &id) const;
    const Row &rowAt(int row) const;

    void setSelection(const QSet<QUuid> &selection);
    bool isSelected(int row) const { return m_selection.contains(clipAt(row).id); }

    // The rows showing the picture at `path`.
    QList<int> rowsShowing(const QString &path) const;

    // The meta line of a clip copied at the clip's time, as of `now`.
    static QString metaLine(const Clip &clip, const QDateTime &now);

private:
    // Sends the row steps of a change.
    friend class IdListDiff;

    // Passes the change to `clips` on as rows removed, moved, inserted and changed; false, with
    // nothing sent, when a reset is due instead.
    bool changeInPlace(const QList<Clip> &clips);
    void adopt(const QList<Clip> &clips);
    // The made rows go: the next paint works them out again.
    void forgetMadeRows();

    ClipboardHistory &m_history;
    Clock &m_clock;
    QList<Clip> m_clips; // the rows; while a change is sent, the list before it
    QList<Clip> m_next;  // while a change is sent, the list after it
    IdListDiff m_diff;
    std::optional<QList<Clip>> m_handedOverAgain; // clips handed over while a change was sent
    QHash<QUuid, int> m_rows;
    QSet<QUuid> m_selection;
    // The rows made for painting, by clip (rows move while a change is sent).
    mutable QHash<QUuid, Row> m_made;
    // The clips of the made rows that show each picture file.
    mutable QHash<QString, QList<QUuid>> m_pictureClips;
};
