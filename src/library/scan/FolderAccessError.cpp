/*
 * Builds the text of a folder access failure at construction, from its kind and, for a denied
 * folder, its path.
 */
#include "library/scan/FolderAccessError.h"

FolderAccessError::FolderAccessError(Kind kind, QString path) : m_kind(kind), m_path(std::move(path))
{
    // Inside a constructor this virtual call runs this class's own message(), which reads m_kind
    // and m_path.
    setWhat(message());
}

QString FolderAccessError::message() const
{
    switch (m_kind) {
    case Kind::accessDenied:
        return QStringLiteral("Cannot access ") + m_path + QLatin1Char('.');
    case Kind::cancelled:
        return QStringLiteral("Folder selection was cancelled.");
    case Kind::bookmarkFailed:
        return QStringLiteral("Could not save access to this folder.");
    case Kind::staleBookmark:
        return QStringLiteral("Kavvo needs permission to this folder again.");
    }
    return {};
}
