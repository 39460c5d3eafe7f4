/*
 * Paints a checkable capsule by hand, at a fixed size that follows from its title and padding. The
 * checked state inherited from QAbstractButton decides fill, border and text colour, and the focus
 * outline is drawn over either look.
 */
#include "views/dashboard/HomeChipButton.h"

#include "views/design/Surface.h"
#include "views/design/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

HomeChipButton::HomeChipButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFont(TextStyles::font(TextStyle::caption, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by a click, so clicking a chip does not bring up the outline.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HomeChipButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A title of 40 by 14 px gives 40 + 22 by 14 + 10, so 62 by 24.
    return {metrics.horizontalAdvance(text()) + 2 * kPaddingH, metrics.height() + 2 * kPaddingV};
}

void HomeChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The half pixel keeps the 1 px border inside the widget. At 24 px of height the capsule is 23
    // high and its radius 11.5, which makes the ends half circles.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    if (isChecked()) {
        painter.fillPath(shape, pal.color(QPalette::Highlight));
    } else {
        painter.fillPath(shape, Surface::card(pal));
        painter.setPen(QPen(Surface::withOpacity(Surface::hairline(pal), 0.55), 1.0));
        painter.drawPath(shape);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Surface::withOpacity(pal.color(QPalette::Highlight), 0.6), 1.5));
        painter.drawPath(shape);
    }
    painter.setPen(isChecked() ? QColor(Qt::white) : pal.color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
