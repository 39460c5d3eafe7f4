#pragma once

#include <QString>

#include <optional>

class DesktopEntries;

// Which application brought a file onto the computer: the agent name recorded in a file's
// quarantine attribute, the name shown for it, and the installed application behind it.
namespace DownloadAgent {

// The extended attribute that holds the quarantine value.
inline constexpr char quarantineAttribute[] = "user.com.apple.quarantine";

// The agent recorded in the quarantine attribute of the entry at `path` (a symbolic link's
// own attribute, never its target's). Nothing when there is no attribute, it is not UTF-8,
// or it names no agent.
std::optional<QString> read(const QString &path);

// The agent of a quarantine value "flags;time;agent;…": the third ";"-separated field,
// trimmed; nothing when there is no third field or it is blank.
std::optional<QString> parseQuarantine(const QString &value);

// The name shown for an agent ("sharingd" is "AirDrop"); any other agent is shown unchanged.
QString displayName(const QString &agent);

// The desktop file of the application behind an agent, remembered for the life of the
// process, found or not. Only for the GUI thread: the memory is not locked.
std::optional<QString> appURL(const QString &agent);

// The same lookup in `entries`, without the memory. A known agent tries its own desktop ids
// in order, then, like any other agent, "<agent>.desktop"; "sharingd" has no application.
std::optional<QString> resolveAppURL(const QString &agent, const DesktopEntries &entries);

} // namespace DownloadAgent
