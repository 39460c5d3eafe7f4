#include <gtest/gtest.h>

#include "shelf/windows/ShelfStatusItem.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

TEST(ShelfStatusItem, TheMenuIsBuiltAfreshEachTimeItOpensAndOnRequest)
{
    ShelfTrayMenu::State state;
    int reads = 0;
    ShelfStatusItem item(
        [&] {
            ++reads;
            return state;
        },
        {});
    // Tray icons take no drops on Linux: nothing invites one.
    EXPECT_EQ(ShelfStatusItem::toolTip(), QString::fromUtf8("Shelves — click for the menu"));

    // Offscreen there never is a tray: nothing is installed, and the menu still follows the
    // shelves.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    item.install();
    EXPECT_FALSE(item.isInstalled());

    state.anyVisible = true;
    Q_EMIT item.menu()->aboutToShow();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(item.menu()->actions().at(1)->text().startsWith("Hide Shelves"));

    state.anyVisible = false;
    state.shelves.append({QUuid::createUuid(), QStringLiteral("Shelf"), ShelfColor::blue, false});
    item.rebuild();
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(item.menu()->actions().at(1)->text().startsWith("Show Shelves"));
    EXPECT_EQ(item.menu()->actions().at(3)->text(), "Shelf");
}
