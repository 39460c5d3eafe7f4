/*
 * Copies a file or folder tree by recursion that reports failure by throwing. copyItem refuses a
 * taken target and starts a Copier, whose copy() recreates a link, streams a file or enters a
 * folder, where copyFolder calls copy() again for each entry. The first ShelfExportError unwinds
 * the whole recursion to copyItem, which removes what stands at the target and returns the error.
 */
#include "shelf/export/FileCopy.h"

#include "platform/core/PathRules.h"
#include "platform/core/UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace FileCopy {

namespace {

using Kind = ShelfExportError::Kind;

class Copier
{
public:
    Copier(const QString &source, Links links) : m_sourceName(PathRules::lastComponent(source)), m_links(links) { }

    // Throws ShelfExportError.
    void copy(const QString &source, const QString &target)
    {
        const QFileInfo info(source);
        // Asked before exists(), which follows links: a dangling link would otherwise count as
        // missing, though it can be kept.
        if (info.isSymLink()) {
            if (m_links == Links::kept) {
                // symLinkTarget() is absolute, so a link in /x to "b" becomes a link to /x/b, even
                // when b is copied along.
                if (!QFile::link(info.symLinkTarget(), target))
                    throw cannotWrite();
                return;
            }
            // exists() and the type follow the link; a dangling link or a loop of links exists
            // as nothing.
            if (!info.exists() || !(info.isDir() || info.isFile()))
                throw unreadable(source);
        } else if (!info.exists()) {
            throw cannotWrite();
        }
        if (info.isDir())
            copyFolder(info, target);
        else if (info.isFile())
            copyFile(source, target);
        else
            throw unreadable(source); // a FIFO, device or socket
    }

private:
    void copyFolder(const QFileInfo &info, const QString &target)
    {
        // A folder reached again through a link inside itself would be copied for ever.
        const QString real = info.canonicalFilePath();
        if (real.isEmpty() || m_open.contains(real))
            throw unreadable(info.filePath());
        // An unreadable folder would list as empty and pass for a complete copy.
        if (!info.isReadable() || !info.isExecutable())
            throw unreadable(info.filePath());
        if (!QDir().mkdir(target))
            throw cannotWrite();
        m_open.insert(real);
        // QDir::System brings in dangling links and special files, so copy() decides about them
        // instead of the listing dropping them silently.
        const QFileInfoList entries =
            QDir(info.filePath())
                .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries)
            copy(entry.filePath(), target + QLatin1Char('/') + entry.fileName());
        // Only folders on the current path stay in the set, so two sibling links to one folder are
        // both copied.
        m_open.remove(real);
    }

    void copyFile(const QString &source, const QString &target)
    {
        const std::unique_ptr<QFile> in = UserFile::open(source);
        if (!in)
            throw unreadable(source);
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw cannotWrite();
        constexpr qint64 kChunk = 1024 * 1024;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 read = in->read(buffer.data(), kChunk);
            if (read < 0)
                throw unreadable(source);
            if (read == 0)
                break;
            if (out.write(buffer.constData(), read) != read)
                throw cannotWrite();
        }
        // QFile buffers writes, so a full disk may show only here; the destructor would swallow
        // that error.
        if (!out.flush())
            throw cannotWrite();
        out.setPermissions(QFileInfo(source).permissions());
    }

    ShelfExportError cannotWrite() const { return ShelfExportError(Kind::cannotWrite, m_sourceName); }
    static ShelfExportError unreadable(const QString &path)
    {
        return ShelfExportError(Kind::unreadable, PathRules::lastComponent(path));
    }

    const QString m_sourceName;
    const Links m_links;
    QSet<QString> m_open; // the real paths of the folders being copied, outermost first
};

} // namespace

std::optional<ShelfExportError> copyItem(const QString &source, const QString &target, Links links)
{
    // exists() follows links and misses a dangling one, which still occupies the name.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return ShelfExportError(Kind::cannotWrite, PathRules::lastComponent(source));
    try {
        Copier(source, links).copy(source, target);
        return std::nullopt;
    } catch (const ShelfExportError &error) {
        // A link is removed as a link: removeRecursively() would delete the contents of the folder
        // it points to.
        const QFileInfo made(target);
        if (made.isDir() && !made.isSymLink())
            QDir(target).removeRecursively();
        else if (made.exists() || made.isSymLink())
            QFile::remove(target);
        return error;
    }
}

} // namespace FileCopy
