#pragma once

#include "clipboard/engine/ClipTag.h"

#include <QAbstractButton>

// One tag of the tag picker as a capsule: a dot of the tag's colour, its name and, when the tag
// is applied, a check mark; filled with the tag's colour when applied, else with the well. Given
// less room than its name needs (a long name in a narrow pane), it cuts the name short with an
// ellipsis and shows it whole as its tooltip.
class ClipTagChip : public QAbstractButton
{
    Q_OBJECT

public:
    ClipTagChip(const ClipTag &tag, bool applied, QWidget *parent = nullptr);

    const ClipTag &tag() const { return m_tag; }
    bool isApplied() const { return m_applied; }

    // The name as drawn at the chip's present width.
    QString shownName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The chip's width around a name drawn `nameWidth` wide.
    int widthAround(int nameWidth) const;

    ClipTag m_tag;
    bool m_applied;
};
