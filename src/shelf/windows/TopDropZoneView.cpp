#include "shelf/windows/TopDropZoneView.h"

#include "shelf/windows/TopDropZoneModel.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {

constexpr int kOpenMilliseconds = 320;
constexpr int kCloseMilliseconds = 160;
constexpr int kTargetMilliseconds = 250;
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
    const qreal grown = reduceMotion ? 1.0 : openness;
    result.tabSize =
        QSizeF(mix(closedSize.width(), openSize.width(), grown), mix(closedSize.height(), openSize.height(), grown));
    result.scale = reduceMotion ? 1.0 : mix(1.0, 1.04, emphasis);
    result.opacity = openness;
    result.shadowOpacity = mix(0.25, 0.45, emphasis);
    result.borderOpacity = emphasis;
    return result;
}

int TopDropZoneView::rowTopPadding(bool hasNotch)
{
    return hasNotch ? 30 : 22;
}

TopDropZoneView::TopDropZoneView(TopDropZoneModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_openAnimation(new QPropertyAnimation(this, "openness", this)),
      m_targetAnimation(new QPropertyAnimation(this, "emphasis", this))
{
    setObjectName(QStringLiteral("topDropZoneTab"));
    setAccessibleName(tr("Drop on Shelf"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_openness = model.isOpen() ? 1 : 0;
    m_emphasis = model.isTargeted() ? 1 : 0;
    connect(&model, &TopDropZoneModel::isOpenChanged, this, [this] {
        if (m_model.isOpen())
            animate(m_openAnimation, 1, kOpenMilliseconds, false);
        else
            animate(m_openAnimation, 0, kCloseMilliseconds, true);
    });
    connect(&model, &TopDropZoneModel::isTargetedChanged, this,
            [this] { animate(m_targetAnimation, m_model.isTargeted() ? 1 : 0, kTargetMilliseconds, false); });
    connect(&model, &TopDropZoneModel::hasNotchChanged, this, qOverload<>(&QWidget::update));
}

TopDropZoneView::~TopDropZoneView() = default;

TopDropZoneView::Appearance TopDropZoneView::appearance() const
{
    return appearance(m_model.isTargeted(), m_openness, m_emphasis, m_reduceMotion);
}

void TopDropZoneView::setOpenness(qreal openness)
{
    m_openness = openness;
    update();
}

void TopDropZoneView::setEmphasis(qreal emphasis)
{
    m_emphasis = emphasis;
    update();
}

void TopDropZoneView::animate(QPropertyAnimation *animation, qreal to, int milliseconds, bool easeIn)
{
    animation->stop();
    animation->setStartValue(animation->propertyName() == "openness" ? m_openness : m_emphasis);
    animation->setEndValue(to);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(easeIn ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
    animation->start();
}

void TopDropZoneView::settleTargeting()
{
    m_targetAnimation->stop();
    setEmphasis(m_model.isTargeted() ? 1 : 0);
}

QRegion TopDropZoneView::openShape()
{
    return QRegion(tabPath(QRectF(QPointF(0, 0), openSize), cornerRadius).toFillPolygon().toPolygon());
}

void TopDropZoneView::settle()
{
    settleTargeting();
    m_openAnimation->stop();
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
    painter.translate(width() / 2.0, 0);
    painter.scale(look.scale, look.scale);
    const QRectF tab(-look.tabSize.width() / 2, 0, look.tabSize.width(), look.tabSize.height());
    const QPainterPath shape = tabPath(tab, cornerRadius);

    // A soft shadow: rings of the shape, each wider and fainter, under the tab.
    painter.setPen(Qt::NoPen);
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
        painter.drawPath(tabPath(tab.adjusted(1, 0, -1, -1), cornerRadius - 1));
    }

    // The symbol and the title side by side, centred below the top padding.
    const QColor ink = look.accent ? accent : QColor(Qt::white);
    const QFont font = TextStyles::systemFont(14, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(look.title);
    const qreal rowWidth = kSymbolSide + rowSpacing + textWidth;
    const qreal rowHeight = qMax<qreal>(kSymbolSide, metrics.height());
    const QRectF area = tab.adjusted(0, rowTopPadding(m_model.hasNotch()), 0, 0);
    const QPointF origin(area.center().x() - rowWidth / 2, area.center().y() - rowHeight / 2);
    painter.drawPixmap(QPointF(origin.x(), origin.y() + (rowHeight - kSymbolSide) / 2),
                       Symbol::pixmap(look.symbol, kSymbolSide, ink));
    painter.setPen(ink);
    painter.setFont(font);
    painter.drawText(QRectF(origin.x() + kSymbolSide + rowSpacing, origin.y(), textWidth + 1, rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, look.title);
}
