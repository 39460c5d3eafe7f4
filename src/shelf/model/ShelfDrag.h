#pragma once

#include <QString>

// The drag of an item tile inside a shelf. Its data is the item's id as upper-case UTF-8; a
// drop counts as a reorder only when it carries this type and comes from this process.
namespace ShelfDrag {

inline QString type()
{
    return QStringLiteral("app.kavvo.shelf-item");
}

} // namespace ShelfDrag
