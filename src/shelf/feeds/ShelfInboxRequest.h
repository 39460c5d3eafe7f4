#pragma once

#include "shelf/model/ShelfItem.h"

// What one kavvo: URL asks for.
struct ShelfInboxRequest
{
    enum class Kind {
        add,              // put one link or one text on the target shelf
        newShelf,         // open a new, empty shelf
        sharedPasteboard, // take the items of the share spool
    };

    Kind kind = Kind::newShelf;
    ShelfItem::Content content; // for add

    static ShelfInboxRequest add(ShelfItem::Content content) { return {Kind::add, std::move(content)}; }
    static ShelfInboxRequest makeNewShelf() { return {Kind::newShelf, {}}; }
    static ShelfInboxRequest sharedPasteboard() { return {Kind::sharedPasteboard, {}}; }

    bool operator==(const ShelfInboxRequest &other) const
    {
        return kind == other.kind && (kind != Kind::add || content == other.content);
    }
};
