/*
 * Compares each change of the selection with the mode and files last seen, and starts one of two
 * motions: the mode's for all marks, or the fill's for the files that differ. The motions' steps
 * emit the repaint signals, and views then ask for values worked out from the running progress, or
 * from the plain state at rest.
 */
#include "views/library/SelectionRingMotion.h"

#include "app/SelectionState.h"
#include "views/common/MotionSettings.h"

SelectionRingMotion::SelectionRingMotion(const SelectionState &selection, Clock &clock, QObject *parent)
    : QObject(parent), m_selection(selection), m_mode(clock, this), m_fill(clock, this),
      m_modeOn(selection.isSelectionMode()), m_selected(selection.selectedFileIDs())
{
    connect(&selection, &SelectionState::changed, this, &SelectionRingMotion::follow);
}

bool SelectionRingMotion::isShown() const
{
    return m_modeOn || m_mode.isRunning();
}

qreal SelectionRingMotion::appearance() const
{
    if (!m_mode.isRunning())
        return m_modeOn ? 1.0 : 0.0;
    // Leaving the mode reads the same progress backwards: at 0.25 the marks are still 0.75 in.
    return m_modeOn ? m_mode.progress() : 1.0 - m_mode.progress();
}

qreal SelectionRingMotion::fill(const QUuid &fileID) const
{
    // Both sets keep their files after the motion ends, so they count only while it runs.
    if (m_fill.isRunning()) {
        if (m_filling.contains(fileID))
            return m_fill.progress();
        if (m_emptying.contains(fileID))
            return 1.0 - m_fill.progress();
    }
    return m_selection.isSelected(fileID) ? 1.0 : 0.0;
}

void SelectionRingMotion::follow()
{
    const bool modeOn = m_selection.isSelectionMode();
    const QSet<QUuid> &selected = m_selection.selectedFileIDs();
    if (modeOn != m_modeOn) {
        m_modeOn = modeOn;
        m_scales = !MotionSettings::reduced();
        // The marks come in with their files' fills as they are.
        m_fill.stop();
        m_filling.clear();
        m_emptying.clear();
        m_mode.start(
            m_scales ? modeSpring() : MotionCurve::reducedFade(), [this](qreal) { Q_EMIT marksChanged(); },
            [this] { Q_EMIT marksChanged(); });
    } else if (modeOn && selected != m_selected) {
        // With A and B picked before and B and C now, C fills and A empties in one motion, while B
        // is in neither set and stays filled.
        QSet<QUuid> filling = selected;
        filling.subtract(m_selected);
        QSet<QUuid> emptying = m_selected;
        emptying.subtract(selected);
        // A change still running lands where it goes.
        m_fill.finish();
        m_filling = filling;
        m_emptying = emptying;
        m_scales = !MotionSettings::reduced();
        const QSet<QUuid> changed = filling + emptying;
        m_fill.start(
            m_scales ? fillSpring() : MotionCurve::reducedFade(),
            [this, changed](qreal) { Q_EMIT fillsChanged(changed); }, [this, changed] { Q_EMIT fillsChanged(changed); });
    }
    m_selected = selected;
}
