#pragma once

#include <QStringList>

// The shelves, as the library window reaches them: its "Add to Shelf" puts files on the
// controller's target shelf and shows it; its menu commands and toolbar show or hide the
// shelves, make a new one and add what the clipboard holds.
class ShelfControl
{
public:
    virtual ~ShelfControl() = default;
    virtual void addFiles(const QStringList &paths) = 0;
    // Show or Hide Shelves.
    virtual void toggleShelves() = 0;
    virtual void newShelf() = 0;
    // Add Clipboard to Shelf.
    virtual void addClipboard() = 0;
};
