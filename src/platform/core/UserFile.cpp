#include "platform/core/UserFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserFile {

std::unique_ptr<QFile> open(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return nullptr;
    // O_NONBLOCK keeps the open itself from waiting (a FIFO without a writer); O_NOCTTY keeps
    // a terminal from becoming ours.
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file never wait on the flag; it is cleared so that a reader sees an
    // ordinary descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> read(const QString &path, qint64 maxBytes)
{
    const std::unique_ptr<QFile> file = open(path);
    if (!file)
        return std::nullopt;
    QByteArray bytes = maxBytes < 0 ? file->readAll() : file->read(maxBytes);
    if (file->error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace UserFile
