#include "platform/core/AtomicFile.h"

#include "platform/core/Paths.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

QString systemError(int code)
{
    return qt_error_string(code);
}

// A name beside the target that nothing has yet: the target's name and six random letters.
QByteArray sideName(const QByteArray &target)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

// The new file while it is written. Without a name (O_TMPFILE) until it is complete, so a
// write cut short by a crash or a kill leaves nothing behind; a folder whose file system can't
// make unnamed files gets a named one, made exclusively (O_EXCL never follows a link).
class NewFile
{
public:
    NewFile(const QByteArray &folder, const QByteArray &target) : m_target(target)
    {
        if (::access("/proc/self/fd", X_OK) == 0)
            m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            return;
        QByteArray pattern = target + ".XXXXXX";
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd >= 0)
            m_name = pattern;
        else
            m_errno = errno;
    }
    ~NewFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    int fd() const { return m_fd; }
    int error() const { return m_errno; }

    // Gives the file its name beside the target, when it has none yet, and renames it over the
    // target. False with error() set when that failed; the target is then as it was.
    bool replaceTarget()
    {
        if (m_name.isEmpty() && !link())
            return false;
        if (::rename(m_name.constData(), m_target.constData()) != 0) {
            m_errno = errno;
            return false;
        }
        m_name.clear();
        return true;
    }

private:
    bool link()
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = sideName(m_target);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_name = name;
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        m_errno = errno;
        return false;
    }

    QByteArray m_target;
    QByteArray m_name;
    int m_fd = -1;
    int m_errno = 0;
};

} // namespace

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeWith(
        path, [&bytes](QFile &file) { return file.write(bytes) == bytes.size(); }, error);
}

bool writeWith(const QString &path, const Fill &fill, QString *error, Sync sync)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name was given."));

    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!Paths::ensureDir(folder))
        return fail(QStringLiteral("Couldn't create the folder %1.").arg(folder));
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    // The file keeps its mode; anything else in its place (a link among them) says nothing
    // about the new file's.
    mode_t mode = 0600;
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(systemError(EISDIR));
        if (S_ISREG(st.st_mode))
            mode = st.st_mode & 07777;
    }

    NewFile created(QFile::encodeName(folder), target);
    if (created.fd() < 0)
        return fail(systemError(created.error()));
    if (::fchmod(created.fd(), mode) != 0)
        return fail(systemError(errno));

    QFile file;
    if (!file.open(created.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return fail(file.errorString());
    const bool filled = fill(file);
    const bool flushed = file.flush();
    if (!filled || !flushed || file.error() != QFileDevice::NoError) {
        const QString message = file.error() != QFileDevice::NoError
            ? file.errorString()
            : QStringLiteral("The contents couldn't be written.");
        return fail(message);
    }
    file.close();
    if (sync == Sync::toDisk && ::fsync(created.fd()) != 0 && errno != EINVAL)
        return fail(systemError(errno));
    if (!created.replaceTarget())
        return fail(systemError(created.error()));
    if (error)
        error->clear();
    return true;
}

} // namespace AtomicFile
