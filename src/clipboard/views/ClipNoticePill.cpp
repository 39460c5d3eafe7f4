/*
 * Draws a notice as a single capsule sized to its text. Changing the text asks the layout for a
 * new size as well as a repaint, while changing the opacity only repaints, so a fade leaves the
 * layout alone. The size hint and the painting use the same paddings and font height and must
 * change together.
 */
#include "clipboard/views/ClipNoticePill.h"

#include "views/common/OneElementAccessible.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 6;
constexpr int gap = 6;

} // namespace

ClipNoticePill::ClipNoticePill(QWidget *parent) : QWidget(parent)
{
    OneElementAccessible::mark(this);
    setObjectName(QStringLiteral("noticePill"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
}

void ClipNoticePill::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClipNoticePill::setOpacity(qreal opacity)
{
    // Drops repeated values only; any real step of a fade, however small, repaints.
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QSize ClipNoticePill::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The check mark is a square one text line high. With a 16 pixel line and a 50 pixel text the
    // hint is 24 + 16 + 6 + 50 = 96 wide and 12 + 16 = 28 high.
    const int symbol = metrics.height();
    return {horizontalPadding * 2 + symbol + gap + metrics.horizontalAdvance(m_text),
            verticalPadding * 2 + metrics.height()};
}

void ClipNoticePill::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect());
    QPainterPath shape;
    // A radius of half the height turns both ends into half circles.
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(shape, palette().color(QPalette::Highlight));

    const QFontMetrics metrics(font());
    const int side = metrics.height();
    const QPixmap check = Symbol::pixmap(QStringLiteral("checkmark.circle.fill"), side, Qt::white);
    painter.drawPixmap(QRectF(horizontalPadding, (height() - side) / 2.0, side, side), check, QRectF(check.rect()));
    painter.setPen(Qt::white);
    painter.drawText(QRect(horizontalPadding + side + gap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_text);
}
