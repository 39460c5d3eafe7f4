/*
 * Sorts changed paths into removals and rescans, then trims the rescans. The first loop finds the
 * roots that hold each path, asks the caller's tests about it and gathers folders and trees for
 * each root until the limit is passed. The last loop drops what a gathered tree already covers, so
 * the limit counts entries before that trimming.
 */
#include "library/scan/FolderChangePlanner.h"

#include <QStringTokenizer>

#include <algorithm>

namespace FolderChangePlanner {
namespace {

bool hasDotSegment(QStringView path)
{
    for (QStringView segment : QStringTokenizer(path, u'/', Qt::SkipEmptyParts)) {
        if (segment.startsWith(u'.'))
            return true;
    }
    return false;
}

} // namespace

FolderChangePlan plan(const QStringList &changedPaths, const QHash<QUuid, QString> &rootPaths,
                      const PathTest &fileExists, const PathTest &isSkipped, const PathTest &isFolder)
{
    FolderChangePlan result;
    QSet<QString> decided; // a repeated path gets the same answer; the tests are not asked again
    QList<QUuid> holders;
    QSet<QUuid> tooMany; // roots scanned whole
    for (QString path : changedPaths) {
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (decided.contains(path))
            continue;
        decided.insert(path);

        holders.clear();
        for (auto root = rootPaths.cbegin(); root != rootPaths.cend(); ++root) {
            const QString &rootPath = root.value();
            // The slash keeps sibling names apart: root "/a/Docs" holds "/a/Docs/x.pdf" but not
            // "/a/Docs2/x.pdf". The size test comes first, so at() stays in range.
            if (path.size() > rootPath.size() && path.startsWith(rootPath)
                && path.at(rootPath.size()) == QLatin1Char('/'))
                holders.append(root.key());
        }
        if (holders.isEmpty() || hasDotSegment(path) || isSkipped(path))
            continue;
        if (fileExists(path)) {
            const bool folder = isFolder && isFolder(path);
            for (const QUuid &rootID : std::as_const(holders)) {
                result.rootsToRescan.insert(rootID);
                if (!isFolder || tooMany.contains(rootID))
                    continue;
                FolderChangePlan::FolderScan &scan = result.folderScans[rootID];
                if (folder)
                    scan.trees.insert(path);
                else
                    scan.folders.insert(path.left(path.lastIndexOf(u'/')));
                // The 65th distinct entry lands here. Removing the root's scan ends the use of
                // `scan`, and tooMany stops later paths from starting a new entry that would cover
                // only part of the changes.
                if (scan.folders.size() + scan.trees.size() > kMaxFolderScans) {
                    result.folderScans.remove(rootID);
                    tooMany.insert(rootID);
                }
            }
        } else {
            result.removedPaths.insert(path);
        }
    }
    // A folder inside a tree that is scanned anyway needs no scan of its own.
    for (FolderChangePlan::FolderScan &scan : result.folderScans) {
        // A copy, because removeIf() changes scan.trees while below() still reads the full set. Of
        // "/r/a" and "/r/a/b" only "/r/a" stays, as no tree lies below itself.
        const QSet<QString> trees = scan.trees;
        const auto below = [&trees](const QString &path) {
            return std::any_of(trees.cbegin(), trees.cend(), [&path](const QString &tree) {
                return path.size() > tree.size() && path.startsWith(tree) && path.at(tree.size()) == u'/';
            });
        };
        scan.folders.removeIf([&](const QString &folder) { return trees.contains(folder) || below(folder); });
        scan.trees.removeIf(below);
    }
    return result;
}

} // namespace FolderChangePlanner
