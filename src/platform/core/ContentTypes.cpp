#include "platform/core/ContentTypes.h"

#include "platform/core/UserFile.h"

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include <sys/stat.h>

namespace {

const QString kGeneric = QStringLiteral("application/octet-stream");

// QMimeDatabase shares one database behind a lock, but its instances are not meant to be
// shared between threads; one per thread is cheap.
QMimeDatabase &database()
{
    thread_local QMimeDatabase db;
    return db;
}

// Compressed tar files ("application/x-compressed-tar", "…/x-xz-compressed-tar", …) are
// matched by their suffix, kCompressedTarSuffix.
constexpr std::array<std::string_view, 14> kArchiveTypes{
    "application/zip",
    "application/x-tar",
    "application/gzip",
    "application/x-bzip2",
    "application/x-xz",
    "application/zstd",
    "application/x-7z-compressed",
    "application/vnd.rar",
    "application/x-lzma",
    "application/x-cpio",
    "application/x-archive",
    "application/x-apple-diskimage",
    "application/x-cd-image",
    "application/x-java-archive",
};
constexpr std::string_view kCompressedTarSuffix = "-compressed-tar";

constexpr std::array<std::string_view, 8> kApplicationTypes{
    "application/vnd.appimage",    "application/x-iso9660-appimage",
    "application/x-desktop",       "application/vnd.debian.binary-package",
    "application/x-rpm",           "application/vnd.flatpak",
    "application/vnd.flatpak.ref", "application/vnd.snap",
};

// Aliases kept in the database for old, wrong names; they say nothing about the type.
constexpr std::array<std::string_view, 1> kMisleadingAliases{
    "image/pdf", // PDF is a document
};

constexpr std::array<std::string_view, 3> kMediaFamilies{"image/", "video/", "audio/"};

template <std::size_t N>
bool inTable(const std::array<std::string_view, N> &table, const QString &name)
{
    const QByteArray latin = name.toLatin1();
    const std::string_view text(latin.constData(), size_t(latin.size()));
    return std::find(table.begin(), table.end(), text) != table.end();
}

bool inFamily(const QString &name, std::string_view family)
{
    return name.startsWith(QLatin1String(family.data(), qsizetype(family.size())));
}

bool inAnyMediaFamily(const QString &name)
{
    return std::any_of(kMediaFamilies.begin(), kMediaFamilies.end(),
                       [&](std::string_view family) { return inFamily(name, family); });
}

// The given text, the canonical name and its aliases.
QStringList namesOf(const QString &given, const QMimeType &type)
{
    QStringList names{given};
    if (type.isValid()) {
        names.append(type.name());
        names.append(type.aliases());
    }
    return names;
}

bool conformsToFamily(const QString &mime, std::string_view family)
{
    if (inFamily(mime, family) && !inTable(kMisleadingAliases, mime))
        return true;
    const QMimeType type = database().mimeTypeForName(mime);
    if (!type.isValid())
        return false;
    const QString canonical = type.name();
    if (inFamily(canonical, family))
        return true;
    // A type that names itself as another kind of media is that kind only.
    if (inAnyMediaFamily(mime) || inAnyMediaFamily(canonical))
        return false;
    const QStringList aliases = type.aliases();
    for (const QString &alias : aliases) {
        if (inFamily(alias, family) && !inTable(kMisleadingAliases, alias))
            return true;
    }
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [&](const QString &ancestor) { return inFamily(ancestor, family); });
}

// The type of a special file, as the database names it; nothing for anything else.
std::optional<QString> specialType(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("inode/directory");
    if (S_ISCHR(mode))
        return QStringLiteral("inode/chardevice");
    if (S_ISBLK(mode))
        return QStringLiteral("inode/blockdevice");
    if (S_ISFIFO(mode))
        return QStringLiteral("inode/fifo");
    if (S_ISSOCK(mode))
        return QStringLiteral("inode/socket");
    return std::nullopt;
}

// By name first; by contents only when the name gives nothing or only the generic type. The
// contents are read from a descriptor that is checked to be a regular file, never by path: the
// path may have become a FIFO since it was looked at, and opening that would block.
QString typeOf(const QString &path)
{
    QMimeDatabase &db = database();
    // The string overload matches by name without touching the file.
    const QMimeType byName = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (byName.isValid() && !byName.isDefault())
        return byName.name();
    const std::unique_ptr<QFile> file = UserFile::open(path);
    if (!file)
        return kGeneric;
    const QMimeType byContents = db.mimeTypeForData(file.get());
    return byContents.isValid() ? byContents.name() : kGeneric;
}

} // namespace

namespace ContentTypes {

QString genericType()
{
    return kGeneric;
}

bool isKnown(const QString &mime)
{
    return !mime.isEmpty() && database().mimeTypeForName(mime).isValid();
}

QString typeForFile(const QString &path)
{
    if (path.isEmpty())
        return kGeneric;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (std::optional<QString> special = specialType(st.st_mode))
            return *special;
    }
    return typeOf(path);
}

QString typeForRegularFile(const QString &path)
{
    return path.isEmpty() ? kGeneric : typeOf(path);
}

QString typeForExtension(const QString &ext)
{
    if (ext.isEmpty() || ext.contains(QLatin1Char('/')))
        return {};
    const QList<QMimeType> types = database().mimeTypesForFileName(QStringLiteral("x.") + ext);
    return types.isEmpty() ? QString() : types.first().name();
}

QString description(const QString &mime)
{
    const QMimeType type = database().mimeTypeForName(mime);
    return type.isValid() ? type.comment() : QString();
}

bool conformsToImage(const QString &mime)
{
    return conformsToFamily(mime, "image/");
}

bool conformsToMovie(const QString &mime)
{
    return conformsToFamily(mime, "video/");
}

bool conformsToAudio(const QString &mime)
{
    return conformsToFamily(mime, "audio/");
}

bool isArchive(const QString &mime)
{
    const QStringList names = namesOf(mime, database().mimeTypeForName(mime));
    return std::any_of(names.begin(), names.end(), [](const QString &name) {
        return inTable(kArchiveTypes, name)
            || (name.startsWith(QLatin1String("application/"))
                && name.endsWith(QLatin1String(kCompressedTarSuffix.data(), qsizetype(kCompressedTarSuffix.size()))));
    });
}

bool isApplication(const QString &mime)
{
    const QStringList names = namesOf(mime, database().mimeTypeForName(mime));
    return std::any_of(names.begin(), names.end(),
                       [](const QString &name) { return inTable(kApplicationTypes, name); });
}

bool isPdf(const QString &mime)
{
    const QStringList names = namesOf(mime, database().mimeTypeForName(mime));
    return names.contains(QLatin1String("application/pdf"));
}

bool isText(const QString &mime)
{
    if (mime.startsWith(QLatin1String("text/")))
        return true;
    const QMimeType type = database().mimeTypeForName(mime);
    return type.isValid()
        && (type.name().startsWith(QLatin1String("text/")) || type.inherits(QStringLiteral("text/plain")));
}

QString iconName(const QString &mime)
{
    QMimeType type = database().mimeTypeForName(mime);
    if (!type.isValid())
        type = database().mimeTypeForName(kGeneric);
    const QString icon = type.iconName();
    return icon.isEmpty() ? type.genericIconName() : icon;
}

} // namespace ContentTypes
