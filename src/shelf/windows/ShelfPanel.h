#pragma once

#include "views/common/FloatingPanel.h"

#include <QPointer>
#include <QSize>
#include <QUuid>

#include <chrono>
#include <optional>

class Clock;
class QPropertyAnimation;

// The window of one shelf: a floating panel that shows without taking focus, draws nothing of
// its own (its content draws the card) and moves when dragged by its background (once the
// pointer has gone the drag distance with the button held: a tap is no move). It still takes
// focus once clicked, so that its text fields take typing. Closing it only hides it: the shelf
// controller keeps it and decides when it goes. Drops are its content's: the panel itself takes
// none. Its fades run on the clock it is given.
class ShelfPanel : public FloatingPanel
{
    Q_OBJECT

public:
    static constexpr QSize compactSize{200, 232};
    static constexpr QSize expandedSize{340, 460};
    // The radius of the card that the panel's content draws.
    static constexpr int cornerRadius = 16;

    explicit ShelfPanel(Clock &clock, QWidget *parent = nullptr);
    ~ShelfPanel() override;

    std::optional<QUuid> shelfID() const { return m_shelfID; }
    void setShelfID(const std::optional<QUuid> &id) { m_shelfID = id; }

    // Hosts `content` filling the panel, in place of (and deleting) the previous one.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content.data(); }

    // orderFront() shows the panel above other windows, without activating it.

    // Fades the window's opacity from 0 to 1 over `duration`, on the panel's clock.
    void fadeIn(std::chrono::milliseconds duration);
    // Fades the opacity down to 0 over `duration`; the controller orders the panel out once
    // it is done.
    void fadeOut(std::chrono::milliseconds duration);
    // Moves the panel from `from` to `to` (Qt global coordinates), easing out, over `duration`.
    void slideIn(const QRect &from, const QRect &to, std::chrono::milliseconds duration);
    // Animates the panel's own resize to `to`.
    void animateGeometry(const QRect &to);
    // Stops any running fade or slide, leaving the panel fully opaque.
    void stopAnimations();

Q_SIGNALS:
    // The panel became the active window (clicked, or its field focused).
    void activated();
    // The window manager asked the panel to close (Alt+F4, a taskbar's menu): the panel stays
    // on screen and leaves it to its owner.
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void animate(const QByteArray &property, const QVariant &from, const QVariant &to,
                 std::chrono::milliseconds duration, int easing);

    std::optional<QUuid> m_shelfID;
    QPointer<QWidget> m_content;
    // The running slide or resize; fades are the base's.
    QPointer<QPropertyAnimation> m_animation;
};
