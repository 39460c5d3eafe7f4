#include "platform/core/ContentTypes.h"

#include "platform/core/UserFile.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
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

// The type the database gives the name, by its glob patterns alone (the string overload never
// touches the file); empty when the name gives nothing or only the generic type.
QString typeByNameUncached(const QString &path)
{
    const QMimeType byName = database().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return byName.isValid() && !byName.isDefault() ? byName.name() : QString();
}

// Matching a name against the glob patterns is costly (a lock, a search of the database, a
// regular expression built for each unusual pattern) and most names of a folder share their
// extension, so the answers are kept by the tail of the name that decides them.
//
// The patterns of the form "*S", where S has no wildcard and either begins with a dot or has
// none ("*.pdf", "*.tar.gz", "*~"), see only the end of a name. For them, a name is decided
// by its last dotted part (".pdf"), or a longer one (".tar.gz") when some such pattern ends
// with a longer text ending in that part; every name with that tail gets the same answer.
// Every other pattern ("Makefile", "README*", "*.so.[0-9]*") may look at the whole name: a
// name that any of them could match is looked up on its own, as is one whose deciding tail is
// the whole name. A name without a dot that neither they nor a tail like "*~" can match has no
// type by name at all.
class NameTypeCache
{
public:
    static NameTypeCache &instance()
    {
        static NameTypeCache cache; // built once, thread-safe
        return cache;
    }

    QString typeByName(const QString &path)
    {
        if (!m_usable)
            return typeByNameUncached(path);
        const QStringView name = QStringView(path).sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (m_wholeName.match(name).hasMatch())
            return typeByNameUncached(path);
        if (!name.contains(QLatin1Char('.'))) {
            // Only the tails without a dot could match it; when none does, no pattern does.
            const bool tailMatches =
                std::any_of(m_undottedTails.cbegin(), m_undottedTails.cend(),
                            [&](const QString &tail) { return name.endsWith(tail, Qt::CaseInsensitive); });
            return tailMatches ? typeByNameUncached(path) : QString();
        }
        const std::optional<QString> key = keyOf(name);
        if (!key)
            return typeByNameUncached(path);
        // Each thread keeps what it has asked for, so that threads typing files side by side do
        // not queue for the shared table at every file.
        thread_local QHash<QString, QString> local;
        if (const auto known = local.constFind(*key); known != local.cend())
            return *known;
        QString type;
        bool shared = false;
        {
            const QMutexLocker lock(&m_mutex);
            const auto known = m_types.constFind(*key);
            if (known != m_types.cend()) {
                type = *known;
                shared = true;
            }
        }
        if (!shared) {
            type = typeByNameUncached(path);
            const QMutexLocker lock(&m_mutex);
            if (m_types.size() < kMaxKeys)
                m_types.insert(*key, type);
        }
        if (local.size() < kMaxKeys)
            local.insert(*key, type);
        return type;
    }

private:
    // Enough for every extension a home folder holds; names past it are looked up uncached.
    static constexpr qsizetype kMaxKeys = 8192;

    NameTypeCache()
    {
        const std::optional<QStringList> globs = allGlobPatterns();
        if (!globs)
            return; // every name is looked up on its own
        QStringList wholeNamePatterns;
        for (const QString &glob : *globs) {
            const QString lower = glob.toLower(); // compared without case, conservatively
            if (isTailPattern(lower)) {
                // Every shorter dotted tail of the pattern's text may need to grow.
                const QStringView text = QStringView(lower).sliced(1);
                if (!text.contains(QLatin1Char('.')))
                    m_undottedTails.append(text.toString());
                for (qsizetype dot = text.indexOf(QLatin1Char('.'), 1); dot > 0;
                     dot = text.indexOf(QLatin1Char('.'), dot + 1))
                    m_extendable.insert(text.sliced(dot).toString());
            } else {
                wholeNamePatterns.append(
                    QStringLiteral("(?:%1)").arg(QRegularExpression::wildcardToRegularExpression(lower)));
            }
        }
        m_undottedTails.removeDuplicates();
        // Case-insensitive whatever the pattern says: a name wrongly thought to match is only
        // looked up uncached.
        m_wholeName.setPattern(wholeNamePatterns.join(QLatin1Char('|')));
        m_wholeName.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        m_wholeName.optimize();
        m_usable = m_wholeName.isValid();
    }

    // Every glob pattern of the shared MIME folders the database reads, from the "globs2" list
    // that each folder's index is made with alongside (asking the database for each type's
    // patterns would read hundreds of files). More patterns than the database uses only make
    // the cache more careful; so nothing when a folder has no readable list or a line does not
    // read as "weight:type:pattern[:flags]".
    static std::optional<QStringList> allGlobPatterns()
    {
        const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                              QStringLiteral("mime"), QStandardPaths::LocateDirectory);
        if (folders.isEmpty())
            return std::nullopt;
        QStringList patterns;
        for (const QString &folder : folders) {
            QFile list(folder + QStringLiteral("/globs2"));
            if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
                return std::nullopt;
            while (!list.atEnd()) {
                const QString line = QString::fromUtf8(list.readLine()).trimmed();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                const QStringList fields = line.split(QLatin1Char(':'));
                if (fields.size() < 3 || fields.size() > 4 || fields.at(2).isEmpty())
                    return std::nullopt;
                patterns.append(fields.at(2));
            }
        }
        return patterns;
    }

    static bool isTailPattern(const QString &glob)
    {
        if (!glob.startsWith(QLatin1Char('*')))
            return false;
        const QStringView text = QStringView(glob).sliced(1);
        const bool wildcard = text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))
            || text.contains(QLatin1Char('[')) || text.contains(QLatin1Char('\\'));
        return !wildcard && (text.startsWith(QLatin1Char('.')) || !text.contains(QLatin1Char('.')));
    }

    // The tail that decides the type of a name with a dot that no whole-name pattern matches,
    // or nothing when the name must be looked up on its own.
    std::optional<QString> keyOf(QStringView name) const
    {
        qsizetype start = name.lastIndexOf(QLatin1Char('.'));
        while (start > 0 && m_extendable.contains(name.sliced(start).toString().toLower())) {
            const qsizetype previous = name.lastIndexOf(QLatin1Char('.'), start - 1);
            if (previous < 0)
                break;
            start = previous;
        }
        // The database does not let a pattern's "*" match nothing (".tar.gz" is no compressed
        // tar), so a tail that is the whole name would answer for other names wrongly.
        if (start == 0)
            return std::nullopt;
        return name.sliced(start).toString();
    }

    bool m_usable = false;
    QRegularExpression m_wholeName;
    QStringList m_undottedTails; // lower case, as in "*~"
    QSet<QString> m_extendable;  // lower-case dotted tails that a longer tail pattern ends with
    QMutex m_mutex;
    QHash<QString, QString> m_types; // by deciding tail
};

// By name first; by contents only when the name gives nothing or only the generic type. The
// contents are read from a descriptor that is checked to be a regular file, never by path: the
// path may have become a FIFO since it was looked at, and opening that would block.
QString typeOf(const QString &path)
{
    const QString byName = NameTypeCache::instance().typeByName(path);
    if (!byName.isEmpty())
        return byName;
    const std::unique_ptr<QFile> file = UserFile::open(path);
    if (!file)
        return kGeneric;
    const QMimeType byContents = database().mimeTypeForData(file.get());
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

QString typeForName(const QString &name)
{
    return name.isEmpty() ? QString() : NameTypeCache::instance().typeByName(name);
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
    if (!type.isValid())
        return {};
    // Some descriptions in the database start in lower case ("unknown", "plain text document"):
    // shown as a label of their own, they start with a capital.
    QString comment = type.comment();
    if (!comment.isEmpty())
        comment[0] = comment[0].toUpper();
    return comment;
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
