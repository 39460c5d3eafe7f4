#pragma once

#include "app/ShelfControl.h"
#include "shelf/feeds/ShelfFeeds.h"
#include "shelf/model/ShelfItem.h"
#include "shelf/windows/ShelfController.h"
#include "views/shell/ShelfEntryPoints.h"

// The shelf controller as the library window and the application reach it: the two sides
// live in folders that don't know each other, so the composition root joins them here.
// Installing the entry points also starts the shelves' feeds, once, after the controller's own.
class ShelfControllerBridge : public ShelfControl, public ShelfEntryPoints
{
public:
    ShelfControllerBridge(ShelfController &controller, ShelfFeeds *feeds = nullptr)
        : m_controller(controller), m_feeds(feeds)
    { }

    void addFiles(const QStringList &paths) override
    {
        QList<ShelfItem> items;
        for (const QString &path : paths)
            items.append(ShelfItem::file(path));
        if (!items.isEmpty())
            m_controller.add(items);
    }
    void toggleShelves() override { m_controller.toggle(); }
    void newShelf() override { m_controller.newShelf(); }
    void addClipboard() override { m_controller.addClipboard(); }
    void installSystemEntryPoints() override
    {
        if (m_controller.installed())
            return;
        m_controller.installSystemEntryPoints();
        if (m_feeds)
            m_feeds->start();
    }

private:
    ShelfController &m_controller;
    ShelfFeeds *m_feeds = nullptr;
};
