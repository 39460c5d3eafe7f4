#pragma once

#include <QAbstractButton>

#include <functional>

class Clock;
class ClockAnimation;

// The small round symbol button laid over a shelf tile's corner while the pointer is over the
// tile: a white symbol on a black disc at 55 % (80 % while the pointer is over the button
// itself). It fades in and out over 0.12 s (ease-out, on the clock) as it is shown and hidden, and takes clicks only
// while shown. `label` is its tool tip and accessible name.
class HoverButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int diameter = 20;
    static constexpr int margin = 3;
    static constexpr int fadeMilliseconds = 120;

    HoverButton(Clock &clock, const QString &symbol, const QString &label, std::function<void()> action,
                QWidget *parent = nullptr);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    bool isHovering() const { return m_hovering; }
    // The opacity now (it moves during a fade).
    qreal opacity() const { return m_opacity; }
    // The disc's opacity: darker while the pointer is over the button.
    qreal discOpacity() const { return m_hovering ? 0.8 : 0.55; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    bool m_shown = false;
    bool m_hovering = false;
    qreal m_opacity = 0;
    ClockAnimation *m_fade;
};
