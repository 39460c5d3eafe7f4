#include "views/design/CardChrome.h"

#include "views/design/Radius.h"
#include "views/design/Surface.h"

#include <QCache>
#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace {

// A border's corners as stroked once for a colour (its opacity included) and pixel ratio: the
// border is drawn over every repaint of every card.
struct BorderKey
{
    QRgb color;
    qreal ratio;

    bool operator==(const BorderKey &) const = default;
};

size_t qHash(const BorderKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.color, key.ratio);
}

// At most this many colours and ratios.
constexpr qsizetype kBorderPictures = 32;

QCache<BorderKey, QPixmap> &borders()
{
    // Never destroyed: pixmaps must not outlive the application object in a static destructor.
    static auto *const cache = new QCache<BorderKey, QPixmap>(kBorderPictures);
    return *cache;
}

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
        CardChrome::paintBorder(painter, rect(), palette(), m_chrome->borderOpacity(), devicePixelRatioF());
    }

    void changeEvent(QEvent *event) override
    {
        // New colours or a new look: the borders kept so far won't be drawn again.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            borders().clear();
        QWidget::changeEvent(event);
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

void CardChrome::paintBorder(QPainter &painter, const QRect &rect, const QPalette &palette, qreal opacity, qreal ratio)
{
    // The border is kept as its four corners with one pixel of straight edge between them:
    // the corners are drawn as they are, the edges stretched from that pixel, which is the
    // same along the whole straight part. Whole device pixels only: at a fractional ratio, on
    // a card too small for the corners, or while the border fades through its opacities, it
    // is stroked as it comes.
    constexpr int corner = Radius::large + 2;
    const int scale = qRound(ratio);
    const bool settled = opacity == kRestingBorderOpacity || opacity == kHoverBorderOpacity;
    if (!settled || scale < 1 || ratio != scale || rect.width() <= 2 * corner || rect.height() <= 2 * corner) {
        paintBorder(painter, QRectF(rect), palette, opacity);
        return;
    }
    const BorderKey key{Surface::withOpacity(Surface::hairline(palette), opacity).rgba(), ratio};
    const QPixmap *kept = borders().object(key);
    if (!kept) {
        constexpr int side = 2 * corner + 1;
        auto *pixmap = new QPixmap(QSize(side, side) * scale);
        pixmap->setDevicePixelRatio(ratio);
        pixmap->fill(Qt::transparent);
        QPainter stroke(pixmap);
        paintBorder(stroke, QRectF(0, 0, side, side), palette, opacity);
        stroke.end();
        borders().insert(key, pixmap, 1);
        kept = pixmap;
    }
    const int c = corner * scale; // in the picture's pixels
    const int mid = c + scale;
    const QRect r = rect;
    const int innerW = r.width() - 2 * corner, innerH = r.height() - 2 * corner;
    // Corners.
    painter.drawPixmap(QRect(r.left(), r.top(), corner, corner), *kept, QRect(0, 0, c, c));
    painter.drawPixmap(QRect(r.right() + 1 - corner, r.top(), corner, corner), *kept, QRect(mid, 0, c, c));
    painter.drawPixmap(QRect(r.left(), r.bottom() + 1 - corner, corner, corner), *kept, QRect(0, mid, c, c));
    painter.drawPixmap(QRect(r.right() + 1 - corner, r.bottom() + 1 - corner, corner, corner), *kept,
                       QRect(mid, mid, c, c));
    // Edges.
    painter.drawPixmap(QRect(r.left() + corner, r.top(), innerW, corner), *kept, QRect(c, 0, scale, c));
    painter.drawPixmap(QRect(r.left() + corner, r.bottom() + 1 - corner, innerW, corner), *kept,
                       QRect(c, mid, scale, c));
    painter.drawPixmap(QRect(r.left(), r.top() + corner, corner, innerH), *kept, QRect(0, c, c, scale));
    painter.drawPixmap(QRect(r.right() + 1 - corner, r.top() + corner, corner, innerH), *kept, QRect(mid, c, c, scale));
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
