/*
 * Gives a row of child widgets one shared click area: the layout in m_row sets the size, painting
 * adds just the pressed fill and the focus ring, and direct child widgets stop taking the mouse as
 * they are added.
 */
#include "views/dashboard/HomePlainButton.h"

#include "views/design/Radius.h"
#include "views/design/Surface.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

HomePlainButton::HomePlainButton(QWidget *parent) : QAbstractButton(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    setCursor(Qt::PointingHandCursor);
    // Tab gives focus but a click doesn't, so a mouse press leaves no focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize HomePlainButton::sizeHint() const
{
    return m_row->sizeHint();
}

QSize HomePlainButton::minimumSizeHint() const
{
    return m_row->minimumSize();
}

void HomePlainButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Radius::small, Radius::small);
        painter.fillPath(path, Surface::well(palette()));
    }
    if (hasFocus()) {
        painter.setPen(QPen(Surface::withOpacity(palette().color(QPalette::Highlight), 0.7), 1.5));
        // The inset of 1 keeps the 1.5 wide stroke, which reaches 0.75 beyond its line, inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::small, Radius::small);
    }
}

void HomePlainButton::childEvent(QChildEvent *event)
{
    QAbstractButton::childEvent(event);
    // Clicks on the labels and icons inside count as clicks on the row.
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget *>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
}
