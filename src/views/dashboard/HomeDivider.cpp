/*
 * Draws a one-pixel line in the palette's hairline colour, as wide as its layout allows, and lets
 * mouse events pass to what lies beneath.
 */
#include "views/dashboard/HomeDivider.h"

#include "views/design/Surface.h"

#include <QPainter>

HomeDivider::HomeDivider(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("divider"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HomeDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surface::hairline(palette()));
}
