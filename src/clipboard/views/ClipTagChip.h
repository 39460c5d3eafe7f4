#pragma once

#include "clipboard/engine/ClipTag.h"

#include <QAbstractButton>

// One tag of the tag picker as a capsule: a dot of the tag's colour, its name and, when the tag
// is applied, a check mark; filled with the tag's colour when applied, else with the well.
class ClipTagChip : public QAbstractButton
{
    Q_OBJECT

public:
    ClipTagChip(const ClipTag &tag, bool applied, QWidget *parent = nullptr);

    const ClipTag &tag() const { return m_tag; }
    bool isApplied() const { return m_applied; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClipTag m_tag;
    bool m_applied;
};
