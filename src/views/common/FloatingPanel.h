#pragma once

#include "views/common/ClockAnimation.h"

#include <QEasingCurve>
#include <QPointF>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class Clock;

// A floating panel's window, the one the shelves and the clipboard history share: a frameless
// tool window on every desktop that stays above other windows, with a translucent background on
// which its content draws a rounded card, in the panels' dark palette. Without a compositor the
// transparent corners would show black: the window's shape is then cut to the rounded card.
// Showing it either leaves the active window as it is or makes the panel active, as its options
// say. Its opacity fades on the clock it is given, a step a frame. A panel that asks for it moves
// when dragged by its background, once the pointer has gone the drag distance with the left
// button held: a tap is no move. The panel hosts its content in a layout without margins.
class FloatingPanel : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        // The radius of the card's corners, which the window's shape follows without a compositor.
        int cornerRadius = 0;
        // Shown without taking the focus from the active window (and clicked to take it), or
        // made the active window each time it is brought to the front.
        bool showsWithoutActivating = false;
        // Whether a drag on the background moves the panel.
        bool movesByBackground = false;
    };

    // The time between two steps of a fade.
    static constexpr std::chrono::milliseconds fadeStep = ClockAnimation::frame;

    FloatingPanel(Clock &clock, const Options &options, QWidget *parent = nullptr);
    ~FloatingPanel() override;

    const Options &options() const { return m_options; }

    // Shows the panel above other windows, and makes it the active window unless it shows
    // without activating.
    void orderFront();

    // Fades the window's opacity from where it is to `opacity` over `duration`, and then calls
    // `done`. A newer fade or stopFade() ends it where it is, and `done` is not called.
    void fade(qreal opacity, std::chrono::milliseconds duration, QEasingCurve::Type easing = QEasingCurve::Linear,
              std::function<void()> done = {});
    // Ends a running fade where it is.
    void stopFade();
    bool isFading() const { return m_fade.isRunning(); }

    // Replaces the request that hands a move of the panel to the window manager (by default
    // the window's system move); tests count the requests.
    void setSystemMove(std::function<void()> start) { m_systemMove = std::move(start); }
    // Replaces the question whether the window's shape must be cut out (by default: on X11
    // without a compositor), asked each time the panel shows; tests answer it.
    void setNeedsWindowShape(std::function<bool()> needsShape) { m_needsShape = std::move(needsShape); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateShape();

    Options m_options;
    bool m_cutToShape = false;
    std::function<bool()> m_needsShape;
    ClockAnimation m_fade;
    // Where the left button went down on the background, until it is released or the move
    // starts.
    std::optional<QPointF> m_pressedAt;
    std::function<void()> m_systemMove;
};
