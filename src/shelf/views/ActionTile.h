#pragma once

#include <QString>
#include <QWidget>

// One drop tile of the overlay over a hovering drag: a symbol and a title on a rounded
// rectangle, lit in the accent colour and grown to 106 % while the drag hovers over it. It
// takes no pointer input: the root view hit-tests the tiles' frames. Between rest and hot the
// tile is painted part way: how lit (`fill`) and how grown (`grow`), each from 0 to 1, which
// the overlay moves while the hover changes.
class ActionTile : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 34;
    static constexpr qreal kHotScale = 1.06;

    ActionTile(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }
    bool isHot() const { return m_hot; }
    // Makes the tile hot or not, and paints it so at once.
    void setHot(bool hot);
    // Paints the tile part way between rest (0) and hot (1): its colours by `fill`, its size by
    // `grow`; the hot state stays as it is.
    void setLook(qreal fill, qreal grow);
    qreal fill() const { return m_fill; }
    qreal grow() const { return m_grow; }
    // The size the tile is painted at, relative to its frame: 1/1.06 at rest, 1 when hot.
    qreal paintedScale() const;

    // The title's font: 11 pt semibold, shrunk down to 80 % before the text is cut.
    QFont titleFont(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_symbol;
    bool m_hot = false;
    qreal m_fill = 0;
    qreal m_grow = 0;
};
