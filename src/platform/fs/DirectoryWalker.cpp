#include "platform/fs/DirectoryWalker.h"

#include "platform/core/FileTimes.h"
#include "platform/core/Logging.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_BTIME;

bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The name as text; nothing when it is not valid UTF-8. A leading byte order mark is part of
// the name and is kept (the decoder would drop it, and the path would name another file).
std::optional<QString> decodeName(std::string_view bytes)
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

// A folder's descriptor, kept open while the walk or an entry still needs it.
struct DirectoryWalker::OpenFolder
{
    explicit OpenFolder(int descriptor) : fd(descriptor) { }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    ~OpenFolder() { ::close(fd); }

    const int fd;
};

// One open folder: its descriptor, its path and its entries in byte order of their names. The
// names are kept one after the other in one block, each ended by a NUL, so that a folder of any
// size costs two allocations however many names it holds.
struct DirectoryWalker::Listing
{
    struct Name
    {
        std::uint32_t offset = 0; // into `text`
        std::uint32_t size = 0;
        unsigned char type = DT_UNKNOWN; // as the listing gives it
    };

    std::shared_ptr<const OpenFolder> folder;
    QString path;
    qsizetype pathBytes = 0; // of the path as the file system takes it
    std::string text;
    std::vector<Name> names;
    std::size_t nextIndex = 0;

    int fd() const { return folder->fd; }

    std::string_view bytes(const Name &name) const { return {text.data() + name.offset, name.size}; }
    const char *cString(const Name &name) const { return text.c_str() + name.offset; }

    bool contains(const QString &name) const
    {
        const QByteArray encoded = QFile::encodeName(name);
        const std::string_view key(encoded.constData(), std::size_t(encoded.size()));
        const auto at = std::lower_bound(names.begin(), names.end(), key,
                                         [this](const Name &entry, std::string_view k) { return bytes(entry) < k; });
        return at != names.end() && bytes(*at) == key;
    }
};

namespace {

// The identifier texts of the device met last on this thread; a walk rarely leaves its device.
struct Device
{
    quint32 major = 0;
    quint32 minor = 0;
    QString resourcePrefix; // "<device>:"
    QString volumeIdentifier;
};

// Takes the size, times and identity of a status into the entry.
void takeStatus(const struct statx &stx, DirectoryWalker::Entry &entry)
{
    thread_local std::optional<Device> device;
    entry.byteSize =
        (entry.kind == DirectoryWalker::Kind::regularFile && (stx.stx_mask & STATX_SIZE)) ? qint64(stx.stx_size) : 0;
    entry.modifiedAt = (stx.stx_mask & STATX_MTIME) ? dateOf(stx.stx_mtime) : QDateTime();
    entry.createdAt = (stx.stx_mask & STATX_BTIME) ? std::optional<QDateTime>(dateOf(stx.stx_btime)) : std::nullopt;
    if (!device || device->major != stx.stx_dev_major || device->minor != stx.stx_dev_minor) {
        const dev_t number = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        device = Device{stx.stx_dev_major, stx.stx_dev_minor, QString::number(quint64(number)) + QLatin1Char(':'),
                        QString::number(stx.stx_dev_major) + QLatin1Char(':') + QString::number(stx.stx_dev_minor)};
    }
    entry.resourceIdentifier = device->resourcePrefix + QString::number(quint64(stx.stx_ino));
    entry.volumeIdentifier = device->volumeIdentifier;
}

DirectoryWalker::Kind kindOfType(unsigned char type)
{
    switch (type) {
    case DT_REG:
        return DirectoryWalker::Kind::regularFile;
    case DT_DIR:
        return DirectoryWalker::Kind::directory;
    case DT_LNK:
        return DirectoryWalker::Kind::symbolicLink;
    default:
        return DirectoryWalker::Kind::other;
    }
}

} // namespace

DirectoryWalker::DirectoryWalker(const QString &rootPath, Status status) : m_rootPath(rootPath), m_status(status)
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
    auto listing = std::make_unique<Listing>();
    listing->folder = std::make_shared<const OpenFolder>(fd);
    listing->path = path;
    listing->pathBytes = QFile::encodeName(path).size();
    // The names are read straight from the descriptor (whose offset nothing else uses: what is
    // looked up in the folder later goes by name), into a buffer the walk keeps for every folder.
    // An error part-way through keeps the names read until then.
    if (m_listBuffer.empty())
        m_listBuffer.resize(kListBufferBytes);
    for (;;) {
        const ssize_t read = ::getdents64(fd, m_listBuffer.data(), m_listBuffer.size());
        if (read <= 0)
            break;
        for (ssize_t at = 0; at < read;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(m_listBuffer.data() + at);
            at += entry->d_reclen;
            const char *entryName = entry->d_name;
            if (entryName[0] == '.' && (entryName[1] == '\0' || (entryName[1] == '.' && entryName[2] == '\0')))
                continue;
            const std::size_t size = std::strlen(entryName);
            listing->names.push_back({std::uint32_t(listing->text.size()), std::uint32_t(size), entry->d_type});
            listing->text.append(entryName, size + 1);
        }
    }
    std::sort(listing->names.begin(), listing->names.end(),
              [&folder = std::as_const(*listing)](const Listing::Name &a, const Listing::Name &b) {
                  return folder.bytes(a) < folder.bytes(b);
              });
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
        const Listing::Name &listed = folder.names[folder.nextIndex++];
        const std::string_view bytes = folder.bytes(listed);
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

        if (m_status == Status::deferred && listed.type != DT_UNKNOWN) {
            entry.kind = kindOfType(listed.type);
            entry.byteSize = 0;
            entry.modifiedAt = QDateTime();
            entry.createdAt.reset();
            entry.resourceIdentifier.clear();
            entry.volumeIdentifier.clear();
            if (entry.kind == Kind::regularFile)
                entry.folder = folder.folder;
            else
                entry.folder.reset();
        } else {
            struct statx stx = {};
            if (::statx(folder.fd(), folder.cString(listed), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &stx) != 0)
                continue; // gone since the folder was listed, or not ours to look at
            entry.kind = Kind::other;
            if (stx.stx_mask & STATX_TYPE) {
                if (S_ISREG(stx.stx_mode))
                    entry.kind = Kind::regularFile;
                else if (S_ISDIR(stx.stx_mode))
                    entry.kind = Kind::directory;
                else if (S_ISLNK(stx.stx_mode))
                    entry.kind = Kind::symbolicLink;
            }
            takeStatus(stx, entry);
            entry.folder.reset();
        }
        entry.name = *name;
        entry.path = childPath(folder.path, *name);

        m_lastIsDirectory = entry.kind == Kind::directory;
        if (m_lastIsDirectory) {
            m_lastName = QByteArray(bytes.data(), qsizetype(bytes.size()));
            m_lastPath = entry.path;
        }
        return true;
    }
    return false;
}

bool DirectoryWalker::readStatus(Entry &entry)
{
    if (!entry.folder)
        return true;
    const std::shared_ptr<const OpenFolder> folder = std::move(entry.folder);
    entry.folder.reset();
    // The name came from valid UTF-8 bytes, which it gives back unchanged.
    const QByteArray bytes = entry.name.toUtf8();
    struct statx stx = {};
    if (::statx(folder->fd, bytes.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &stx) != 0)
        return false;
    if (!(stx.stx_mask & STATX_TYPE) || !S_ISREG(stx.stx_mode))
        return false;
    takeStatus(stx, entry);
    return true;
}
