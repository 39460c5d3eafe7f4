#pragma once

#include <QString>
#include <QToolButton>

#include <functional>

// The small round symbol button of a shelf: the compact card's close button and the expanded
// header's collapse button. `label` is its tool tip and accessible name. A 24 × 24 circle in
// white at 14 %, 26 % while the pointer is over it, with the symbol at 11 pt in its middle.
class ShelfCircleButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int kSide = 24;

    ShelfCircleButton(const QString &symbol, const QString &label, std::function<void()> action,
                      QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isHovering() const { return m_hovering; }
    // The fill's opacity now.
    qreal fillOpacity() const { return m_hovering ? 0.26 : 0.14; }

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    bool m_hovering = false;
};
