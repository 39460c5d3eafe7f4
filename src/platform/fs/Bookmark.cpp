/*
 * Turns absolute paths into UTF-8 tokens and back, and counts the open accesses to each path.
 * create() and resolve() apply the same path check and cleaning. The counts sit in one static
 * table without a lock, keyed by the exact string, so a start and its stop must spell the path
 * alike.
 */
#include "platform/fs/Bookmark.h"

#include <QDir>
#include <QHash>
#include <QStringDecoder>
#include <QUrl>

namespace {

QHash<QString, int> &openAccesses()
{
    static QHash<QString, int> counts;
    return counts;
}

bool isUsablePath(const QString &path)
{
    // A null character would cut the path short in C file calls.
    return !path.isEmpty() && path.startsWith(QLatin1Char('/')) && !path.contains(QChar(u'\0'));
}

} // namespace

namespace Bookmark {

std::optional<QByteArray> create(const QString &path)
{
    if (!isUsablePath(path))
        return std::nullopt;
    return QDir::cleanPath(path).toUtf8();
}

std::optional<QString> resolve(const QByteArray &bookmark)
{
    if (bookmark.isEmpty())
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bookmark);
    if (utf8.hasError())
        return std::nullopt;
    if (text.startsWith(QLatin1String("file:"))) {
        const QUrl url(text);
        if (!url.isValid() || !url.isLocalFile())
            return std::nullopt;
        text = url.toLocalFile();
    }
    if (!isUsablePath(text))
        return std::nullopt;
    return QDir::cleanPath(text);
}

bool startAccessing(const QString &path)
{
    ++openAccesses()[path];
    return true;
}

void stopAccessing(const QString &path)
{
    auto open = openAccesses().find(path);
    if (open == openAccesses().end())
        return;
    // Started twice and stopped once leaves 1; the next stop removes the entry.
    if (--open.value() <= 0)
        openAccesses().erase(open);
}

int openAccessCount(const QString &path)
{
    return openAccesses().value(path, 0);
}

} // namespace Bookmark
