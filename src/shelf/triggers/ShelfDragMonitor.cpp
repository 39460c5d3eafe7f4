/*
 * Turns a button press into a poll that samples the pointer and tests it against the shake, edge
 * and top-band triggers. The press hook set by start() calls beginPolling(), which clears the
 * state of the previous press; tick() then runs until it sees the button up. Each tick feeds the
 * shake detector first, and goes on to the edge and band tests only once the drag selection has
 * changed since the press. Callbacks may delete this object or replace the handlers, so tick()
 * calls copies and checks a weak pointer before touching members again.
 */
#include "shelf/triggers/ShelfDragMonitor.h"

#include "platform/core/ClockTimer.h"
#include "platform/core/Logging.h"
#include "platform/x11/PointerMonitor.h"
#include "platform/x11/ScreenCoordinates.h"
#include "platform/x11/SelectionWatcher.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr std::chrono::milliseconds kPollInterval{16};

qreal maxX(const QRectF &r)
{
    return r.x() + r.width();
}

qreal maxY(const QRectF &r)
{
    return r.y() + r.height();
}

// Whether a y-up point lies on a y-up rectangle as the pointer does: the left column and the
// top row belong to it, the right column and the bottom row to what lies beyond.
bool holdsPointer(const QRectF &r, QPointF p)
{
    // For a frame at (0, 0) of 1920 by 1080, x = 1919 is inside and 1920 is not, while y = 1080 is
    // inside and 0 is not. Screens that share a border therefore never both claim a point.
    return p.x() >= r.x() && p.x() < maxX(r) && p.y() > r.y() && p.y() <= maxY(r);
}

} // namespace

ShelfDragMonitor::ShelfDragMonitor(PointerMonitor *pointer, SelectionWatcher *drags, Clock &clock, QObject *parent)
    : QObject(parent), m_pointer(pointer), m_drags(drags), m_clock(clock), m_timer(new ClockTimer(clock, this))
{
    m_timer->setInterval(kPollInterval);
    connect(m_timer, &ClockTimer::timeout, this, &ShelfDragMonitor::tick);
    if (!m_pointer || !m_drags)
        qCInfo(lcPlatform, "No pointer or drag watch on this display: shaking, edges and the top band open no shelf");
}

ShelfDragMonitor::~ShelfDragMonitor() = default;

void ShelfDragMonitor::start(ShakeHandler onShake, EdgeHandler onEdge, TopHandler onTop, DragEndHandler onDragEnd)
{
    m_onShake = std::move(onShake);
    m_onEdge = std::move(onEdge);
    m_onTop = std::move(onTop);
    m_onDragEnd = std::move(onDragEnd);
    // The callbacks above are replaced even during a poll, while the hook is installed once. With
    // a source missing, m_installed stays false and no poll ever starts, so tick() can use both
    // pointers unchecked.
    if (m_installed || !m_pointer || !m_drags)
        return;
    m_installed = true;
    // The pointer monitor may outlive this object: the hook holds it weakly.
    m_pointer->setPressHandler([self = QPointer<ShelfDragMonitor>(this)] {
        if (self)
            self->beginPolling();
    });
}

void ShelfDragMonitor::beginPolling()
{
    // A press reported during a running poll must not clear the dwell and the once-per-press
    // flags.
    if (m_polling)
        return;
    // The switches are weighed here only at the press: a trigger turned on while the button is
    // held takes effect only if another one had already started the poll.
    if (!m_shakeEnabled && !m_edgesEnabled && !m_topEnabled)
        return;
    m_detector.reset();
    // Taken as the baseline at the press, so that a selection change left over from an earlier
    // drag doesn't count as this one.
    m_dragCountAtPress = m_drags->changeCount();
    m_edgeSince.reset();
    m_edgeFired = false;
    m_topShown = false;
    m_polling = true;
    m_timer->start();
}

void ShelfDragMonitor::tick()
{
    const QPointer<ShelfDragMonitor> self(this);
    const PointerState pointer = m_pointer->query();
    if (!self)
        return; // the events handed on meanwhile may have ended this monitor
    if (!pointer.leftDown) {
        m_polling = false;
        // The flag is cleared before the callback, which may delete this object; nothing after the
        // call touches a member.
        const bool topShown = m_topShown;
        m_topShown = false;
        if (topShown && m_onDragEnd) {
            const DragEndHandler onDragEnd = m_onDragEnd; // a callback may replace the callbacks
            onDragEnd();
        }
        return;
    }
    // The next tick is asked for before any callback runs; the poll itself ends only at release.
    m_timer->start();

    const ScreenCoordinates coordinates = ScreenCoordinates::current();
    const QPointF p = coordinates.toYUp(pointer.position);
    const double t = m_clock.uptime();

    // The detector is fed only while shaking is enabled, and is fed even without a callback
    // because m_onShake is tested last.
    if (m_shakeEnabled && m_detector.add(p.x(), t) && m_onShake) {
        const ShakeHandler onShake = m_onShake;
        onShake(p);
        if (!self)
            return;
    }

    if (m_drags->changeCount() == m_dragCountAtPress)
        return; // nothing is being dragged since the press

    // frames() lists the screens in QGuiApplication::screens() order.
    const QList<ScreenFrame> screenFrames = coordinates.frames();
    QList<QRectF> frames;
    frames.reserve(screenFrames.size());
    for (const ScreenFrame &f : screenFrames)
        frames.append(f.frame);
    const auto holding =
        std::find_if(frames.cbegin(), frames.cend(), [&](const QRectF &f) { return holdsPointer(f, p); });
    const QList<QScreen *> screens = QGuiApplication::screens();
    const qsizetype index = holding - frames.cbegin();
    // The pointer may lie on no frame, and the two screen lists may differ in length; either case
    // ends this tick's tests, leaving the dwell as it was.
    if (holding == frames.cend() || index >= screens.size())
        return;
    QScreen *screen = screens.at(index);
    const QRectF frame = *holding;

    if (m_edgesEnabled) {
        checkEdge(p, frame, frames, t);
        if (!self)
            return;
    }
    // The flag is set whether or not there is a callback, and holds until release. It limits the
    // band to one report per press and tells the release branch to report the drag's end.
    if (m_topEnabled && !m_topShown && isTopCentre(p, frame, maxY(screenFrames.at(index).visibleFrame))) {
        m_topShown = true;
        if (m_onTop) {
            const TopHandler onTop = m_onTop;
            onTop(screen);
        }
    }
}

void ShelfDragMonitor::checkEdge(QPointF p, const QRectF &frame, const QList<QRectF> &screens, double now)
{
    // An edge is reported once per press; only beginPolling() clears the flag.
    if (m_edgeFired) {
        m_edgeSince.reset();
        return;
    }
    const std::optional<ShelfEdge> e = edge(p, frame, screens);
    if (!e) {
        m_edgeSince.reset();
        return;
    }
    // Arriving at an edge, or moving straight to the other one, starts the dwell afresh. Reached
    // at uptime 10.00, an edge fires at the first tick at or after 10.35, provided no tested tick
    // in between finds the pointer off it.
    if (!m_edgeSince || m_edgeSince->edge != *e) {
        m_edgeSince = EdgeDwell{*e, now};
        return;
    }
    if (now - m_edgeSince->since >= edgeDwell) {
        m_edgeFired = true;
        if (m_onEdge) {
            const EdgeHandler onEdge = m_onEdge;
            onEdge(*e, p);
        }
    }
}

std::optional<ShelfEdge> ShelfDragMonitor::edge(QPointF p, const QRectF &frame, const QList<QRectF> &screens)
{
    // Whether a screen other than `frame` has a side at `x` beside the pointer's height.
    const auto adjoined = [&](auto sideOf, qreal x) {
        // The tolerance of under 1 lets sides match despite small differences in coordinates. With
        // screens spanning 0 to 1920 and 1920 to 3840, a pointer at x = 1919 on the first is
        // within 2 of its right side, but the second adjoins there, so the result is no edge.
        return std::any_of(screens.cbegin(), screens.cend(), [&](const QRectF &s) {
            return s != frame && std::abs(sideOf(s) - x) < 1 && s.y() <= p.y() && p.y() <= maxY(s);
        });
    };
    if (p.x() <= frame.x() + 2 && !adjoined([](const QRectF &s) { return maxX(s); }, frame.x()))
        return ShelfEdge::left;
    if (p.x() >= maxX(frame) - 2)
        return adjoined([](const QRectF &s) { return s.x(); }, maxX(frame)) ? std::nullopt
                                                                            : std::optional(ShelfEdge::right);
    return std::nullopt;
}

bool ShelfDragMonitor::isTopCentre(QPointF p, const QRectF &frame, qreal visibleTop)
{
    const qreal topBar = maxY(frame) - visibleTop;
    // On a frame whose top is 1080, a 32-high bar gives max(24, 32) + 6 = 38, so the band starts
    // at y = 1042; with no bar it starts at 1050.
    return std::abs(p.x() - frame.center().x()) <= topHalfWidth
        && p.y() >= maxY(frame) - (std::max<qreal>(24, topBar) + 6);
}
