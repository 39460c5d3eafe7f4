#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>

class QPainter;
class QVariantAnimation;
class QWidget;

// The card style shared by the dashboard, the tool pages and the panels, put on any widget:
// a card-coloured rounded fill behind it, its children clipped to the rounded shape (which
// is also the part that takes the pointer), and a 1-pixel border drawn over everything. The
// border is faint and, when the card emphasizes hover, strengthens while the pointer is
// over the card, fading in and out over a short moment. Colours come from the host's palette
// at each paint.
class CardChrome : public QObject
{
    Q_OBJECT

public:
    static constexpr qreal kRestingBorderOpacity = 0.45;
    static constexpr qreal kHoverBorderOpacity = 0.9;
    static constexpr int kHoverFadeMilliseconds = 120;

    // The border's opacity, once any fade has ended.
    static qreal borderOpacityFor(bool hovering, bool emphasizesHover);

    // Puts the chrome on `host` for the host's lifetime; the host owns it.
    explicit CardChrome(QWidget *host, bool emphasizesHover = true);
    ~CardChrome() override;

    bool emphasizesHover() const { return m_emphasizesHover; }
    bool hovering() const { return m_hovering; }
    // The border's opacity now (it moves during a fade).
    qreal borderOpacity() const { return m_borderOpacity; }

    // The card's rounded shape in the host's coordinates.
    static QPainterPath shape(const QRectF &rect);
    static void paintFill(QPainter &painter, const QRectF &rect, const QPalette &palette);
    static void paintBorder(QPainter &painter, const QRectF &rect, const QPalette &palette, qreal opacity);
    // The same border, at a resting or hover opacity drawn from pictures stroked once per colour
    // and pixel ratio (others are stroked directly). A palette or style change of any card's
    // border forgets the pictures.
    static void paintBorder(QPainter &painter, const QRect &rect, const QPalette &palette, qreal opacity, qreal ratio);

Q_SIGNALS:
    void hoveringChanged(bool hovering);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovering(bool hovering);
    void updateShape();

    QPointer<QWidget> m_host;
    QWidget *m_border = nullptr;
    QVariantAnimation *m_fade = nullptr;
    bool m_emphasizesHover;
    bool m_hovering = false;
    qreal m_borderOpacity = kRestingBorderOpacity;
};
