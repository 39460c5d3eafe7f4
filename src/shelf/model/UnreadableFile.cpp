#include "shelf/model/UnreadableFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"

#include <QFile>
#include <QFileInfo>

namespace UnreadableFile {

QString corruptPath(const QString &path)
{
    return path + QStringLiteral(".corrupt");
}

bool setAside(const QString &path, const std::optional<QByteArray> &bytes, const QString &reason)
{
    const QString target = corruptPath(path);
    const QString name = QFileInfo(path).fileName();
    qCWarning(lcShelf, "%s is unreadable (%s); keeping it as %s", qPrintable(name), qPrintable(reason),
              qPrintable(QFileInfo(target).fileName()));
    if (bytes) {
        QString error;
        if (AtomicFile::write(target, *bytes, &error))
            return true;
        qCWarning(lcShelf, "keeping %s failed: %s", qPrintable(name), qPrintable(error));
        return false;
    }
    if (!QFileInfo(path).isFile())
        return false; // a folder in its place: writes fail on it and leave it alone
    if (QFileInfo::exists(target))
        QFile::remove(target);
    QFile file(path);
    if (file.rename(target))
        return true;
    qCWarning(lcShelf, "keeping %s failed: %s", qPrintable(name), qPrintable(file.errorString()));
    return false;
}

} // namespace UnreadableFile
