/*
 * Paints a round button by hand and passes its clicks to the action it was given. Enter and leave
 * events switch m_hovering and ask for a repaint, and paintEvent() takes the circle's opacity from
 * that flag through fillOpacity().
 */
#include "shelf/views/ShelfCircleButton.h"

#include "views/design/Symbol.h"

#include <QPainter>

namespace {

constexpr int kSymbolSide = 11;

} // namespace

ShelfCircleButton::ShelfCircleButton(const QString &symbol, const QString &label, std::function<void()> action,
                                     QWidget *parent)
    : QToolButton(parent), m_symbol(symbol)
{
    setObjectName(QStringLiteral("shelfCircleButton"));
    setToolTip(label);
    setAccessibleName(label);
    setFixedSize(kSide, kSide);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    // The action moves into the connection and lives as long as it does; an empty one makes a
    // click do nothing.
    connect(this, &QToolButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void ShelfCircleButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QToolButton::enterEvent(event);
}

void ShelfCircleButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QToolButton::leaveEvent(event);
}

// Draws everything itself without the base class, so no style frame or button text appears.
// Integer division puts the symbol at (24 - 11) / 2 = 6, leaving 7 pixels on the far side.
void ShelfCircleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, int(255 * fillOpacity())));
    painter.drawEllipse(QRectF(rect()));
    const QPixmap image = Symbol::pixmap(m_symbol, kSymbolSide, palette().color(QPalette::WindowText));
    painter.drawPixmap((width() - kSymbolSide) / 2, (height() - kSymbolSide) / 2, image);
}
