#include "shelf/model/UnreadableFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace UnreadableFile {

QString corruptPath(const QString &path)
{
    return path + QStringLiteral(".corrupt");
}

QString reason(const QFileInfo &info)
{
    return info.isFile() ? QStringLiteral("it can't be opened") : QStringLiteral("it is not a regular file");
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
    const QFileInfo info(path);
    if (info.isDir())
        return false; // a folder in its place: writes fail on it and leave it alone
    if (!info.exists() && !info.isSymLink())
        return false;
    // A plain rename, never a copy: the file may be a FIFO or a device, which a copy would
    // wait on for ever.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(path).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), error);
    if (!error)
        return true;
    qCWarning(lcShelf, "keeping %s failed: %s", qPrintable(name), error.message().c_str());
    return false;
}

} // namespace UnreadableFile
