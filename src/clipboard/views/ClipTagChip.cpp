/*
 * Sizes and paints a tag capsule in which only the name gives way when room is short. The widths
 * of the fixed parts are added up in one place, and the size hints, the cut name and the painting
 * all rely on that sum, so a part added to the painting must be added there too. Each resize cuts
 * the name afresh to decide on the tooltip. The tag and its applied state are set once at
 * construction, so a change of either needs a new chip.
 */
#include "clipboard/views/ClipTagChip.h"

#include "views/design/ShelfColors.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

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
    // The check mark is painted from m_applied, not from the button's own checked state, so a
    // click alone does not change the look.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(TextStyles::font(TextStyle::caption, QFont::Medium));
    // Narrower than its name only when the row is: the name is then cut short.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The fixed parts take 7 + 7 + 4 + 7 = 25 pixels, and the check mark with its gap 12 more. A name
// 40 wide makes a chip of 65, or 77 when applied. Called with 0 it gives the fixed parts alone.
int ClipTagChip::widthAround(int nameWidth) const
{
    int width = paddingX + dotSide + gap + nameWidth + paddingX;
    if (m_applied)
        width += gap + checkSide;
    return width;
}

QSize ClipTagChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int height = std::max(metrics.height(), dotSide) + 2 * paddingY;
    // Whole pixels past the name's own fractional width, so that it fits without an ellipsis.
    const int nameWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_tag.name)));
    return {widthAround(nameWidth), height};
}

QSize ClipTagChip::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // Room for an ellipsis is enough, unless the whole name is narrower still.
    const int shortest =
        std::min(metrics.horizontalAdvance(m_tag.name), metrics.horizontalAdvance(QStringLiteral("…")));
    return {widthAround(shortest), sizeHint().height()};
}

QString ClipTagChip::shownName() const
{
    // A chip 60 wide that is not applied leaves 35 for the name; one narrower than its fixed parts
    // leaves 0, never less.
    const int room = std::max(0, width() - widthAround(0));
    return QFontMetrics(font()).elidedText(m_tag.name, Qt::ElideRight, room);
}

void ClipTagChip::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // A name cut short is read in full from the tooltip.
    setToolTip(shownName() != m_tag.name ? m_tag.name : QString());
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

    const QString name = shownName();
    const int textWidth = std::max(0, width() - widthAround(0));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Moves by the name's whole room, not by the width drawn, so the check mark keeps its distance
    // from the right edge. In an applied chip 77 wide it runs from 18 + 40 + 4 = 62 to 70, which
    // leaves the padding of 7.
    x += textWidth;
    if (m_applied) {
        x += gap;
        const QPixmap check =
            Symbol::pixmap(QStringLiteral("checkmark"), checkSide, palette().color(QPalette::WindowText));
        painter.drawPixmap(QPointF(x, midY - checkSide / 2.0), check);
    }
}
