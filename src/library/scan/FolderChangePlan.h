#pragma once

#include <QSet>
#include <QString>
#include <QUuid>

// What a set of changed paths means for the library.
struct FolderChangePlan
{
    QSet<QString> removedPaths; // changed paths inside a root that no longer exist
    QSet<QUuid> rootsToRescan;  // roots in which some changed path still exists

    bool operator==(const FolderChangePlan &) const = default;
};
