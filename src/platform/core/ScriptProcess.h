#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// A user's program, run to its end with no input and its output and errors appended to two
// files. Each runs in a session, so a process group, of its own, and it ends with the app:
// killed, the app takes the program along (the program gets SIGTERM when the thread that
// started it goes); quitting, the app ends every group still running with stopAll(). Only the
// program's own end is waited for: what it leaves running in the background (with the output
// files open or not) does not keep the run going.
class ScriptProcess
{
public:
    struct Outcome
    {
        // Why the program could not be started; none when it ran.
        std::optional<QString> notStarted;
        // Stopped by a signal; else it exited with `exitCode`.
        bool signalled = false;
        int exitCode = 0;
    };

    // Runs `program` with `arguments` in `workingFolder` and waits for its end without a
    // time-out. Blocks: call it off the GUI thread. Any thread.
    static Outcome run(const QString &program, const QStringList &arguments, const QString &workingFolder,
                       const QString &outputFile, const QString &errorFile);

    // Quitting: from now on no program starts, every running program's group gets SIGTERM,
    // and what of a group is left after `grace` gets SIGKILL. Returns once every group is gone,
    // or a second after the SIGKILL at the latest. Any thread.
    static void stopAll(std::chrono::milliseconds grace = std::chrono::seconds(2));
    // Lets programs start again after stopAll().
    static void allowStarts();
};
