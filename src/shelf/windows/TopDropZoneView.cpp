/*
 * Draws the tab from two numbers, openness and emphasis, which animations carry from their present
 * value to the one the model asks for. A model signal starts an animation, whose steps go through
 * setOpenness() or setEmphasis(); these schedule a repaint and emit lookChanged(), on which the
 * zone can cut its window anew. Painting and currentShape() both start from appearance(), so the
 * outline and the painted tab agree.
 */
#include "shelf/windows/TopDropZoneView.h"

#include "shelf/windows/TopDropZoneModel.h"
#include "views/common/ClockAnimation.h"
#include "views/common/MotionSettings.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSymbolSide = 24;
constexpr qreal kShadowRadius = 12;
constexpr qreal kShadowOffset = 4;

qreal mix(qreal from, qreal to, qreal progress)
{
    return from + (to - from) * progress;
}

// Square top corners, the bottom ones rounded.
QPainterPath tabPath(const QRectF &rect, qreal radius)
{
    // Keeps the two corner arcs within the rectangle: the closed tab, 180 by 32, gets a radius of
    // 16 instead of 22.
    radius = qMin(radius, qMin(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.moveTo(rect.topLeft());
    path.lineTo(rect.topRight());
    path.lineTo(rect.right(), rect.bottom() - radius);
    path.arcTo(QRectF(rect.right() - 2 * radius, rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    path.lineTo(rect.left() + radius, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    path.closeSubpath();
    return path;
}

} // namespace

TopDropZoneView::Appearance TopDropZoneView::appearance(bool targeted, qreal openness, qreal emphasis,
                                                        bool reduceMotion)
{
    Appearance result;
    result.symbol = targeted ? QStringLiteral("tray.and.arrow.down.fill") : QStringLiteral("tray.and.arrow.down");
    result.title = targeted ? tr("Release to add") : tr("Drop on Shelf");
    result.accent = targeted;
    // Halfway open the tab measures 240 by 62. Openness is not clamped here, so a value past 1
    // stretches the tab beyond its open size, while the opacity below stays within 0 to 1.
    const qreal grown = reduceMotion ? 1.0 : openness;
    result.tabSize =
        QSizeF(mix(closedSize.width(), openSize.width(), grown), mix(closedSize.height(), openSize.height(), grown));
    result.scale = reduceMotion ? 1.0 : mix(1.0, targetedScale, emphasis);
    result.opacity = std::clamp(openness, 0.0, 1.0);
    result.shadowOpacity = mix(0.25, 0.45, emphasis);
    result.borderOpacity = emphasis;
    return result;
}

int TopDropZoneView::rowTopPadding(bool hasNotch)
{
    return hasNotch ? 30 : 22;
}

TopDropZoneView::TopDropZoneView(TopDropZoneModel &model, Clock &clock, QWidget *parent)
    : QWidget(parent), m_model(model), m_openMotion(std::make_unique<ClockAnimation>(clock)),
      m_targetMotion(std::make_unique<ClockAnimation>(clock)), m_bounce(std::make_unique<ClockAnimation>(clock))
{
    setObjectName(QStringLiteral("topDropZoneTab"));
    setAccessibleName(tr("Drop on Shelf"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The signals report later changes only, so a view made over an open or targeted model takes
    // that state here, without animation.
    m_openness = model.isOpen() ? 1 : 0;
    m_emphasis = model.isTargeted() ? 1 : 0;
    connect(&model, &TopDropZoneModel::isOpenChanged, this, &TopDropZoneView::opennessChanged);
    connect(&model, &TopDropZoneModel::isTargetedChanged, this, &TopDropZoneView::targetingChanged);
    // The notch moves the row inside the tab but not the outline, so a repaint is enough and
    // lookChanged() is not emitted.
    connect(&model, &TopDropZoneModel::hasNotchChanged, this, qOverload<>(&QWidget::update));
}

TopDropZoneView::~TopDropZoneView() = default;

TopDropZoneView::Appearance TopDropZoneView::appearance() const
{
    // The symbol, title and accent follow the model at once, while size, scale and border follow
    // the animated numbers.
    return appearance(m_model.isTargeted(), m_openness, m_emphasis, m_reduceMotion);
}

bool TopDropZoneView::isMoving() const
{
    return m_openMotion->isRunning() || m_targetMotion->isRunning() || m_bounce->isRunning();
}

void TopDropZoneView::setOpenness(qreal openness)
{
    // Stored before the signal, because a slot of lookChanged() may ask for currentShape()
    // straight away, whereas update() only schedules the painting.
    m_openness = openness;
    update();
    Q_EMIT lookChanged();
}

void TopDropZoneView::setEmphasis(qreal emphasis)
{
    m_emphasis = emphasis;
    update();
    Q_EMIT lookChanged();
}

void TopDropZoneView::opennessChanged()
{
    // Read once for each change, so a running animation keeps its manner when the setting changes
    // meanwhile.
    m_reduceMotion = MotionSettings::reduced();
    // Starting from the present openness avoids a jump when the zone reopens while closing: from
    // 0.4 to 1, a progress of 0.5 gives 0.7.
    const qreal from = m_openness;
    const qreal to = m_model.isOpen() ? 1 : 0;
    // Opening springs (with reduced motion the tab only fades); closing eases in.
    const MotionCurve curve = m_reduceMotion       ? MotionCurve::reducedFade()
                              : m_model.isOpen() ? MotionCurve::spring(0.32, 0.72)
                                                 : MotionCurve::easeIn(closeDuration);
    m_openMotion->start(curve, [this, from, to](qreal progress) { setOpenness(mix(from, to, progress)); });
}

void TopDropZoneView::targetingChanged()
{
    m_reduceMotion = MotionSettings::reduced();
    const qreal from = m_emphasis;
    const qreal to = m_model.isTargeted() ? 1 : 0;
    m_targetMotion->start(m_reduceMotion ? MotionCurve::reducedFade() : MotionCurve::spring(0.25, 0.75),
                          [this, from, to](qreal progress) { setEmphasis(mix(from, to, progress)); });
    // A bounce begun before motion was reduced ends here, and the scale goes back to 1 so that the
    // symbol is not left enlarged.
    if (m_reduceMotion) {
        m_bounce->stop();
        m_symbolScale = 1;
        return;
    }
    m_bounce->start(MotionCurve::easeInOut(bounceDuration), [this](qreal progress) {
        // Half a sine wave: 1.2 at progress 0.5, about 1.14 at 0.25. The ends are set to exactly
        // 1, since the computed sine of pi is not quite zero and progress outside 0 to 1 would
        // shrink the symbol.
        m_symbolScale = progress <= 0 || progress >= 1 ? 1.0 : 1 + (bouncePeak - 1) * std::sin(M_PI * progress);
        update();
    });
}

void TopDropZoneView::settleTargeting()
{
    // The animations stop before the values are set, or a later step would overwrite them. Call
    // this after changing the model's targeted flag, as that change starts both anew.
    m_targetMotion->stop();
    m_bounce->stop();
    m_symbolScale = 1;
    setEmphasis(m_model.isTargeted() ? 1 : 0);
}

QRectF TopDropZoneView::tabRect(const Appearance &look) const
{
    // Scaled about the top centre.
    const QSizeF size = look.tabSize * look.scale;
    // The top stays at 0 whatever the scale, so the tab keeps hanging from the edge; a closed tab
    // in a view 300 wide starts at x = 60.
    return QRectF(width() / 2.0 - size.width() / 2, 0, size.width(), size.height());
}

QRegion TopDropZoneView::currentShape() const
{
    const Appearance look = appearance();
    // An empty region given to setMask() means no mask at all and would uncover the whole window,
    // so one pixel stands for nothing.
    if (look.opacity <= 0)
        return QRegion(0, 0, 1, 1);
    // The rectangle is already scaled, so the radius is scaled too; paintEvent() scales the
    // painter instead and passes the plain radius.
    return QRegion(tabPath(tabRect(look), cornerRadius * look.scale).toFillPolygon().toPolygon());
}

QRegion TopDropZoneView::openShape()
{
    return QRegion(tabPath(QRectF(QPointF(0, 0), openSize), cornerRadius).toFillPolygon().toPolygon());
}

void TopDropZoneView::settle()
{
    settleTargeting();
    m_openMotion->stop();
    setOpenness(m_model.isOpen() ? 1 : 0);
}

void TopDropZoneView::paintEvent(QPaintEvent *)
{
    const Appearance look = appearance();
    if (look.opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.opacity);
    // With the origin at the top centre, scaling leaves the top edge and the middle in place; what
    // follows uses unscaled sizes.
    painter.translate(width() / 2.0, 0);
    painter.scale(look.scale, look.scale);
    const QRectF tab(-look.tabSize.width() / 2, 0, look.tabSize.width(), look.tabSize.height());
    const QPainterPath shape = tabPath(tab, cornerRadius);

    // A soft shadow: rings of the shape, each wider and fainter, under the tab.
    painter.setPen(Qt::NoPen);
    // Six filled shapes from spread 12 down to 2 overlap, so the shade deepens towards the tab. At
    // a shadow opacity of 0.45 their alphas run from 4 to 25; the 2 added to the divisor keeps the
    // widest from vanishing.
    for (qreal spread = kShadowRadius; spread > 0; spread -= 2) {
        const qreal strength = look.shadowOpacity * (1 - spread / (kShadowRadius + 2)) / 4;
        painter.setBrush(QColor(0, 0, 0, qRound(255 * strength)));
        painter.drawPath(
            tabPath(tab.translated(0, kShadowOffset).adjusted(-spread, 0, spread, spread), cornerRadius + spread));
    }
    painter.setBrush(Qt::black);
    painter.drawPath(shape);

    const QColor accent = palette().color(QPalette::Highlight);
    if (look.borderOpacity > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Surface::withOpacity(accent, look.borderOpacity), 2));
        // The pen is 2 wide and centred on its path, so an inset of 1 at the sides and bottom
        // keeps the line within the tab.
        painter.drawPath(tabPath(tab.adjusted(1, 0, -1, -1), cornerRadius - 1));
    }

    // The symbol and the title side by side, centred below the top padding.
    const QColor ink = look.accent ? accent : QColor(Qt::white);
    const QFont font = TextStyles::systemFont(14, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(look.title);
    const qreal rowWidth = kSymbolSide + rowSpacing + textWidth;
    const qreal rowHeight = qMax<qreal>(kSymbolSide, metrics.height());
    // The row is centred in what lies below the padding: in an open tab without a notch, that is
    // from 22 to 92, centred at 57.
    const QRectF area = tab.adjusted(0, rowTopPadding(m_model.hasNotch()), 0, 0);
    const QPointF origin(area.center().x() - rowWidth / 2, area.center().y() - rowHeight / 2);
    const QPointF symbolCentre(origin.x() + kSymbolSide / 2.0, origin.y() + rowHeight / 2);
    painter.save();
    // Scaling about the symbol's own centre lets it bounce without moving the title; restore()
    // drops the scale before the text is drawn.
    painter.translate(symbolCentre);
    painter.scale(m_symbolScale, m_symbolScale);
    painter.drawPixmap(QPointF(-kSymbolSide / 2.0, -kSymbolSide / 2.0), Symbol::pixmap(look.symbol, kSymbolSide, ink));
    painter.restore();
    painter.setPen(ink);
    painter.setFont(font);
    painter.drawText(QRectF(origin.x() + kSymbolSide + rowSpacing, origin.y(), textWidth + 1, rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, look.title);
}
