#pragma once

#include <QSet>
#include <QUuid>
#include <QWidget>

class ClipboardHistory;
class ClipTagChip;
class FlowLayout;
class QLabel;

// Every tag of the history as a chip under the header "Tags", wrapping in rows; pressing a chip
// gives its tag to every clip it acts on when one of them lacks it, else takes it from all of
// them. Shows nothing at all while there are no tags.
class ClipTagPicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr int chipSpacing = 5;

    // `ids`: the clips a chip acts on; `applied`: the tags to show as applied.
    ClipTagPicker(ClipboardHistory &history, const QSet<QUuid> &ids, const QSet<QUuid> &applied,
                  QWidget *parent = nullptr);

    void setClips(const QSet<QUuid> &ids, const QSet<QUuid> &applied);

    // The chips in the history's tag order.
    QList<ClipTagChip *> chips() const;
    // Whether the header and the chips are shown (false while there are no tags).
    bool showsTags() const;

private:
    void rebuild();

    ClipboardHistory &m_history;
    QSet<QUuid> m_ids;
    QSet<QUuid> m_applied;
    QLabel *m_header;
    QWidget *m_chipBox;
    FlowLayout *m_flow;
};
