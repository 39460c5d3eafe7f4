/*
 * Works out the last component first and looks for the extension only there, so a dot in a
 * folder's name never counts.
 */
#include "platform/core/PathRules.h"

namespace PathRules {

QString lastComponent(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    if (end == 0)
        return path.isEmpty() ? QString() : QStringLiteral("/");
    // For "/a/b/", `end` is 4 and `slash` is 2, giving "b"; with no slash, -1 starts the name at
    // 0.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QString pathExtension(const QString &pathOrName)
{
    const QString name = lastComponent(pathOrName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

} // namespace PathRules
