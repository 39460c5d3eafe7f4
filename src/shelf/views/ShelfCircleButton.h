#pragma once

#include <QToolButton>

#include <functional>

// The small round symbol button of a shelf: the compact card's close button and the expanded
// header's collapse button. `label` is its tool tip and accessible name.
class ShelfCircleButton : public QToolButton
{
    Q_OBJECT

public:
    ShelfCircleButton(const QString &symbol, const QString &label, std::function<void()> action,
                      QWidget *parent = nullptr);
};
