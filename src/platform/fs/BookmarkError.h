#pragma once

#include "platform/core/AppError.h"

#include <QString>

// Why a bookmark could not be made or resolved into a folder.
class BookmarkError : public AppError
{
public:
    enum class Kind {
        unreadable, // the bookmark names no absolute path
        notFound,   // nothing is at the path, or it is not a folder
    };

    // `name` is the folder's name, for notFound.
    explicit BookmarkError(Kind kind, QString name = {});

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }
    // The text shown to the user.
    QString message() const override;

    bool operator==(const BookmarkError &other) const { return m_kind == other.m_kind && m_name == other.m_name; }

private:
    Kind m_kind;
    QString m_name;
};
