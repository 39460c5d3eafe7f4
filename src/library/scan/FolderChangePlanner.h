#pragma once

#include "library/scan/FolderChangePlan.h"

#include <QHash>
#include <QStringList>
#include <QUuid>

#include <functional>

// Turns the paths the folder watcher reported into removals and rescans. Pure: the caller
// passes the existence and skip tests, and each is asked at most once per distinct path that
// is still in question.
namespace FolderChangePlanner {

using PathTest = std::function<bool(const QString &path)>;

// At most this many folders and trees of one root are scanned on their own; beyond them the
// whole root is.
inline constexpr qsizetype kMaxFolderScans = 64;

// For each changed path (one trailing "/" dropped): ignored when it lies in no root (a root's
// own path lies in none), when any of its segments starts with ".", or when it is skipped;
// else it makes every root holding it rescan when it exists, and is removed when it does not.
// With `isFolder`, an existing changed path also names what of the root to scan (see
// FolderChangePlan::folderScans): its own tree when it is a folder, else the folder it is in.
FolderChangePlan plan(const QStringList &changedPaths, const QHash<QUuid, QString> &rootPaths,
                      const PathTest &fileExists, const PathTest &isSkipped, const PathTest &isFolder = {});

} // namespace FolderChangePlanner
