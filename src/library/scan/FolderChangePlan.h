#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

// What a set of changed paths means for the library.
struct FolderChangePlan
{
    // The folders of one root to scan again instead of the whole root.
    struct FolderScan
    {
        QSet<QString> folders; // the files directly inside, not what lies in folders below
        QSet<QString> trees;   // everything below

        bool operator==(const FolderScan &) const = default;
    };

    QSet<QString> removedPaths; // changed paths inside a root that no longer exist
    QSet<QUuid> rootsToRescan;  // roots in which some changed path still exists
    // For each of rootsToRescan, what covers its changed paths that still exist: the folder of
    // a changed file, a changed folder's whole tree. Absent for a root whose changes touch more
    // folders than a scan of them is worth: the whole root is scanned again then.
    QHash<QUuid, FolderScan> folderScans = {};

    bool operator==(const FolderChangePlan &) const = default;
};
