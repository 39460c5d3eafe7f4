/*
 * Keeps two numbers apart: the target count, which is the label's text from the moment it is set,
 * and the number being painted, which a clock motion moves towards the target. Each step of the
 * motion repaints only when the rounded number changes, and painting bypasses the label's own text
 * for as long as the two numbers differ.
 */
#include "views/library/SelectionCountLabel.h"

#include "views/common/MotionSettings.h"

#include <QLocale>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

SelectionCountLabel::SelectionCountLabel(Clock &clock, QWidget *parent) : QLabel(parent), m_motion(clock, this)
{
    setText(countText(0));
}

QString SelectionCountLabel::countText(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("1 selected");
    return QStringLiteral("%1 selected").arg(QLocale().toString(qint64(count)));
}

void SelectionCountLabel::setCount(qsizetype count, bool animated)
{
    if (count == m_count && !m_motion.isRunning())
        return;
    // Counts on from the painted number, not the old target: if 2 to 10 has reached 6 when 3
    // arrives, it runs from 6 to 3 without a jump.
    const qsizetype from = m_shown;
    m_count = count;
    setText(countText(count));
    if (!animated || MotionSettings::reduced() || from == count || !isVisible()) {
        m_motion.stop();
        m_shown = count;
        setMinimumWidth(0);
        update();
        return;
    }
    // Room for the widest number on the way, so that none is cut.
    const QFontMetrics metrics(font());
    setMinimumWidth(std::max(metrics.horizontalAdvance(countText(from)), metrics.horizontalAdvance(countText(count)))
                    + contentsMargins().left() + contentsMargins().right());
    m_motion.start(
        countSpring(),
        [this, from, count](qreal progress) {
            // From 3 to 7, a progress of 0.5 paints 5; a spring that swings to 1.2 gives 7.8 and
            // paints 8 before settling.
            const auto shown = qsizetype(std::llround(double(from) + double(count - from) * progress));
            if (shown != m_shown) {
                m_shown = shown;
                update();
            }
        },
        [this] {
            m_shown = m_count;
            setMinimumWidth(0);
            update();
        });
}

void SelectionCountLabel::paintEvent(QPaintEvent *event)
{
    if (m_shown == m_count) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), countText(m_shown),
                          foregroundRole());
}
