#include "platform/fs/DirectoryWalker.h"

#include "platform/core/FileTimes.h"
#include "platform/core/Logging.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_BTIME;

bool isAscii(const std::string &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The name as text; nothing when it is not valid UTF-8. A leading byte order mark is part of
// the name and is kept (the decoder would drop it, and the path would name another file).
std::optional<QString> decodeName(const std::string &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString childPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QDateTime dateOf(const struct statx_timestamp &stamp)
{
    return FileTimes::fromTimespec(stamp.tv_sec, stamp.tv_nsec);
}

} // namespace

// One open folder: its descriptor, its path and its entry names in byte order.
struct DirectoryWalker::Listing
{
    DIR *dir = nullptr;
    QString path;
    qsizetype pathBytes = 0; // of the path as the file system takes it
    std::vector<std::string> names;
    std::size_t nextIndex = 0;

    ~Listing()
    {
        if (dir)
            ::closedir(dir);
    }

    int fd() const { return ::dirfd(dir); }

    bool contains(const QString &name) const
    {
        const QByteArray bytes = QFile::encodeName(name);
        const std::string key(bytes.constData(), std::size_t(bytes.size()));
        return std::binary_search(names.begin(), names.end(), key);
    }
};

DirectoryWalker::DirectoryWalker(const QString &rootPath) : m_rootPath(rootPath)
{
    // "/x/Lib/" walks as "/x/Lib"; "/" stays.
    while (m_rootPath.size() > 1 && m_rootPath.endsWith(QLatin1Char('/')))
        m_rootPath.chop(1);
}

DirectoryWalker::~DirectoryWalker() = default;

std::unique_ptr<DirectoryWalker::Listing> DirectoryWalker::list(int parentFd, const QByteArray &name,
                                                                const QString &path)
{
    // The root may be reached through links; anything below it is opened only as a folder
    // of its own (a link swapped in after it was looked at is not followed).
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parentFd == AT_FDCWD ? 0 : O_NOFOLLOW);
    const int fd = ::openat(parentFd, name.constData(), flags);
    if (fd < 0)
        return nullptr;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return nullptr;
    }
    auto listing = std::make_unique<Listing>();
    listing->dir = dir;
    listing->path = path;
    listing->pathBytes = QFile::encodeName(path).size();
    // An error part-way through keeps the names read until then.
    while (const dirent *entry = ::readdir(dir)) {
        const char *entryName = entry->d_name;
        if (entryName[0] == '.' && (entryName[1] == '\0' || (entryName[1] == '.' && entryName[2] == '\0')))
            continue;
        listing->names.emplace_back(entryName);
    }
    std::sort(listing->names.begin(), listing->names.end());
    return listing;
}

bool DirectoryWalker::open()
{
    m_stack.clear();
    m_pending.reset();
    m_lastIsDirectory = false;
    m_pendingListed = false;
    m_passedOverLongPath = false;
    if (m_rootPath.isEmpty() || m_rootPath.contains(QChar(u'\0')))
        return false;
    auto root = list(AT_FDCWD, QFile::encodeName(m_rootPath), m_rootPath);
    if (!root)
        return false;
    m_stack.push_back(std::move(root));
    return true;
}

void DirectoryWalker::skipDescendants()
{
    m_lastIsDirectory = false;
    m_pendingListed = false;
    m_pending.reset();
}

bool DirectoryWalker::hasChild(const QString &name)
{
    if (!m_lastIsDirectory || m_stack.empty())
        return false;
    if (!m_pendingListed) {
        m_pending = list(m_stack.back()->fd(), m_lastName, m_lastPath);
        m_pendingListed = true;
    }
    return m_pending && m_pending->contains(name);
}

bool DirectoryWalker::hasSibling(const QString &name) const
{
    return !m_stack.empty() && m_stack.back()->contains(name);
}

bool DirectoryWalker::next(Entry &entry)
{
    if (m_lastIsDirectory) {
        if (!m_pendingListed)
            m_pending = list(m_stack.back()->fd(), m_lastName, m_lastPath);
        if (m_pending)
            m_stack.push_back(std::move(m_pending));
        skipDescendants();
    }

    while (!m_stack.empty()) {
        Listing &folder = *m_stack.back();
        if (folder.nextIndex == folder.names.size()) {
            m_stack.pop_back();
            continue;
        }
        const std::string &bytes = folder.names[folder.nextIndex++];
        if (bytes.front() == '.')
            continue;
        // The walk reaches any depth through folder descriptors, but nothing else can use a
        // path the system refuses (moving it to the Trash, showing it, opening it): such
        // entries, and everything inside such folders, are passed over.
        const qsizetype pathBytes =
            folder.pathBytes + (folder.path.endsWith(QLatin1Char('/')) ? 0 : 1) + qsizetype(bytes.size());
        if (pathBytes >= PATH_MAX) {
            if (!m_passedOverLongPath) {
                m_passedOverLongPath = true;
                qCInfo(lcPlatform, "Passing over the entries under %s whose paths are longer than %d bytes",
                       qPrintable(m_rootPath), PATH_MAX - 1);
            }
            continue;
        }
        const std::optional<QString> name = decodeName(bytes);
        if (!name)
            continue;

        struct statx stx = {};
        if (::statx(folder.fd(), bytes.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &stx) != 0)
            continue; // gone since the folder was listed, or not ours to look at

        entry.name = *name;
        entry.path = childPath(folder.path, *name);
        entry.kind = Kind::other;
        if (stx.stx_mask & STATX_TYPE) {
            if (S_ISREG(stx.stx_mode))
                entry.kind = Kind::regularFile;
            else if (S_ISDIR(stx.stx_mode))
                entry.kind = Kind::directory;
            else if (S_ISLNK(stx.stx_mode))
                entry.kind = Kind::symbolicLink;
        }
        entry.byteSize = (entry.kind == Kind::regularFile && (stx.stx_mask & STATX_SIZE)) ? qint64(stx.stx_size) : 0;
        entry.modifiedAt = (stx.stx_mask & STATX_MTIME) ? dateOf(stx.stx_mtime) : QDateTime();
        entry.createdAt = (stx.stx_mask & STATX_BTIME) ? std::optional<QDateTime>(dateOf(stx.stx_btime)) : std::nullopt;
        if (!m_device || m_device->major != stx.stx_dev_major || m_device->minor != stx.stx_dev_minor) {
            const dev_t device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
            m_device =
                Device{stx.stx_dev_major, stx.stx_dev_minor, QString::number(quint64(device)) + QLatin1Char(':'),
                       QString::number(stx.stx_dev_major) + QLatin1Char(':') + QString::number(stx.stx_dev_minor)};
        }
        entry.resourceIdentifier = m_device->resourcePrefix + QString::number(quint64(stx.stx_ino));
        entry.volumeIdentifier = m_device->volumeIdentifier;

        m_lastIsDirectory = entry.kind == Kind::directory;
        if (m_lastIsDirectory) {
            m_lastName = QByteArray(bytes.data(), qsizetype(bytes.size()));
            m_lastPath = entry.path;
        }
        return true;
    }
    return false;
}
