/*
 * Stores the description, then passes that member to setWhat(), since the parameter is already
 * moved from.
 */
#include "shelf/model/ShelfDecodingError.h"

ShelfDecodingError::ShelfDecodingError(Kind kind, QString description)
    : m_kind(kind), m_description(std::move(description))
{
    setWhat(m_description);
}
