#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/engine/ClipTag.h"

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
    const QList<Clip> &clips() const { return m_clips; }
    const Clip &clipAt(int row) const { return m_clips.at(row); }
    // -1 when the clip isn't listed.
    int rowOf(const QUuid &id) const;
    const Row &rowAt(int row) const;

    void setSelection(const QSet<QUuid> &selection);
    bool isSelected(int row) const { return m_selection.contains(m_clips.at(row).id); }

    // The rows showing the picture at `path`.
    QList<int> rowsShowing(const QString &path) const;

    // The meta line of a clip copied at the clip's time, as of `now`.
    static QString metaLine(const Clip &clip, const QDateTime &now);

private:
    ClipboardHistory &m_history;
    Clock &m_clock;
    QList<Clip> m_clips;
    QHash<QUuid, int> m_rows;
    QSet<QUuid> m_selection;
    mutable QHash<int, Row> m_made;
    // The made rows that show each picture file.
    mutable QHash<QString, QList<int>> m_pictureRows;
};
