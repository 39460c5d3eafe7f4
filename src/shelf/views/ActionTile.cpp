/*
 * Paints a symbol and title centred as one row on a rounded rectangle, blended between a resting
 * and a lit look. setHot() and setLook() both end in the two values m_fill and m_grow, which
 * paintEvent() reads for the colours and the scale. The layout is computed at the widget's full
 * size and the painter is scaled as a whole, so growing a tile never changes its geometry or
 * re-cuts its title.
 */
#include "shelf/views/ActionTile.h"

#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kSymbolSide = 14;
constexpr int kSpacing = 5;
constexpr int kPadding = 6;
constexpr qreal kRadius = 8;

} // namespace

ActionTile::ActionTile(const QString &title, const QString &symbol, QWidget *parent)
    : QWidget(parent), m_title(title), m_symbol(symbol)
{
    setObjectName(QStringLiteral("actionTile"));
    setAccessibleName(title);
    // Mouse events pass through to the widget beneath, so this tile gets no hover or press of its
    // own and depends on setHot() and setLook() being called.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActionTile::setHot(bool hot)
{
    m_hot = hot;
    setLook(hot ? 1 : 0, hot ? 1 : 0);
}

void ActionTile::setLook(qreal fill, qreal grow)
{
    if (m_fill == fill && m_grow == grow)
        return;
    m_fill = fill;
    m_grow = grow;
    update();
}

qreal ActionTile::paintedScale() const
{
    // A hot tile grows to 106 % about its centre: the tile at rest keeps the room for it.
    return 1 / kHotScale + (1 - 1 / kHotScale) * m_grow;
}

QFont ActionTile::titleFont(int width) const
{
    QFont font = TextStyles::systemFont(11, QFont::DemiBold);
    const qreal full = font.pointSizeF();
    const qreal room = width - 2 * kPadding - kSymbolSide - kSpacing;
    const qreal needed = QFontMetricsF(font).horizontalAdvance(m_title);
    // At width 100 the title has 100 - 12 - 14 - 5 = 69 to fill. A title needing 80 gets about 86
    // % of the full size; one needing 100 would want 69 %, stops at 80 % and is elided when
    // painted.
    if (needed > room && needed > 0)
        font.setPointSizeF(std::max(full * 0.8, full * room / needed));
    return font;
}

QSize ActionTile::sizeHint() const
{
    const QFontMetrics metrics(TextStyles::systemFont(11, QFont::DemiBold));
    return {2 * kPadding + kSymbolSide + kSpacing + metrics.horizontalAdvance(m_title), kMinimumHeight};
}

QSize ActionTile::minimumSizeHint() const
{
    // The small width lets a layout squeeze the tile well below its size hint; the title then
    // shrinks and is cut.
    return {10, kMinimumHeight};
}

void ActionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const qreal scale = paintedScale();
    if (scale != 1) {
        // Moving the centre to the origin and back makes the scaling act about the tile's middle
        // instead of its top left corner.
        painter.translate(bounds.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
    }
    const QColor fill = Surface::mix(QColor(255, 255, 255, int(255 * 0.12)), palette().color(QPalette::Highlight), m_fill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, kRadius, kRadius);

    const QColor text =
        Surface::mix(palette().color(QPalette::WindowText), palette().color(QPalette::HighlightedText), m_fill);
    const QFont font = titleFont(width());
    const QFontMetricsF metrics(font);
    const qreal room = bounds.width() - 2 * kPadding - kSymbolSide - kSpacing;
    const QString shown = metrics.elidedText(m_title, Qt::ElideRight, room);
    // Measured from the elided text, so a shortened title is still centred together with its
    // symbol.
    const qreal rowWidth = kSymbolSide + kSpacing + metrics.horizontalAdvance(shown);
    const qreal left = bounds.center().x() - rowWidth / 2;
    const QPixmap symbol = Symbol::pixmap(m_symbol, kSymbolSide, text);
    painter.drawPixmap(QPointF(left, bounds.center().y() - kSymbolSide / 2.0), symbol);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRectF(left + kSymbolSide + kSpacing, bounds.top(), rowWidth, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
}
