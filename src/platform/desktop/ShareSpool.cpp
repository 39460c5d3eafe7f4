#include "platform/desktop/ShareSpool.h"

#include "platform/core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

const QString kUriList = QStringLiteral("text/uri-list");
const QString kText = QStringLiteral("text/plain");

// Closes a descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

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

// The bytes of the regular file `name` in `folder`, read without following a link and without
// blocking; nothing for anything else.
std::optional<QByteArray> readRegularFile(int folder, const QByteArray &name)
{
    const Descriptor file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status;
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > ShareSpool::maxFileBytes)
        return std::nullopt;
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
        if (bytes.size() > ShareSpool::maxFileBytes)
            return std::nullopt;
    }
}

// The item in sub-folder `name` of the spool; empty when it is no folder.
ShareSpool::Item readItem(int spool, const QByteArray &name)
{
    ShareSpool::Item item;
    const Descriptor folder(::openat(spool, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return item;
    QList<QByteArray> names = entryNames(folder.get());
    std::sort(names.begin(), names.end());
    for (const QByteArray &fileName : names) {
        const QString format = QString::fromUtf8(QByteArray::fromPercentEncoding(fileName));
        if (format.isEmpty())
            continue;
        if (std::optional<QByteArray> bytes = readRegularFile(folder.get(), fileName))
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

} // namespace

ShareSpool::ShareSpool(QString folder) : m_folder(std::move(folder)) { }

QString ShareSpool::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/kavvo/pasteboards/app.kavvo.share");
}

void ShareSpool::clear()
{
    const QFileInfo info(m_folder);
    if (info.isSymLink()) {
        // Not ours to empty: only the link goes.
        QFile::remove(m_folder);
        return;
    }
    // Removes links themselves without descending into what they point to.
    QDir(m_folder).removeRecursively();
}

bool ShareSpool::write(const QList<Item> &items)
{
    clear();
    // Every level from the runtime folder's "kavvo" down is private to the user.
    const QString runtime = QFileInfo(QFileInfo(m_folder).absolutePath()).absolutePath();
    for (const QString &level : {runtime, QFileInfo(m_folder).absolutePath(), m_folder}) {
        if (!QDir().mkpath(level) || !QFile::setPermissions(level, ownerOnly)) {
            qCWarning(lcPlatform, "Can't make the share folder %s.", qUtf8Printable(level));
            return false;
        }
    }
    for (qsizetype index = 0; index < items.size(); ++index) {
        const QString itemFolder = m_folder + QLatin1Char('/') + QString::number(index);
        if (!QDir().mkdir(itemFolder) || !QFile::setPermissions(itemFolder, ownerOnly)) {
            clear();
            return false;
        }
        for (const auto &[format, bytes] : items.at(index)) {
            QFile file(itemFolder + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(format)));
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
                qCWarning(lcPlatform, "Can't write to the share folder %s.", qUtf8Printable(itemFolder));
                file.close();
                clear();
                return false;
            }
        }
    }
    return true;
}

QList<ShareSpool::Item> ShareSpool::take()
{
    QList<Item> items;
    {
        const Descriptor spool(
            ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (spool.valid()) {
            QList<std::pair<int, QByteArray>> numbered;
            for (const QByteArray &name : entryNames(spool.get())) {
                if (const std::optional<int> number = itemNumber(name))
                    numbered.append({*number, name});
            }
            std::sort(numbered.begin(), numbered.end());
            for (const auto &entry : numbered) {
                Item item = readItem(spool.get(), entry.second);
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

QList<ShareSpool::Item> ShareSpool::itemsForText(const QString &text, QIODevice &input)
{
    const QByteArray bytes = text == QLatin1String("-") ? input.readAll() : text.toUtf8();
    return {{{kText, bytes}}};
}
