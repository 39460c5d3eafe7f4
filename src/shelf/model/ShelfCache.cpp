/*
 * Writes bare image bytes to a file under a name that is still free. saveImage takes the extension
 * from the MIME type, cleans the suggested name, lets freeURL find an unused path and creates the
 * file exclusively. A write that fails removes the partial file and throws, so a returned path
 * stands for a complete file.
 */
#include "shelf/model/ShelfCache.h"

#include "platform/core/PathRules.h"
#include "platform/core/Paths.h"
#include "shelf/model/ShelfCacheError.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ShelfCache {

QString droppedFolder()
{
    const QString folder = Paths::cacheDir() + QStringLiteral("/Shelf/Dropped");
    if (!Paths::ensureDir(folder))
        throw ShelfCacheError(ShelfCacheError::Kind::cannotCreateFolder, folder);
    return folder;
}

QString preferredExtension(const QString &type)
{
    static const QHash<QString, QString> known{
        {QStringLiteral("image/png"), QStringLiteral("png")},   {QStringLiteral("image/jpeg"), QStringLiteral("jpeg")},
        {QStringLiteral("image/heic"), QStringLiteral("heic")}, {QStringLiteral("image/heif"), QStringLiteral("heic")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")}, {QStringLiteral("image/gif"), QStringLiteral("gif")},
    };
    // The fixed table comes before the MIME database, so these types get the same extension on
    // every system; image/heif and image/heic share one.
    if (const auto it = known.constFind(type); it != known.cend())
        return *it;
    const QString suffix = QMimeDatabase().mimeTypeForName(type).preferredSuffix();
    return suffix.isEmpty() ? QStringLiteral("png") : suffix;
}

QString freeURL(const QString &name, const QString &folder)
{
    const QString ext = PathRules::pathExtension(name);
    // The extra character is the dot: "photo.png" loses 4 characters and leaves "photo", so the
    // next candidates are "photo 2.png" and "photo 3.png".
    const QString base = ext.isEmpty() ? name : name.chopped(ext.size() + 1);
    QString candidate = folder + QLatin1Char('/') + name;
    // A broken symbolic link does not exist for exists() but still occupies the name, so it is
    // tested as well.
    for (int i = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++i) {
        candidate = folder + QLatin1Char('/') + base + QLatin1Char(' ') + QString::number(i);
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
    }
    return candidate;
}

QString saveImage(const QByteArray &data, const std::optional<QString> &suggestedName, const QString &type)
{
    return saveImage(data, suggestedName, type, droppedFolder());
}

QString saveImage(const QByteArray &data, const std::optional<QString> &suggestedName, const QString &type,
                  const QString &folder)
{
    const QString ext = preferredExtension(type);
    QString base;
    if (suggestedName) {
        base = *suggestedName;
        const QString ownExt = PathRules::pathExtension(base);
        if (!ownExt.isEmpty())
            base.chop(ownExt.size() + 1);
    }
    // A slash would point into another folder, and a null character would end the path early in
    // the system call. For image/png, "a/b:c.jpg" becomes "a-b-c.png".
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    base.replace(QLatin1Char(':'), QLatin1Char('-'));
    base.remove(QChar(0));
    if (base.trimmed().isEmpty())
        base = QStringLiteral("Image");
    const QString target = freeURL(base + QLatin1Char('.') + ext, folder);

    // O_EXCL: a file that appeared since the name was chosen is never replaced.
    const QByteArray native = QFile::encodeName(target);
    // Mode 0600 leaves the file to its owner alone. If the name was taken in the meantime, the
    // open fails and throws; no further number is tried.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ShelfCacheError(ShelfCacheError::Kind::cannotWrite, QString::fromLocal8Bit(std::strerror(errno)));
    qsizetype written = 0;
    // write may take fewer bytes than asked, so the loop continues from what was written. Empty
    // data skips it and leaves an empty file.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        // An interrupted call wrote nothing, so the same range is sent again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved first, because close and unlink can overwrite errno.
            const int error = errno;
            ::close(fd);
            ::unlink(native.constData());
            throw ShelfCacheError(ShelfCacheError::Kind::cannotWrite, QString::fromLocal8Bit(std::strerror(error)));
        }
        written += n;
    }
    // Some file systems report a write error only on close, so a failure at this point also
    // discards the file.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(native.constData());
        throw ShelfCacheError(ShelfCacheError::Kind::cannotWrite, QString::fromLocal8Bit(std::strerror(error)));
    }
    return target;
}

} // namespace ShelfCache
