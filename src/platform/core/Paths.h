#pragma once

#include <QString>

// The places where Kavvo keeps its own data. Every function reads the environment afresh, so a
// change of HOME or XDG_* (tests do this) is seen by the next call. Nothing here creates a
// folder; callers that write use ensureDir() (or AtomicFile, which does it for them).
namespace Paths {

// $XDG_DATA_HOME/Kavvo (~/.local/share/Kavvo): library.sqlite, search.sqlite, Shelves/, ...
QString dataDir();
// $XDG_CACHE_HOME/Kavvo (~/.cache/Kavvo): dropped files, exports, thumbnails.
QString cacheDir();
// $XDG_CONFIG_HOME/Kavvo (~/.config/Kavvo).
QString configDir();
// $XDG_CONFIG_HOME/Kavvo/Kavvo.conf, the INI file behind the user defaults.
QString settingsFile();
// $XDG_RUNTIME_DIR/kavvo, else the runtime location Qt picks + "/kavvo": socket and share spool.
QString runtimeDir();
// The user's Downloads folder (xdg-user-dirs), else ~/Downloads.
QString downloadsDir();
// The temporary folder (QDir::tempPath(): $TMPDIR or /tmp).
QString tempDir();

// Creates the folder and any missing parents with mode 0700 (folders that already exist keep
// their mode). True when the path is a folder afterwards.
bool ensureDir(const QString &path);

} // namespace Paths
