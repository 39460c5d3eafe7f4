/*
 * Finds the icon a desktop file names, either as an absolute path or as a name in the icon theme.
 * Results are kept by desktop file path for the life of the process, so a later edit of the file
 * goes unseen.
 */
#include "platform/desktop/ApplicationIcons.h"

#include "platform/desktop/IconTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace ApplicationIcons {

QString iconKey(const QByteArray &desktopFile)
{
    bool inEntry = false;
    for (const QByteArray &rawLine : desktopFile.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Any other header turns this off again, so an `Icon` line in an action's section is
            // not taken.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf('=');
        // The whole key is compared, so a localized `Icon[de]` is passed over, while "Icon =
        // editor" gives "editor".
        if (equals < 0 || line.left(equals).trimmed() != "Icon")
            continue;
        return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return {};
}

QIcon icon(const QString &desktopFilePath)
{
    // Never destroyed: icons must not outlive the application object in a static destructor.
    static auto *const cache = new QHash<QString, QIcon>;
    if (const auto found = cache->constFind(desktopFilePath); found != cache->cend())
        return *found;

    QIcon result;
    QFile file(desktopFilePath);
    // Desktop files are small; a large one is not a desktop file.
    constexpr qint64 kMaxBytes = 256 * 1024;
    if (file.size() <= kMaxBytes && file.open(QIODevice::ReadOnly)) {
        const QString name = iconKey(file.read(kMaxBytes));
        if (QDir::isAbsolutePath(name)) {
            if (QFileInfo(name).isFile())
                result = QIcon(name);
        } else if (!name.isEmpty()) {
            IconTheme::ensureSetUp();
            if (QIcon::hasThemeIcon(name))
                result = QIcon::fromTheme(name);
        }
    }
    // A null icon is stored as well, so a failed lookup is not repeated.
    cache->insert(desktopFilePath, result);
    return result;
}

} // namespace ApplicationIcons
