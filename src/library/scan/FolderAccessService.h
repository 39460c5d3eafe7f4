#pragma once

#include "library/scan/ResolvedFolder.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

class FolderChooser;

// The one place that asks the user for a library folder and that opens and closes access to
// the folders of the library's roots: at most one open access per root, kept until it is
// stopped. Used on the GUI thread only. Dropping the service closes nothing.
class FolderAccessService
{
public:
    // An opened root folder.
    struct Access
    {
        QUrl url;
        // A new bookmark to store in place of a stale one; bookmarks here never go stale.
        std::optional<QByteArray> refreshedBookmark;
    };

    explicit FolderAccessService(FolderChooser &chooser);
    // Uses a folder dialog of the desktop's of its own.
    FolderAccessService();
    ~FolderAccessService();

    // Asks the user for a folder, starting in the Downloads folder when `suggesting`.
    // Throws FolderAccessError::cancelled when the user cancels, and BookmarkError when the
    // choice cannot be kept.
    QCoro::Task<ResolvedFolder> pickFolder(bool suggesting = true);

    // Closes the root's earlier access, if any, then opens its folder from the stored bookmark.
    // Throws BookmarkError when the bookmark names no folder that is there, and
    // FolderAccessError::accessDenied when the folder cannot be read.
    Access startAccess(const QUuid &rootID, const QByteArray &bookmarkData);

    // Closes the root's access; nothing when it has none.
    void stopAccess(const QUuid &rootID);
    // Closes every open access.
    void stopAll();

    // The folder of a root whose access is open.
    std::optional<QUrl> url(const QUuid &rootID) const;

private:
    explicit FolderAccessService(std::unique_ptr<FolderChooser> chooser);

    const std::unique_ptr<FolderChooser> m_ownChooser; // when none is handed in
    FolderChooser &m_chooser;
    QHash<QUuid, QUrl> m_activeURLs;
};
