#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

constexpr QLatin1String kAppFolder("Kavvo");

// An absolute XDG base folder from the environment, or empty when unset, empty or relative
// (the XDG base directory rules say relative values are to be ignored).
QString xdgFolder(const char *variable)
{
    const QString value = QFile::decodeName(qgetenv(variable));
    if (value.isEmpty() || QDir::isRelativePath(value))
        return {};
    return QDir::cleanPath(value);
}

QString homeRelative(const char *relative)
{
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(relative));
}

// QStandardPaths reads HOME and the XDG variables at every call on Unix (nothing is cached),
// so a test that points them elsewhere is seen at once.
QString baseFolder(QStandardPaths::StandardLocation location, const char *fallback)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return folder.isEmpty() ? homeRelative(fallback) : folder;
}

} // namespace

namespace Paths {

QString dataDir()
{
    return baseFolder(QStandardPaths::GenericDataLocation, ".local/share") + QLatin1Char('/') + kAppFolder;
}

QString cacheDir()
{
    return baseFolder(QStandardPaths::GenericCacheLocation, ".cache") + QLatin1Char('/') + kAppFolder;
}

QString configDir()
{
    return baseFolder(QStandardPaths::GenericConfigLocation, ".config") + QLatin1Char('/') + kAppFolder;
}

QString settingsFile()
{
    return configDir() + QStringLiteral("/Kavvo.conf");
}

QString runtimeDir()
{
    QString base = xdgFolder("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/kavvo");
}

QString downloadsDir()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? homeRelative("Downloads") : folder;
}

QString tempDir()
{
    return QDir::tempPath();
}

bool ensureDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;

    // Walk down from the root, creating each missing level with 0700. QDir::mkpath can't set
    // a mode, and creating then chmod-ing would leave a window with the umask's mode.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (const QString &part : parts) {
        prefix += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(prefix);
        struct stat st;
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

} // namespace Paths
