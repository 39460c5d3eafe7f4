#pragma once

#include "views/common/ClockAnimation.h"

#include <QObject>
#include <QSet>
#include <QUuid>

class Clock;
class SelectionState;

// How the check marks of selection mode move, for views that paint them over their files: the
// rings grow in from their centres as the mode starts and shrink away as it ends (a spring of
// 0.25 s, damping 0.8), and a file picked or let go fills or empties its mark on a quicker
// spring (0.2 s, damping 0.7). With reduced motion the marks only fade. It follows the
// selection on the app's clock and says when the marks need painting again.
class SelectionRingMotion : public QObject
{
    Q_OBJECT

public:
    static MotionCurve modeSpring() { return MotionCurve::spring(0.25, 0.8); }
    static MotionCurve fillSpring() { return MotionCurve::spring(0.2, 0.7); }

    SelectionRingMotion(const SelectionState &selection, Clock &clock, QObject *parent = nullptr);

    // Whether marks are painted at all: in selection mode, and while they shrink away after it.
    bool isShown() const;
    // How far the marks have come in: 0 none, 1 whole (past 1 while the spring swings).
    qreal appearance() const;
    // How filled the file's mark is: 0 an empty ring, 1 the filled mark.
    qreal fill(const QUuid &fileID) const;
    // Whether the marks grow and shrink (false with reduced motion, when they only fade).
    bool scales() const { return m_scales; }
    bool isRunning() const { return m_mode.isRunning() || m_fill.isRunning(); }

Q_SIGNALS:
    // The marks of every file changed (the mode came or went).
    void marksChanged();
    // The marks of these files changed (picked or let go).
    void fillsChanged(const QSet<QUuid> &fileIDs);

private:
    void follow();

    const SelectionState &m_selection;
    ClockAnimation m_mode;
    ClockAnimation m_fill;
    bool m_modeOn = false;
    bool m_scales = true;
    QSet<QUuid> m_selected;  // the selection last seen
    QSet<QUuid> m_filling;   // files whose marks fill now
    QSet<QUuid> m_emptying;  // files whose marks empty now
};
