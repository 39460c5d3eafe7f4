/*
 * Builds the user-facing text from an error's kind and detail, once at construction for the base
 * class and again on each message() call.
 */
#include "library/actions/FileActionError.h"

FileActionError::FileActionError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail))
{
    // Has to follow the member initializers, since message() reads both; inside the constructor
    // the call resolves to this class's version.
    setWhat(message());
}

QString FileActionError::message() const
{
    switch (m_kind) {
    case Kind::missing:
        return QStringLiteral("This file is no longer at this location.");
    case Kind::changed:
        return QStringLiteral("This file changed after it was indexed. Refresh it before moving it to Trash.");
    case Kind::trashFailed:
        return QStringLiteral("Couldn\u2019t move it to Trash. ") + m_detail;
    case Kind::putBackBlocked:
        return QStringLiteral("Couldn\u2019t put \u201C") + m_detail
            + QStringLiteral("\u201D back: a file with that name is already there.");
    case Kind::openFailed:
        return QStringLiteral("Could not open this file.");
    }
    // Without a default label above, compilers can warn when a new kind lacks a text.
    return {};
}
