#pragma once

#include "platform/core/Clock.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

// A clock that stands still until a test moves it. advance() runs every call that falls due
// on the way, in the order of their times (calls of one time in the order they were asked
// for), with the clock showing each call's own time while it runs; a call that asks for a new
// one within the advanced span gets it run too.
class ManualClock : public Clock
{
public:
    QDateTime now() const override { return m_start.addMSecs(m_elapsed.count()); }
    double uptime() const override { return m_uptimeAtStart + std::chrono::duration<double>(m_elapsed).count(); }
    void callAfter(std::chrono::milliseconds delay, QObject *context, std::function<void()> action) override;

    void advance(std::chrono::milliseconds span);
    // Advances to the next pending call and runs it (and any of the same time); false when none
    // is pending.
    bool advanceToNext();
    // Calls waiting for their time, including those whose context is gone.
    qsizetype pendingCount() const { return qsizetype(m_pending.size()); }
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    // Sets the wall clock's reading at the start (elapsed time 0).
    void setStart(const QDateTime &start) { m_start = start; }
    // Makes uptime() read `seconds` now, without moving the time of the calls waiting.
    void setUptime(double seconds) { m_uptimeAtStart = seconds - std::chrono::duration<double>(m_elapsed).count(); }

private:
    struct Pending
    {
        std::chrono::milliseconds due;
        quint64 order;
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> action;
    };

    QDateTime m_start = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    std::chrono::milliseconds m_elapsed{0};
    double m_uptimeAtStart = 1000.0;
    quint64 m_nextOrder = 0;
    std::vector<Pending> m_pending;
};
