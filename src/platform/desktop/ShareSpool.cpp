#include "platform/desktop/ShareSpool.h"

#include "platform/core/Graphemes.h"
#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kText = QStringLiteral("text/plain");

// How many levels the spool lies below the runtime folder: kavvo/pasteboards/app.kavvo.share.
constexpr int kLevelCount = 3;
// How deep the spool is emptied: items are folders of files, so anything deeper was planted.
constexpr int kMaxDepth = 8;

// Closes a descriptor when it goes out of scope.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Whether the open folder is the user's own and only the user can enter it.
bool isPrivateFolder(int folder)
{
    struct stat status;
    return ::fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 07777) == 0700;
}

// The sub-folder `name` of `parent`, opened without following a link; nothing when it is not
// a private folder of the user's.
Descriptor openPrivateFolder(int parent, const char *name)
{
    Descriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.valid() && !isPrivateFolder(folder.get())) {
        qCWarning(lcPlatform, "The share folder %s is not private to the user; nothing is taken from it.", name);
        return {};
    }
    return folder;
}

// The sub-folder `name` of `parent`, made private to the user where it is missing or not one:
// a link or a file in its place is removed (never what a link points to), and a folder of the
// user's own gets mode 0700. Nothing when a folder of another user is there.
Descriptor makePrivateFolder(int parent, const char *name)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
            return {};
        Descriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) {
            if (errno != ELOOP && errno != ENOTDIR)
                return {};
            // Unlinking a link removes the link itself.
            if (::unlinkat(parent, name, 0) != 0)
                return {};
            continue;
        }
        struct stat status;
        if (::fstat(folder.get(), &status) != 0 || status.st_uid != ::geteuid())
            return {};
        if ((status.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0)
            return {};
        return folder;
    }
    return {};
}

// The runtime folder, where the levels start.
Descriptor openRuntimeFolder(const QString &path)
{
    return Descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The names in an open folder, "." and ".." left out. Takes its own descriptor of the folder,
// so `folder` stays open.
QList<QByteArray> entryNames(int folder)
{
    QList<QByteArray> names;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR *listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return names;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(listing);
    return names;
}

// Removes everything in the open folder through its descriptor: links and files themselves,
// folders after their contents, never following a link.
void removeContents(int folder, int depth)
{
    for (const QByteArray &name : entryNames(folder)) {
        if (::unlinkat(folder, name.constData(), 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        if (depth < kMaxDepth) {
            const Descriptor inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.valid())
                removeContents(inner.get(), depth + 1);
        }
        ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
    }
}

// The bytes of the regular file `name` in `folder`, read without following a link and without
// blocking; nothing for anything else. A file larger than `limit` is skipped, or when
// `keepBeginning` is set, read up to `limit`.
std::optional<QByteArray> readRegularFile(int folder, const QByteArray &name, qint64 limit, bool keepBeginning)
{
    const Descriptor file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status;
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || (status.st_size > limit && !keepBeginning))
        return std::nullopt;
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 wanted = std::min<qint64>(sizeof buffer, limit + 1 - bytes.size());
        const ssize_t got = ::read(file.get(), buffer, size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
        if (bytes.size() > limit) {
            if (!keepBeginning)
                return std::nullopt;
            bytes.truncate(limit);
            return bytes;
        }
    }
}

// Whether a format holds plain text, which is read only as far as a text is kept.
bool isText(const QString &format)
{
    return format == kText || format.startsWith(kText + QLatin1Char(';'));
}

// The item in sub-folder `name` of the spool; empty when it is no private folder.
ShareSpool::Item readItem(int spool, const QByteArray &name)
{
    ShareSpool::Item item;
    const Descriptor folder = openPrivateFolder(spool, name.constData());
    if (!folder.valid())
        return item;
    QList<QByteArray> names = entryNames(folder.get());
    std::sort(names.begin(), names.end());
    for (const QByteArray &fileName : names) {
        const QString format = QString::fromUtf8(QByteArray::fromPercentEncoding(fileName));
        if (format.isEmpty())
            continue;
        const bool text = isText(format);
        if (std::optional<QByteArray> bytes = readRegularFile(
                folder.get(), fileName, text ? ShareSpool::maxTextBytes : ShareSpool::maxFileBytes, text))
            item.append({format, *bytes});
    }
    return item;
}

// Item folders are numbered from 0; anything else in the spool is not an item.
std::optional<int> itemNumber(const QByteArray &name)
{
    bool ok = false;
    const int number = name.toInt(&ok);
    if (!ok || number < 0 || QByteArray::number(number) != name)
        return std::nullopt;
    return number;
}

// Writes all of `bytes` to a new file `name` in `folder`; false when it exists or fails.
bool writeNewFile(int folder, const QByteArray &name, const QByteArray &bytes)
{
    const Descriptor file(
        ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(file.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        written += done;
    }
    return true;
}

} // namespace

ShareSpool::ShareSpool(QString folder) : m_folder(std::move(folder))
{
    QString runtime = QDir::cleanPath(m_folder);
    while (m_levels.size() < kLevelCount) {
        const qsizetype slash = runtime.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        m_levels.prepend(QFile::encodeName(runtime.mid(slash + 1)));
        runtime.truncate(slash);
    }
    m_runtimeFolder = runtime.isEmpty() ? QStringLiteral("/") : runtime;
}

QString ShareSpool::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/kavvo/pasteboards/app.kavvo.share");
}

void ShareSpool::clear()
{
    if (m_levels.isEmpty())
        return;
    // The levels above the spool.
    Descriptor parent = openRuntimeFolder(m_runtimeFolder);
    for (qsizetype index = 0; index + 1 < m_levels.size() && parent.valid(); ++index)
        parent = openPrivateFolder(parent.get(), m_levels.at(index).constData());
    if (!parent.valid())
        return;
    const char *name = m_levels.constLast().constData();
    struct stat status;
    if (::fstatat(parent.get(), name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(status.st_mode)) {
        // A link or file in the spool's place: only it goes.
        ::unlinkat(parent.get(), name, 0);
        return;
    }
    const Descriptor spool = openPrivateFolder(parent.get(), name);
    if (!spool.valid())
        return;
    removeContents(spool.get(), 0);
    ::unlinkat(parent.get(), name, AT_REMOVEDIR);
}

bool ShareSpool::write(const QList<Item> &items)
{
    const auto failed = [this](const QString &what) {
        qCWarning(lcPlatform, "Can't write to the share folder %s.", qUtf8Printable(what));
        return false;
    };
    if (m_levels.isEmpty())
        return failed(m_folder);
    QDir().mkpath(m_runtimeFolder);
    Descriptor level = openRuntimeFolder(m_runtimeFolder);
    if (!level.valid())
        return failed(m_runtimeFolder);
    for (const QByteArray &name : m_levels) {
        level = makePrivateFolder(level.get(), name.constData());
        if (!level.valid())
            return failed(m_folder);
    }
    const Descriptor &spool = level;
    removeContents(spool.get(), 0);
    for (qsizetype index = 0; index < items.size(); ++index) {
        const QByteArray itemName = QByteArray::number(index);
        const Descriptor itemFolder = makePrivateFolder(spool.get(), itemName.constData());
        bool written = itemFolder.valid();
        for (const auto &[format, bytes] : items.at(index)) {
            if (written)
                written = writeNewFile(itemFolder.get(), QUrl::toPercentEncoding(format), bytes);
        }
        if (!written) {
            removeContents(spool.get(), 0);
            return failed(m_folder + QLatin1Char('/') + QString::fromLatin1(itemName));
        }
    }
    return true;
}

QList<ShareSpool::Item> ShareSpool::take()
{
    QList<Item> items;
    if (!m_levels.isEmpty()) {
        Descriptor level = openRuntimeFolder(m_runtimeFolder);
        for (const QByteArray &name : m_levels) {
            if (!level.valid())
                break;
            level = openPrivateFolder(level.get(), name.constData());
        }
        if (level.valid()) {
            QList<std::pair<int, QByteArray>> numbered;
            for (const QByteArray &name : entryNames(level.get())) {
                if (const std::optional<int> number = itemNumber(name))
                    numbered.append({*number, name});
            }
            std::sort(numbered.begin(), numbered.end());
            for (const auto &entry : numbered) {
                Item item = readItem(level.get(), entry.second);
                if (!item.isEmpty())
                    items.append(std::move(item));
            }
        }
    }
    clear();
    return items;
}

QList<ShareSpool::Item> ShareSpool::itemsForEntries(const QStringList &entries)
{
    QList<Item> items;
    for (const QString &entry : entries) {
        const QUrl url = QUrl::fromEncoded(entry.toUtf8(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (url.isLocalFile() || scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            items.append({{kUriList, url.toEncoded() + "\r\n"}});
        else
            items.append({{kText, entry.toUtf8()}});
    }
    return items;
}

QList<ShareSpool::Item> ShareSpool::itemsForText(const QString &text, QIODevice &input, qsizetype maxCharacters)
{
    if (text != QLatin1String("-"))
        return {{{kText, text.toUtf8()}}};
    // Read a piece at a time, and stop once the text read so far is over the limit.
    QByteArray bytes;
    QString decoded;
    QStringDecoder decoder(QStringDecoder::Utf8);
    while (bytes.size() < maxTextBytes) {
        const QByteArray piece = input.read(std::min<qint64>(64 * 1024, maxTextBytes - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
        decoded += decoder.decode(piece);
        if (Graphemes::longerThan(decoded, maxCharacters))
            break;
    }
    return {{{kText, bytes}}};
}
