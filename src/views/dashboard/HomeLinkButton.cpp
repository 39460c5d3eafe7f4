/*
 * Draws a push button as bare centred text in the palette's link colour, fainter while held down.
 * QPushButton still handles clicks, keys and focus; only its painting is replaced, so the focus
 * frame has to be drawn here too.
 */
#include "views/dashboard/HomeLinkButton.h"

#include "views/design/Surface.h"
#include "views/design/TextStyle.h"

#include <QEvent>
#include <QPainter>

HomeLinkButton::HomeLinkButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
{
    setFlat(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::font(TextStyle::callout));
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HomeLinkButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void HomeLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor color = palette().color(QPalette::Link);
    if (isDown())
        color = Surface::withOpacity(color, 0.6);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(Surface::withOpacity(palette().color(QPalette::Highlight), 0.6), 1.0));
        // A one-pixel outline extends one pixel past the rectangle's size, so a 100 by 20 button
        // needs 99 by 19 to keep its right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
