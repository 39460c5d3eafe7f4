/*
 * Builds the message for each kind of cache failure and passes it to the base class on
 * construction.
 */
#include "shelf/model/ShelfCacheError.h"

ShelfCacheError::ShelfCacheError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail))
{
    // Must follow the initialisers, since message() reads both members.
    setWhat(message());
}

QString ShelfCacheError::message() const
{
    switch (m_kind) {
    case Kind::cannotCreateFolder:
        return QStringLiteral("Couldn\u2019t create the folder for dropped images: %1").arg(m_detail);
    case Kind::cannotWrite:
        return QStringLiteral("Couldn\u2019t save the dropped image: %1").arg(m_detail);
    }
    return {};
}
