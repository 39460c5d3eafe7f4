/*
 * Draws a symbol above a title, centred on a plain filled background. The constructor lays out the
 * two labels once, and after that only the background is painted here.
 */
#include "views/shell/SplashView.h"

#include "views/common/OneElementAccessible.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SplashView::SplashView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splash"));
    // The splash is read as one element: its symbol and title are not announced on their own.
    OneElementAccessible::mark(this, QAccessible::Grouping);
    setAccessibleName(QStringLiteral("Kavvo is loading"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // This stretch and the one after the title share the spare height equally, which keeps the
    // pair in the vertical middle.
    layout->addStretch();

    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("splashSymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(
        Symbol::pixmap(QStringLiteral("square.stack.3d.up.fill"), 36, palette().color(QPalette::PlaceholderText)));
    layout->addWidget(symbol);

    auto *title = new QLabel(QStringLiteral("Kavvo"), this);
    title->setObjectName(QStringLiteral("splashTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(TextStyles::font(TextStyle::title3, QFont::DemiBold));
    layout->addWidget(title);
    layout->addStretch();

}

void SplashView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The palette is read at each paint, so the fill follows a change of theme.
    painter.fillRect(rect(), Surface::content(palette()));
}
