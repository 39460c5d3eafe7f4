/*
 * Builds the user's text for each kind of error and hands it to the base class at construction.
 */
#include "platform/fs/BookmarkError.h"

BookmarkError::BookmarkError(Kind kind, QString name) : m_kind(kind), m_name(std::move(name))
{
    // Runs after the members are set, because message() reads them.
    setWhat(message());
}

QString BookmarkError::message() const
{
    switch (m_kind) {
    case Kind::unreadable:
        return QStringLiteral("The file couldn’t be opened because it isn’t in the correct format.");
    case Kind::notFound:
        return QStringLiteral("The folder “%1” couldn’t be found.").arg(m_name);
    }
    return {};
}
