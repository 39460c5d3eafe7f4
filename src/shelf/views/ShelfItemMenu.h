#pragma once

#include <functional>

class QMenu;
class QWidget;
class ShelfStore;
struct ShelfItem;

// The context menu of a shelf tile: the entries of its kind, then the removal. A file offers
// Open, Preview, Show in Folder, Copy File and Rename…; a link Open in Browser, Copy Link and
// Rename…; a text Open Note and Copy Text. The removal takes the whole selection when the item
// is one of several selected ("Remove 2 from Shelf"), else the item alone. Plain entries: no
// icons, no shortcuts.
class ShelfItemMenu
{
public:
    // What the entries do beyond the shelf's own operations.
    struct Actions
    {
        std::function<void(const ShelfItem &)> preview;
        std::function<void(const ShelfItem &)> reveal;
        std::function<void(const ShelfItem &)> rename;
        std::function<void(const ShelfItem &)> openNote;
    };

    // Builds the menu from the shelf's state now; the caller pops it up (it deletes itself once
    // closed when popped up with WA_DeleteOnClose).
    static QMenu *build(ShelfStore &shelf, const ShelfItem &item, const Actions &actions, QWidget *parent);
};
