#include "platform/fs/Trash.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "platform/core/Paths.h"
#include "platform/core/UserFile.h"
#include "platform/fs/FileSystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Give up looking for a free name after this many tries.
constexpr int kMaxNameAttempts = 10000;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Makes one folder with mode 0700. An existing folder is fine; anything else there is not.
void makeDir(const QString &path)
{
    const QByteArray bytes = native(path);
    if (::mkdir(bytes.constData(), 0700) == 0)
        return;
    const int error = errno;
    struct stat st;
    if (error == EEXIST && ::lstat(bytes.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return;
        throw FileSystemError(ENOTDIR);
    }
    throw FileSystemError(error);
}

// The device of the folder, or of its nearest existing ancestor when it isn't there yet.
dev_t deviceOf(QString path)
{
    struct stat st;
    while (::stat(native(path).constData(), &st) != 0) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return 0;
        path = parent;
    }
    return st.st_dev;
}

// The top folder of the mount that holds the (canonical) folder: the highest ancestor that is
// still on the same device.
QString mountTop(const QString &folder, dev_t device)
{
    QString top = folder;
    while (top != QLatin1String("/")) {
        const QString parent = QFileInfo(top).absolutePath();
        struct stat st;
        if (::stat(native(parent).constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// "name", then "name 2", "name 3", … before the extension.
QString numberedName(const QString &name, int number)
{
    if (number == 1)
        return name;
    const QString ext = PathRules::pathExtension(name);
    if (ext.isEmpty())
        return name + QLatin1Char(' ') + QString::number(number);
    const QString stem = name.left(name.size() - ext.size() - 1);
    return stem + QLatin1Char(' ') + QString::number(number) + QLatin1Char('.') + ext;
}

// The info entry: the former path escaped as in URLs (the file system's bytes, "/" kept) and
// the local deletion time without a zone.
QByteArray infoText(const QString &formerPath)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") + native(formerPath).toPercentEncoding("/")
        + QByteArrayLiteral("\nDeletionDate=")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += n;
    }
    return true;
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

// Creates the info entry under the first free name and returns that name.
QString claimName(const QString &trashDir, const QString &name, const QByteArray &info)
{
    for (int number = 1; number <= kMaxNameAttempts; ++number) {
        const QString candidate = numberedName(name, number);
        const QString infoPath = trashDir + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo");
        const int fd = ::open(native(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw FileSystemError(errno);
        }
        // An item without an info entry may still sit in files/; its name is taken too.
        if (exists(trashDir + QStringLiteral("/files/") + candidate)) {
            ::close(fd);
            ::unlink(native(infoPath).constData());
            continue;
        }
        const bool ok = writeAll(fd, info);
        const int error = errno;
        if (::close(fd) != 0 || !ok) {
            ::unlink(native(infoPath).constData());
            throw FileSystemError(ok ? errno : error);
        }
        return candidate;
    }
    throw FileSystemError(EEXIST);
}

// Renames without ever replacing what is at the target.
int renameNoReplace(const QString &from, const QString &to)
{
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL || exists(to))
        return errno;
    // File systems without RENAME_NOREPLACE; the target was just seen free.
    return ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
}

} // namespace

namespace Trash {

QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

QString topdirTrash(const QString &topdir, uint uid)
{
    const QString base = topdir == QLatin1String("/") ? QString() : topdir;
    const QString shared = base + QStringLiteral("/.Trash");
    struct stat st;
    if (::lstat(native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString own = shared + QLatin1Char('/') + QString::number(uid);
        try {
            makeDir(own);
            if (::lstat(native(own).constData(), &st) == 0 && S_ISDIR(st.st_mode))
                return own;
        } catch (const FileSystemError &) {
            // Falls back to the per-user folder below.
        }
    }
    const QString own = base + QStringLiteral("/.Trash-") + QString::number(uid);
    makeDir(own);
    if (::lstat(native(own).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw FileSystemError(ENOTDIR);
    return own;
}

QString moveToTrash(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st;
    if (::lstat(native(absolute).constData(), &st) != 0)
        throw FileSystemError(errno);
    const QString name = PathRules::lastComponent(absolute);
    if (name.isEmpty() || name == QLatin1String("/"))
        throw FileSystemError(EINVAL);

    QString trashDir;
    QString formerPath;
    const QString home = homeTrash();
    if (deviceOf(home) == st.st_dev) {
        trashDir = home;
        formerPath = absolute;
        Paths::ensureDir(QFileInfo(home).absolutePath());
        makeDir(home);
    } else {
        // Paths in a mount's own trash are relative to the top of that mount.
        const QString parent = QFileInfo(QFileInfo(absolute).absolutePath()).canonicalFilePath();
        if (parent.isEmpty())
            throw FileSystemError(ENOENT);
        const QString top = mountTop(parent, st.st_dev);
        trashDir = topdirTrash(top, ::getuid());
        const QString relativeParent = QDir(top).relativeFilePath(parent);
        formerPath = relativeParent == QLatin1String(".") ? name : relativeParent + QLatin1Char('/') + name;
    }
    makeDir(trashDir + QStringLiteral("/files"));
    makeDir(trashDir + QStringLiteral("/info"));

    const QString entry = claimName(trashDir, name, infoText(formerPath));
    const QString target = trashDir + QStringLiteral("/files/") + entry;
    if (const int error = renameNoReplace(absolute, target); error != 0) {
        ::unlink(native(trashDir + QStringLiteral("/info/") + entry + QStringLiteral(".trashinfo")).constData());
        throw FileSystemError(error);
    }
    return target;
}

void forget(const QString &trashedPath)
{
    const QFileInfo item(trashedPath);
    const QString filesDir = item.absolutePath();
    if (QFileInfo(filesDir).fileName() != QLatin1String("files"))
        return;
    const QString trashDir = QFileInfo(filesDir).absolutePath();
    const QString name = item.fileName();

    const QString infoPath = trashDir + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    if (::unlink(native(infoPath).constData()) != 0 && errno != ENOENT)
        qCWarning(lcPlatform, "Could not remove the trash entry %s: %s", qPrintable(infoPath),
                  qPrintable(FileSystemError(errno).message()));

    // directorysizes: one "size mtime escaped-name" line per trashed folder.
    // Shared with every other program that uses the Trash: read like a user's file.
    const QString sizesPath = trashDir + QStringLiteral("/directorysizes");
    const std::optional<QByteArray> sizes = UserFile::read(sizesPath);
    if (!sizes)
        return;
    const QByteArray escapedName = native(name);
    const QList<QByteArray> lines = sizes->split('\n');
    QByteArray kept;
    bool removed = false;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3 && QByteArray::fromPercentEncoding(fields[2]) == escapedName) {
            removed = true;
            continue;
        }
        kept += line + '\n';
    }
    if (!removed)
        return;
    QString problem;
    if (!AtomicFile::write(sizesPath, kept, &problem))
        qCWarning(lcPlatform, "Could not update %s: %s", qPrintable(sizesPath), qPrintable(problem));
}

} // namespace Trash
