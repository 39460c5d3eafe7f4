#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// Collects the KAVVO_ASSERT reports (platform/core/Assert.h) logged while it lives, from any
// thread, and turns them into test failures at the place that reported them. Messages of other
// categories go on to the handler installed before. The shared test main keeps one for the
// whole run and checks it at the end of every test; a test may make one of its own (the
// innermost one collects) to look at reports without failing.
class AssertWatch
{
public:
    struct Report
    {
        QString message;
        QString file;
        int line = 0;
    };

    AssertWatch();
    ~AssertWatch();
    AssertWatch(const AssertWatch &) = delete;
    AssertWatch &operator=(const AssertWatch &) = delete;

    // Takes the reports collected so far.
    std::vector<Report> take();
    // Adds a non-fatal test failure for each report collected so far, at its file and line.
    void failForReports();

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // The handler to put back at the end, and the one other messages go on to (past the watch
    // this one is nested in).
    QtMessageHandler m_previous = nullptr;
    QtMessageHandler m_forward = nullptr;
    AssertWatch *m_outer = nullptr;
    std::vector<Report> m_reports;
};
