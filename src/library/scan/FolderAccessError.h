#pragma once

#include "platform/core/AppError.h"

#include <QString>

// Why a library folder could not be chosen or opened.
class FolderAccessError : public AppError
{
public:
    enum class Kind { accessDenied, cancelled, bookmarkFailed, staleBookmark };

    // `path` is the folder's path, for accessDenied.
    explicit FolderAccessError(Kind kind, QString path = {});
    static FolderAccessError accessDenied(const QString &path) { return FolderAccessError(Kind::accessDenied, path); }

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    // The text shown to the user.
    QString message() const override;

    bool operator==(const FolderAccessError &other) const { return m_kind == other.m_kind && m_path == other.m_path; }

private:
    Kind m_kind;
    QString m_path;
};
