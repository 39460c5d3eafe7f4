/*
 * Extends Qt's global icon lookup once per process, keeping the search paths already set ahead of
 * those it adds.
 */
#include "platform/desktop/IconTheme.h"

#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

namespace IconTheme {

void ensureSetUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QStringList paths = QIcon::themeSearchPaths();
    // Finds each existing "icons" folder in the data directories, the user's before the system's;
    // those already listed aren't added twice.
    const QStringList dataFolders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                              QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString &folder : dataFolders) {
        if (!paths.contains(folder))
            paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // "hicolor" is the bare base theme that others build on, so it counts as no theme named; any
    // other name is kept.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

} // namespace IconTheme
