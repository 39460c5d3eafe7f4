#pragma once

#include "views/common/ClockAnimation.h"

#include <QLabel>

class Clock;

// The count of picked files in the selection bar, "3 selected". A new count counts up (or down)
// from the one shown, a spring's way, on the clock it is given; with reduced motion it changes
// at once. Its text is always the new count's, for whoever reads it: only what is painted
// passes through the numbers in between.
class SelectionCountLabel : public QLabel
{
    Q_OBJECT

public:
    // How a change of the count runs.
    static MotionCurve countSpring() { return MotionCurve::spring(0.5, 0.85); }

    explicit SelectionCountLabel(Clock &clock, QWidget *parent = nullptr);

    // "1 selected", "3 selected", "1,204 selected".
    static QString countText(qsizetype count);

    qsizetype count() const { return m_count; }
    // Counts to `count`, or shows it at once when not `animated` (a bar that only now comes in
    // has no count to count from).
    void setCount(qsizetype count, bool animated = true);
    // The number painted now: the count once the motion has ended.
    qsizetype shownCount() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClockAnimation m_motion;
    qsizetype m_count = 0;
    qsizetype m_shown = 0;
};
