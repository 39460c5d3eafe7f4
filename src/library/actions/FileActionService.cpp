#include "library/actions/FileActionService.h"

#include "library/actions/FileActionError.h"
#include "platform/core/FileTimes.h"
#include "platform/core/PathRules.h"
#include "platform/fs/FileSystemError.h"
#include "platform/fs/Trash.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// An unchanged file's date is always well under this far from the stored one.
constexpr double kDateTolerance = 0.001;

// Something is at the path, following a final link (a dangling link counts as nothing).
bool existsFollowingLinks(const QString &path)
{
    return QFileInfo::exists(path);
}

// Anything is at the path, a dangling link included.
bool occupied(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void setPlainText(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // File systems without RENAME_NOREPLACE; the former path was just seen free.
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

namespace FileActionService {

void open(const QString &path, DesktopServices &desktop)
{
    if (!existsFollowingLinks(path))
        throw FileActionError::missing();
    if (!desktop.open(path))
        throw FileActionError::openFailed();
}

void reveal(const QStringList &paths, DesktopServices &desktop)
{
    QStringList existing;
    for (const QString &path : paths) {
        if (existsFollowingLinks(path))
            existing.append(path);
    }
    if (existing.isEmpty())
        throw FileActionError::missing();
    desktop.reveal(existing);
}

void reveal(const QString &path, DesktopServices &desktop)
{
    reveal(QStringList{path}, desktop);
}

void copyPath(const QString &text)
{
    setPlainText(text);
}

void copyText(const QString &text)
{
    setPlainText(text);
}

std::optional<QString> moveToTrash(const QString &path, qint64 expectedSize, double expectedModifiedAt)
{
    if (!existsFollowingLinks(path))
        throw FileActionError::missing();

    // Size and date in one request, of the entry itself as the scanner saw it.
    struct statx st;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_SIZE | STATX_MTIME, &st)
        != 0)
        throw FileSystemError(errno);

    // Only a regular file has a readable size.
    const bool sizeReadable = (st.stx_mask & STATX_TYPE) && S_ISREG(st.stx_mode) && (st.stx_mask & STATX_SIZE);
    const qint64 actualSize = sizeReadable ? qint64(st.stx_size) : -1;
    // The scanner stores 0 for an item without a readable size, such as a folder.
    if (actualSize != expectedSize && !(actualSize == -1 && expectedSize == 0))
        throw FileActionError::changed();

    if (!(st.stx_mask & STATX_MTIME))
        throw FileActionError::changed();
    const double modifiedAt = FileTimes::referenceSecondsFromTimespec(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    if (!(std::fabs(expectedModifiedAt - modifiedAt) < kDateTolerance))
        throw FileActionError::changed();

    try {
        return Trash::moveToTrash(path);
    } catch (const FileSystemError &error) {
        throw FileActionError::trashFailed(error.message());
    }
}

void putBack(const QString &trashedPath, const QString &formerPath)
{
    if (occupied(formerPath))
        throw FileActionError::putBackBlocked(PathRules::lastComponent(formerPath));
    const int error = renameNoReplace(QFile::encodeName(trashedPath), QFile::encodeName(formerPath));
    if (error == EEXIST)
        throw FileActionError::putBackBlocked(PathRules::lastComponent(formerPath));
    if (error != 0)
        throw FileSystemError(error);
    Trash::forget(trashedPath);
}

} // namespace FileActionService
