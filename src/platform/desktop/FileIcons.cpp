/*
 * Turns a content type into an icon by trying theme names from specific to generic, then the
 * widget style, and remembers the result under the type's name. The theme search paths are set up
 * before the first lookup.
 */
#include "platform/desktop/FileIcons.h"

#include "platform/core/ContentTypes.h"
#include "platform/desktop/IconTheme.h"

#include <QApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QStyle>

namespace FileIcons {

QIcon icon(const QString &mime)
{
    // Never destroyed: icons must not outlive the application object in a static destructor.
    static auto *const cache = new QHash<QString, QIcon>;
    if (const auto found = cache->constFind(mime); found != cache->cend())
        return *found;

    IconTheme::ensureSetUp();
    QIcon result;
    // An unknown name gives an invalid type, whose generic icon name is then skipped as empty.
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    for (const QString &name : {ContentTypes::iconName(mime), type.isValid() ? type.genericIconName() : QString(),
                                QStringLiteral("text-x-generic")}) {
        // Asking first lets a name the theme lacks pass on to the next: "image/png" can still fall
        // to "image-x-generic".
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
            result = QIcon::fromTheme(name);
            break;
        }
    }
    if (result.isNull()) {
        // Only a widgets application has a style, so the cast keeps a plain QGuiApplication out.
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
            const bool folder = mime == QLatin1String("inode/directory");
            result = app->style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        }
    }
    cache->insert(mime, result);
    return result;
}

} // namespace FileIcons
