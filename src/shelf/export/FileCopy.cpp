#include "shelf/export/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FileCopy {

namespace {

bool copyTree(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return QFile::link(info.symLinkTarget(), target);
    if (!info.isDir())
        return QFile::copy(source, target);
    if (!QDir().mkdir(target))
        return false;
    const QDir dir(source);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!copyTree(entry.filePath(), target + QLatin1Char('/') + entry.fileName()))
            return false;
    }
    return true;
}

} // namespace

bool copyItem(const QString &source, const QString &target)
{
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return false;
    if (copyTree(source, target))
        return true;
    const QFileInfo made(target);
    if (made.isDir() && !made.isSymLink())
        QDir(target).removeRecursively();
    else if (made.exists() || made.isSymLink())
        QFile::remove(target);
    return false;
}

} // namespace FileCopy
