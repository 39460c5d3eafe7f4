/*
 * Turns a folder the user picks into a lasting bookmark, and a stored bookmark back into an open
 * folder. pickFolder() leaves the open folders alone; startAccess() resolves a bookmark, checks
 * that its folder can be listed and records it in m_activeURLs, from which url(), stopAccess() and
 * stopAll() work. An entry is added only once Bookmark::startAccessing() has succeeded and is
 * taken out just before the matching stopAccessing(), so the two calls stay paired.
 */
#include "library/scan/FolderAccessService.h"

#include "library/scan/FolderAccessError.h"
#include "platform/core/PathRules.h"
#include "platform/core/Paths.h"
#include "platform/desktop/FolderChooser.h"
#include "platform/desktop/FolderChooserLinux.h"
#include "platform/fs/Bookmark.h"
#include "platform/fs/BookmarkError.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

const QString kPrompt = QStringLiteral("Choose Folder");
const QString kMessage = QStringLiteral("Kavvo only indexes folders you select.");

enum class Readability { readable, missing, denied };

// Whether the folder at `path` can be listed. Other failures are left to the scan, which
// reports a folder it cannot read.
Readability readability(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info = {};
    // stat() follows symbolic links, so a link to a folder passes; a plain file at the path counts
    // as missing.
    if (::stat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Readability::missing;
    DIR *dir = ::opendir(encoded.constData());
    if (dir) {
        ::closedir(dir);
        return Readability::readable;
    }
    if (errno == EACCES || errno == EPERM)
        return Readability::denied;
    // The folder can vanish between stat() and opendir().
    if (errno == ENOENT || errno == ENOTDIR)
        return Readability::missing;
    return Readability::readable;
}

} // namespace

FolderAccessService::FolderAccessService(FolderChooser &chooser) : m_chooser(chooser)
{ }

FolderAccessService::FolderAccessService() : FolderAccessService(std::make_unique<FolderChooserLinux>())
{ }

// m_ownChooser is declared before m_chooser and so is set first; the reference is bound to the
// object it owns.
FolderAccessService::FolderAccessService(std::unique_ptr<FolderChooser> chooser)
    : m_ownChooser(std::move(chooser)), m_chooser(*m_ownChooser)
{ }

FolderAccessService::~FolderAccessService() = default;

QCoro::Task<ResolvedFolder> FolderAccessService::pickFolder(bool suggesting)
{
    FolderChooser::Request request{kPrompt, kMessage, std::nullopt};
    if (suggesting)
        request.startFolder = Paths::downloadsDir();
    const QFuture<std::optional<QString>> choice = m_chooser.chooseFolder(request);
    // Awaited as a plain future: a dialog torn down unanswered leaves it without a result.
    co_await QFuture<void>(choice);
    // result() needs a result to be there, so the count is checked first; no result and an empty
    // path both end as a cancellation.
    const std::optional<QString> chosen = choice.resultCount() > 0 ? choice.result() : std::nullopt;
    if (!chosen || chosen->isEmpty())
        throw FolderAccessError(FolderAccessError::Kind::cancelled);

    const std::optional<QByteArray> bookmark = Bookmark::create(*chosen);
    if (!bookmark)
        throw BookmarkError(BookmarkError::Kind::unreadable);
    // The bookmark is made from the path as chosen, the address and name from the cleaned one:
    // "/data/Docs/" becomes "/data/Docs".
    const QString path = QDir::cleanPath(*chosen);
    co_return ResolvedFolder{QUrl::fromLocalFile(path), *bookmark, PathRules::lastComponent(path)};
}

FolderAccessService::Access FolderAccessService::startAccess(const QUuid &rootID, const QByteArray &bookmarkData)
{
    // Closed before anything can throw, so a failed start leaves the root with no access, not with
    // its earlier one.
    stopAccess(rootID);

    const std::optional<QString> path = Bookmark::resolve(bookmarkData);
    if (!path)
        throw BookmarkError(BookmarkError::Kind::unreadable);
    switch (readability(*path)) {
    case Readability::missing:
        throw BookmarkError(BookmarkError::Kind::notFound, PathRules::lastComponent(*path));
    case Readability::denied:
        throw FolderAccessError::accessDenied(*path);
    case Readability::readable:
        break;
    }
    if (!Bookmark::startAccessing(*path))
        throw FolderAccessError::accessDenied(*path);

    const QUrl url = QUrl::fromLocalFile(*path);
    m_activeURLs.insert(rootID, url);
    return Access{url, std::nullopt};
}

void FolderAccessService::stopAccess(const QUuid &rootID)
{
    const auto open = m_activeURLs.constFind(rootID);
    if (open == m_activeURLs.cend())
        return;
    // Copied out first, because erasing the entry invalidates the iterator.
    const QString path = open->toLocalFile();
    m_activeURLs.erase(open);
    Bookmark::stopAccessing(path);
}

void FolderAccessService::stopAll()
{
    // A copy of the keys, since stopAccess() removes entries from the hash during the loop.
    const QList<QUuid> roots = m_activeURLs.keys();
    for (const QUuid &rootID : roots)
        stopAccess(rootID);
}

std::optional<QUrl> FolderAccessService::url(const QUuid &rootID) const
{
    const auto open = m_activeURLs.constFind(rootID);
    if (open == m_activeURLs.cend())
        return std::nullopt;
    return *open;
}
