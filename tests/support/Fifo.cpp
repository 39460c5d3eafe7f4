#include "support/Fifo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Fifo::Fifo(const QString &path) : m_path(path)
{
    m_valid = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

Fifo::~Fifo()
{
    if (!m_valid)
        return;
    // A writer of our own lets through every reader still waiting to open the FIFO, and never
    // waits itself; with the FIFO's name gone no reader can come after; once the writer closes,
    // those reading see the end of the stream.
    const QByteArray native = QFile::encodeName(m_path);
    const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // The code under test may have moved the FIFO away and put a file of its own in its place.
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
        ::unlink(native.constData());
    ::close(fd);
}

int Fifo::release(int quietMs)
{
    const QByteArray native = QFile::encodeName(m_path);
    int released = 0;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < quietMs) {
        // Once something else took its place there is no FIFO left to let go.
        struct stat status;
        if (::lstat(native.constData(), &status) != 0 || !S_ISFIFO(status.st_mode))
            break;
        // Opening the writing end without waiting succeeds only while a reader is there; the
        // reader then sees the end of the stream.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // The code under test may have moved the FIFO away and put a file in its place:
            // there is nothing left to let go of.
            struct stat st;
            const bool fifo = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
            ::close(fd);
            if (!fifo)
                break;
            ++released;
            quiet.restart();
        }
        QThread::msleep(5);
    }
    return released;
}
