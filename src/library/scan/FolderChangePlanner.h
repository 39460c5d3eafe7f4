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

// For each changed path (one trailing "/" dropped): ignored when it lies in no root (a root's
// own path lies in none), when any of its segments starts with ".", or when it is skipped;
// else it makes every root holding it rescan when it exists, and is removed when it does not.
FolderChangePlan plan(const QStringList &changedPaths, const QHash<QUuid, QString> &rootPaths,
                      const PathTest &fileExists, const PathTest &isSkipped);

} // namespace FolderChangePlanner
