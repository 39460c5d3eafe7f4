#pragma once

#include "app/ShelfControl.h"
#include "clipboard/ClipboardFeature.h"
#include "shelf/ShelfFeature.h"
#include "shelf/model/ShelfItem.h"
#include "shelf/windows/ShelfController.h"
#include "views/shell/ShelfEntryPoints.h"

// The shelves as the library window and the application reach them: the two sides live in
// folders that don't know each other, so the composition root joins them here. Installing the
// entry points starts the shelves, then the clipboard history, once.
class ShelfControllerBridge : public ShelfControl, public ShelfEntryPoints
{
public:
    ShelfControllerBridge(ShelfFeature &shelves, ClipboardFeature &clipboard)
        : m_shelves(shelves), m_clipboard(clipboard)
    { }

    void addFiles(const QStringList &paths) override
    {
        QList<ShelfItem> items;
        for (const QString &path : paths)
            items.append(ShelfItem::file(path));
        if (!items.isEmpty())
            m_shelves.controller().add(items);
    }
    void toggleShelves() override { m_shelves.controller().toggle(); }
    void newShelf() override { m_shelves.controller().newShelf(); }
    void addClipboard() override { m_shelves.controller().addClipboard(); }
    void installSystemEntryPoints() override
    {
        m_shelves.start();
        m_clipboard.start();
    }

private:
    ShelfFeature &m_shelves;
    ClipboardFeature &m_clipboard;
};
