#include "views/library/TrashDropAnimation.h"

#include "app/LibraryViewModel.h"
#include "platform/desktop/DesktopSettings.h"

#include <QVariantAnimation>

TrashDropAnimation::TrashDropAnimation(LibraryViewModel &model, QObject *parent)
    : TrashDropAnimation(model, DesktopSettings::reduceMotion(), parent)
{ }

TrashDropAnimation::TrashDropAnimation(LibraryViewModel &model, bool reduceMotion, QObject *parent)
    : QObject(parent), m_model(model), m_reduceMotion(reduceMotion)
{
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(int(TrashDropEffect::duration(reduceMotion).count()));
    m_animation->setEasingCurve(TrashDropEffect::easing(reduceMotion));
    connect(m_animation, &QVariantAnimation::valueChanged, this, &TrashDropAnimation::frameChanged);
    connect(&model, &LibraryViewModel::trashingFileIDsChanged, this, &TrashDropAnimation::follow);
    follow();
}

void TrashDropAnimation::follow()
{
    const QSet<QUuid> &trashing = m_model.trashingFileIDs();
    // Files that are no longer trashing are gone (or back): forget them.
    m_earlier.intersect(trashing);
    m_dropping.intersect(trashing);
    QSet<QUuid> added = trashing;
    added.subtract(m_dropping);
    added.subtract(m_earlier);
    if (!added.isEmpty()) {
        // A new batch: the one before has finished its drop or lands now.
        m_earlier.unite(m_dropping);
        m_dropping = added;
        m_animation->stop();
        m_animation->start();
    }
    Q_EMIT frameChanged();
}

TrashDropEffect::Frame TrashDropAnimation::frameFor(const QUuid &fileID) const
{
    if (m_earlier.contains(fileID))
        return TrashDropEffect::frame(1, m_reduceMotion);
    if (!m_dropping.contains(fileID))
        return {};
    const qreal progress =
        m_animation->state() == QAbstractAnimation::Running ? m_animation->currentValue().toReal() : 1.0;
    return TrashDropEffect::frame(progress, m_reduceMotion);
}

bool TrashDropAnimation::takesClicks(const QUuid &fileID) const
{
    return !m_model.trashingFileIDs().contains(fileID);
}

bool TrashDropAnimation::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}
