#pragma once

#include "shelf/triggers/ShakeDetector.h"
#include "shelf/triggers/ShelfEdge.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;
class PointerMonitor;
class QScreen;
class SelectionWatcher;

// Watches the pointer while the left button is held anywhere on the desktop and reports the
// drag triggers: a shake (with or without a drag), a drag held at the left or right edge of a
// screen, a drag in the band at the top centre of a screen, and the release after that band
// was reached. It opens nothing itself; its owner answers the callbacks.
//
// A press starts a poll every 16 ms on the clock, which runs until the first tick that finds
// the button up; no poll starts while every trigger is off. Something is being dragged once
// the drag selection changed owner since the press. Points are y-up (origin at the bottom left
// of the primary screen), times the clock's uptime. GUI thread only.
class ShelfDragMonitor : public QObject
{
    Q_OBJECT

public:
    // How long a drag must stay at one edge, in seconds.
    static constexpr double edgeDwell = 0.35;
    // Half the width of the top-centre band.
    static constexpr qreal topHalfWidth = 150;

    using ShakeHandler = std::function<void(QPointF yUpPoint)>;
    using EdgeHandler = std::function<void(ShelfEdge, QPointF yUpPoint)>;
    using TopHandler = std::function<void(QScreen *screen)>;
    using DragEndHandler = std::function<void()>;

    // Either source null means the display offers no triggers: start() then only keeps the
    // callbacks.
    ShelfDragMonitor(PointerMonitor *pointer, SelectionWatcher *drags, Clock &clock, QObject *parent = nullptr);
    ~ShelfDragMonitor() override;

    // Read anew at every tick.
    void setShakeEnabled(bool enabled) { m_shakeEnabled = enabled; }
    void setEdgesEnabled(bool enabled) { m_edgesEnabled = enabled; }
    void setTopEnabled(bool enabled) { m_topEnabled = enabled; }
    bool shakeEnabled() const { return m_shakeEnabled; }
    bool edgesEnabled() const { return m_edgesEnabled; }
    bool topEnabled() const { return m_topEnabled; }

    // Replaces the callbacks; the first call also installs the press hook.
    void start(ShakeHandler onShake, EdgeHandler onEdge, TopHandler onTop, DragEndHandler onDragEnd);
    bool isPolling() const { return m_polling; }

    // The edge of `frame` that `p` holds: within 2 of its left or right side, unless another of
    // `screens` adjoins that side at p's height (a drag crossing between screens is no edge).
    static std::optional<ShelfEdge> edge(QPointF p, const QRectF &frame, const QList<QRectF> &screens);
    // Whether `p` lies in the band at the top centre of `frame`: within topHalfWidth of its
    // middle and no lower than the top bar's height plus 6 (at least 30) under its top.
    static bool isTopCentre(QPointF p, const QRectF &frame, qreal visibleTop);

private:
    void beginPolling();
    void tick();
    void checkEdge(QPointF p, const QRectF &frame, const QList<QRectF> &screens, double now);

    PointerMonitor *m_pointer;
    SelectionWatcher *m_drags;
    Clock &m_clock;
    ClockTimer *m_timer;

    bool m_shakeEnabled = true;
    bool m_edgesEnabled = true;
    bool m_topEnabled = true;
    bool m_installed = false;
    bool m_polling = false;

    ShakeDetector m_detector;
    quint64 m_dragCountAtPress = 0;
    struct EdgeDwell
    {
        ShelfEdge edge;
        double since;
    };
    std::optional<EdgeDwell> m_edgeSince;
    bool m_edgeFired = false;
    bool m_topShown = false;

    ShakeHandler m_onShake;
    EdgeHandler m_onEdge;
    TopHandler m_onTop;
    DragEndHandler m_onDragEnd;
};
