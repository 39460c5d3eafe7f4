/*
 * Sorts the files being trashed into the newest batch, which follows the one animation's progress,
 * and earlier batches, which are held at the end of their drop. Both sets are brought up to date
 * at construction and on each change of the trashing files, and a file's look is then read from
 * the set it is in.
 */
#include "views/library/TrashDropAnimation.h"

#include "app/TrashState.h"
#include "views/common/MotionSettings.h"

TrashDropAnimation::TrashDropAnimation(const TrashState &trash, Clock &clock, QObject *parent)
    : QObject(parent), m_trash(trash), m_animation(clock, this)
{
    connect(&trash, &TrashState::changed, this, [this](TrashState::Changes what) {
        if (what & TrashState::Change::trashing)
            follow();
    });
    follow();
}

TrashDropAnimation::TrashDropAnimation(const TrashState &trash, Clock &clock, bool reduceMotion, QObject *parent)
    : TrashDropAnimation(trash, clock, parent)
{
    m_givenReduceMotion = reduceMotion;
    m_reduceMotion = reduceMotion;
}

bool TrashDropAnimation::reduceMotion() const
{
    return m_givenReduceMotion.value_or(MotionSettings::reduced());
}

void TrashDropAnimation::follow()
{
    const QSet<QUuid> &trashing = m_trash.trashingFileIDs();
    // Files that are no longer trashing are gone (or back): forget them.
    m_earlier.intersect(trashing);
    // Forgetting a file here also lets it drop afresh if it is put back and trashed again.
    m_dropping.intersect(trashing);
    // Files in neither set are new: with A dropping and A and B trashing, only B starts a drop and
    // A joins the earlier files.
    QSet<QUuid> added = trashing;
    added.subtract(m_dropping);
    added.subtract(m_earlier);
    if (!added.isEmpty()) {
        // A new batch: the one before has finished its drop or lands now.
        m_earlier.unite(m_dropping);
        m_dropping = added;
        m_reduceMotion = reduceMotion();
        m_animation.start(MotionCurve::eased(TrashDropEffect::duration(m_reduceMotion),
                                             TrashDropEffect::easing(m_reduceMotion).type()),
                          [this](qreal) { Q_EMIT frameChanged(); });
    }
    // Needed without a new batch too, so that a file which came back is painted at rest again.
    Q_EMIT frameChanged();
}

TrashDropEffect::Frame TrashDropAnimation::frameFor(const QUuid &fileID) const
{
    if (m_earlier.contains(fileID))
        return TrashDropEffect::frame(1, m_reduceMotion);
    if (!m_dropping.contains(fileID))
        return {};
    // After the animation ends the files stay at 1, out of sight, until they leave the trashing
    // set.
    return TrashDropEffect::frame(m_animation.isRunning() ? m_animation.progress() : 1.0, m_reduceMotion);
}

bool TrashDropAnimation::takesClicks(const QUuid &fileID) const
{
    return !m_trash.trashingFileIDs().contains(fileID);
}

bool TrashDropAnimation::isRunning() const
{
    return m_animation.isRunning();
}
