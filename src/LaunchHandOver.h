#pragma once

#include "platform/desktop/InstanceChannel.h"

#include <QString>

#include <optional>

class ShareSpool;

// One process per user: a later `kavvo` hands its request to the running one and ends. This is
// the launch's side of that, run before any GUI starts so that handing over stays quick.
class LaunchHandOver
{
public:
    struct Outcome
    {
        // What this launch asks for (a reopen, files or URLs for the shelves, …).
        InstanceChannel::Request request;
        // Set when a running process took the request (or could not): the launch ends with it.
        std::optional<int> exitCode;
    };

    // Reads the arguments; what `--share…` hands over waits in `spool` for whichever process
    // takes kavvo://share. Then hands the request to a process listening on `socketPath`.
    static Outcome beforeStart(int argc, char **argv, ShareSpool &spool, const QString &socketPath);
    // Another `kavvo` may have become the instance while this one started: it takes the request
    // instead, and the launch ends with the code returned. Nothing when none listens.
    static std::optional<int> toRunning(const QString &socketPath, const InstanceChannel::Request &request);
};
