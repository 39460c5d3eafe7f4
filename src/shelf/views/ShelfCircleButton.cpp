#include "shelf/views/ShelfCircleButton.h"

#include "views/design/Symbol.h"

ShelfCircleButton::ShelfCircleButton(const QString &symbol, const QString &label, std::function<void()> action,
                                     QWidget *parent)
    : QToolButton(parent)
{
    setIcon(Symbol::icon(symbol));
    setToolTip(label);
    setAccessibleName(label);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}
