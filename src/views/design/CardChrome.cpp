#include "views/design/CardChrome.h"

#include "views/design/Radius.h"
#include "views/design/Surface.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace {

// The border sits above the host's children and lets every pointer event through to them.
class CardBorderOverlay : public QWidget
{
public:
    CardBorderOverlay(QWidget *host, const CardChrome *chrome) : QWidget(host), m_chrome(chrome)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        CardChrome::paintBorder(painter, rect(), palette(), m_chrome->borderOpacity());
    }

private:
    const CardChrome *m_chrome;
};

} // namespace

qreal CardChrome::borderOpacityFor(bool hovering, bool emphasizesHover)
{
    return hovering && emphasizesHover ? kHoverBorderOpacity : kRestingBorderOpacity;
}

CardChrome::CardChrome(QWidget *host, bool emphasizesHover)
    : QObject(host), m_host(host), m_emphasizesHover(emphasizesHover)
{
    m_border = new CardBorderOverlay(host, this);
    m_border->setGeometry(host->rect());
    m_border->raise();
    m_border->show();

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kHoverFadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_borderOpacity = value.toReal();
        m_border->update();
    });

    host->setAttribute(Qt::WA_Hover);
    host->installEventFilter(this);
    updateShape();
}

CardChrome::~CardChrome()
{
    if (m_host)
        m_host->removeEventFilter(this);
}

QPainterPath CardChrome::shape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, Radius::large, Radius::large);
    return path;
}

void CardChrome::paintFill(QPainter &painter, const QRectF &rect, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(rect), Surface::card(palette));
    painter.restore();
}

void CardChrome::paintBorder(QPainter &painter, const QRectF &rect, const QPalette &palette, qreal opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Surface::withOpacity(Surface::hairline(palette), opacity), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inside the edge: the stroke's centre line runs half a pixel in.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inner, Radius::large - 0.5, Radius::large - 0.5);
    painter.restore();
}

bool CardChrome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_host)
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        // Runs before the host's own painting, so the fill lies behind it.
        QPainter painter(m_host);
        paintFill(painter, m_host->rect(), m_host->palette());
        break;
    }
    case QEvent::Resize:
        m_border->setGeometry(m_host->rect());
        updateShape();
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // New children go above the border overlay; put it back on top.
        if (m_border)
            m_border->raise();
        break;
    case QEvent::Enter:
    case QEvent::HoverEnter:
        setHovering(true);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        setHovering(false);
        break;
    default:
        break;
    }
    return false;
}

void CardChrome::setHovering(bool hovering)
{
    if (!m_emphasizesHover || m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_fade->stop();
    m_fade->setStartValue(m_borderOpacity);
    m_fade->setEndValue(borderOpacityFor(hovering, m_emphasizesHover));
    m_fade->start();
    Q_EMIT hoveringChanged(hovering);
}

void CardChrome::updateShape()
{
    // The mask clips the children to the card and lets the pointer through at the corners.
    const QRect rect = m_host->rect();
    if (rect.isEmpty()) {
        m_host->clearMask();
        return;
    }
    m_host->setMask(QRegion(shape(rect).toFillPolygon().toPolygon()));
}
