/*
 * Judges paths in a watched folder by name, and looks on disk for unfinished downloads beside a
 * file. Both tests share one list of lower-case extensions, and a trailing slash on a path or
 * folder makes no difference to isCandidate().
 */
#include "shelf/feeds/ArrivalFilter.h"

#include <QFile>

#include <sys/stat.h>

namespace ArrivalFilter {

namespace {

QString withoutTrailingSlash(const QString &path)
{
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

} // namespace

const QStringList &partialExtensions()
{
    static const QStringList extensions{
        QStringLiteral("crdownload"), QStringLiteral("download"),   QStringLiteral("part"),
        QStringLiteral("partial"),    QStringLiteral("opdownload"), QStringLiteral("tmp"),
        QStringLiteral("downloading"),
    };
    return extensions;
}

bool isCandidate(const QString &path, const QString &folder)
{
    const QString file = withoutTrailingSlash(path);
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || file.left(slash) != withoutTrailingSlash(folder))
        return false;
    const QString name = file.mid(slash + 1);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1String("~$")))
        return false;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The last extension decides: "report.pdf.part" is refused and "part.pdf" passes. A name
    // without a dot passes too.
    return dot <= 0 || !partialExtensions().contains(name.mid(dot + 1).toLower());
}

bool hasPartialSibling(const QString &path)
{
    for (const QString &extension : partialExtensions()) {
        struct stat status;
        // lstat() doesn't follow links, so a dangling link with such a name also counts.
        if (::lstat(QFile::encodeName(path + QLatin1Char('.') + extension).constData(), &status) == 0)
            return true;
    }
    return false;
}

} // namespace ArrivalFilter
