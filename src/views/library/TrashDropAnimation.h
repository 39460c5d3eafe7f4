#pragma once

#include "views/common/ClockAnimation.h"
#include "views/library/TrashDropEffect.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

class Clock;
class TrashState;

// The drop of the files being moved to the Trash, for views that paint their files themselves
// (the grid's and the list's delegates): it follows the trashing files, runs one drop
// for each batch that starts, and tells the view when to paint again. A view paints each file
// through TrashDropEffect::paint with `frameFor(id)` and ignores clicks where `takesClicks`
// says no. The drop runs on the app's clock.
class TrashDropAnimation : public QObject
{
    Q_OBJECT

public:
    TrashDropAnimation(const TrashState &trash, Clock &clock, bool reduceMotion, QObject *parent = nullptr);
    // With the app's motion setting, as it is when each drop starts.
    TrashDropAnimation(const TrashState &trash, Clock &clock, QObject *parent = nullptr);

    // The file's look now: resting unless it is being trashed.
    TrashDropEffect::Frame frameFor(const QUuid &fileID) const;
    // Whether the file still takes clicks (a trashing one doesn't).
    bool takesClicks(const QUuid &fileID) const;
    bool isRunning() const;

Q_SIGNALS:
    // The look of some files changed: paint them again.
    void frameChanged();

private:
    void follow();
    bool reduceMotion() const;

    const TrashState &m_trash;
    std::optional<bool> m_givenReduceMotion;
    bool m_reduceMotion = false; // as it was when the running drop started
    QSet<QUuid> m_dropping; // the files of the running (or finished) drop
    QSet<QUuid> m_earlier;  // files of earlier drops, already gone from sight
    ClockAnimation m_animation;
};
