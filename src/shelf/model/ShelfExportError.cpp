/*
 * Words the failure from its kind and name, once for setWhat() at construction and again for each
 * message() call.
 */
#include "shelf/model/ShelfExportError.h"

ShelfExportError::ShelfExportError(Kind kind, QString name) : m_kind(kind), m_name(std::move(name))
{
    // Must follow the member initialisers, because message() reads both members.
    setWhat(message());
}

QString ShelfExportError::message() const
{
    switch (m_kind) {
    case Kind::unreadable:
        return QStringLiteral("Couldn't read \"%1\".").arg(m_name);
    case Kind::cannotEncode:
        return QStringLiteral("Couldn't convert \"%1\" with this preset.").arg(m_name);
    case Kind::cannotWrite:
        return QStringLiteral("Couldn't save \"%1\".").arg(m_name);
    }
    return {};
}
