#include "library/scan/FolderChangePlanner.h"

#include <QStringTokenizer>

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
                      const PathTest &fileExists, const PathTest &isSkipped)
{
    FolderChangePlan result;
    QSet<QString> decided; // a repeated path gets the same answer; the tests are not asked again
    QList<QUuid> holders;
    for (QString path : changedPaths) {
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (decided.contains(path))
            continue;
        decided.insert(path);

        holders.clear();
        for (auto root = rootPaths.cbegin(); root != rootPaths.cend(); ++root) {
            const QString &rootPath = root.value();
            if (path.size() > rootPath.size() && path.startsWith(rootPath)
                && path.at(rootPath.size()) == QLatin1Char('/'))
                holders.append(root.key());
        }
        if (holders.isEmpty() || hasDotSegment(path) || isSkipped(path))
            continue;
        if (fileExists(path)) {
            for (const QUuid &rootID : std::as_const(holders))
                result.rootsToRescan.insert(rootID);
        } else {
            result.removedPaths.insert(path);
        }
    }
    return result;
}

} // namespace FolderChangePlanner
