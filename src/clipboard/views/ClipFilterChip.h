#pragma once

#include <QAbstractButton>

// The chip of the active filter in the clipboard panel's search bar: the filter's title and a
// small cross on a capsule tinted with the accent colour. Pressing it clears the filter. It is as
// wide as its title needs, up to a limit past which the title is cut short with an ellipsis; the
// title is drawn in the text colour of its own palette, so that it reads on the panel's card.
class ClipFilterChip : public QAbstractButton
{
    Q_OBJECT

public:
    // The widest a chip grows for a long title (a tag's name).
    static constexpr int maximumWidth = 240;

    explicit ClipFilterChip(QWidget *parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString &title);
    // The title as drawn at the chip's present width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int titleWidth() const;
};
