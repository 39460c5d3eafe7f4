/*
 * Turns the kind of failure into a sentence for the user, also set as what() at construction.
 */
#include "shelf/model/ShelfShareError.h"

ShelfShareError::ShelfShareError(Kind kind) : m_kind(kind)
{
    setWhat(message());
}

QString ShelfShareError::message() const
{
    switch (m_kind) {
    case Kind::noMailProgram:
        return QStringLiteral(
            "Couldn't start an email with the files. Set up a mail program, or drag the files into one.");
    }
    return {};
}
