#pragma once

#include "support/x11/WindowManagerProbe.h"

#include <QProcess>
#include <QTest>

// openbox on the test's display, for tests whose windows need a window manager to stack,
// focus or move them. It is stopped by stop() or when the session goes.
class OpenboxSession
{
public:
    enum class Start { running, notInstalled, screenNotTaken };

    ~OpenboxSession() { stop(); }

    Start start()
    {
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted(5000))
            return Start::notInstalled;
        if (!QTest::qWaitFor(windowManagerRuns, 10000))
            return Start::screenNotTaken;
        // openbox owns the screen a moment before it is ready to manage the first window.
        QTest::qWait(300);
        return Start::running;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};
