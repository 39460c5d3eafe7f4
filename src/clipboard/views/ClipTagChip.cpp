#include "clipboard/views/ClipTagChip.h"

#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int paddingX = 7;
constexpr int paddingY = 3;
constexpr int gap = 4;
constexpr int dotSide = 7;
constexpr int checkSide = 8;

} // namespace

ClipTagChip::ClipTagChip(const ClipTag &tag, bool applied, QWidget *parent)
    : QAbstractButton(parent), m_tag(tag), m_applied(applied)
{
    setObjectName(QStringLiteral("tagChip"));
    setText(tag.name);
    setAccessibleName(tag.name);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ClipTagChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = paddingX + dotSide + gap + metrics.horizontalAdvance(m_tag.name) + paddingX;
    if (m_applied)
        width += gap + checkSide;
    const int height = std::max(metrics.height(), dotSide) + 2 * paddingY;
    return {width, height};
}

void ClipTagChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Surface::isDark(palette());
    const QColor colour = ShelfColors::systemColor(m_tag.color, dark);
    const QRectF bounds = QRectF(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, m_applied ? Surface::withOpacity(colour, 0.28) : Surface::well(palette()));
    if (hasFocus()) {
        painter.setPen(QPen(Surface::withOpacity(palette().color(QPalette::Highlight), 0.8), 1));
        painter.drawPath(capsule);
    }

    qreal x = paddingX;
    const qreal midY = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(x, midY - dotSide / 2.0, dotSide, dotSide));
    x += dotSide + gap;

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(m_tag.name);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, m_tag.name);
    x += textWidth;
    if (m_applied) {
        x += gap;
        const QPixmap check =
            Symbol::pixmap(QStringLiteral("checkmark"), checkSide, palette().color(QPalette::WindowText));
        painter.drawPixmap(QPointF(x, midY - checkSide / 2.0), check);
    }
}
