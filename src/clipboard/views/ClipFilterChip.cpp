/*
 * Sizes and draws the chip of the active filter, whose title is kept as the button's own text. The
 * size hints, titleWidth() and paintEvent() share the constants below and must add up the same
 * parts, or the title and the cross would overlap or be cut. sizeHint() measures the full title,
 * while titleWidth() works back from the width the layout really gave.
 */
#include "clipboard/views/ClipFilterChip.h"

#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int paddingX = 8;
constexpr int paddingY = 3;
constexpr int gap = 4;
constexpr int crossSide = 9;
constexpr qreal fillOpacity = 0.18;

} // namespace

ClipFilterChip::ClipFilterChip(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("filterChip"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Show all clips"));
    // A click on the chip leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
    setFont(TextStyles::font(TextStyle::callout, QFont::Medium));
    // Maximum makes the size hint the widest the layout gives; it may still shrink the chip
    // towards minimumSizeHint().
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ClipFilterChip::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    // The hint depends on the title, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString ClipFilterChip::shownTitle() const
{
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, titleWidth());
}

QSize ClipFilterChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Whole pixels past the title's own fractional width, so that it fits without an ellipsis.
    const int titleWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    // A title 60.2 pixels wide counts as 61 and gives 8 + 61 + 4 + 9 + 8 = 90. At the limit of
    // 240, 211 pixels are left for the title.
    const int width = paddingX + titleWidth + gap + crossSide + paddingX;
    return {std::min(width, maximumWidth), std::max(metrics.height(), crossSide) + 2 * paddingY};
}

QSize ClipFilterChip::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = paddingX + metrics.horizontalAdvance(QStringLiteral("…")) + gap + crossSide + paddingX;
    // A title narrower than the ellipsis would otherwise make the minimum larger than the
    // preferred width.
    return {std::min(width, sizeHint().width()), sizeHint().height()};
}

int ClipFilterChip::titleWidth() const
{
    // Never negative, even for a chip narrower than its 29 pixels of padding, gap and cross.
    return std::max(0, width() - paddingX - gap - crossSide - paddingX);
}

void ClipFilterChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath capsule;
    // A radius of half the height rounds both ends into half circles.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, Surface::withOpacity(palette().color(QPalette::Highlight), fillOpacity));

    const QColor ink = palette().color(QPalette::WindowText);
    const int shownWidth = titleWidth();
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(QRect(paddingX, 0, shownWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, shownTitle());
    const QPixmap cross = Symbol::pixmap(QStringLiteral("xmark"), crossSide, ink);
    // The position is fractional: in a chip 22 pixels high the cross starts at 6.5.
    painter.drawPixmap(QPointF(width() - paddingX - crossSide, (height() - crossSide) / 2.0), cross);
}
