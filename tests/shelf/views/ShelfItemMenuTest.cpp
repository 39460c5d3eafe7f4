/*
 * Builds the context menu of single tiles through the grid, triggers entries by their visible
 * titles, and checks what happens to the shelf, the clipboard and the fixture's records of desktop
 * calls and previews. Items are addressed by row, so a removal shifts the rows that later steps
 * refer to. Most tests call contextMenu directly and own the menu it returns; the last one sends a
 * context-menu event to the viewport and looks the menu up among the grid's children.
 */
#include "ShelfViewFixture.h"

#include "shelf/views/ShelfItemMenu.h"

#include <QClipboard>
#include <QMimeData>

namespace {

// Compares the whole title, so "Remove from Shelf" does not match "Remove 2 from Shelf". A miss is
// recorded as a test failure and gives null.
QAction *entry(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    ADD_FAILURE() << "no entry " << title.toStdString();
    return nullptr;
}

} // namespace

TEST_F(ShelfViewFixture, ContextMenuEntriesByKind)
{
    shelf->add({ShelfItem::file(makeFile(QStringLiteral("IMG_1.jpg"))),
                ShelfItem::link(QUrl(QStringLiteral("https://example.com/a"))), ShelfItem::text(QStringLiteral("note"))});
    const QString line = QStringLiteral("—");
    struct Case
    {
        int row;
        QStringList titles;
    };
    const Case cases[] = {
        {0, {QStringLiteral("Open"), QStringLiteral("Preview"), QStringLiteral("Show in Folder"), line,
             QStringLiteral("Copy File"), QStringLiteral("Rename…"), line, QStringLiteral("Remove from Shelf")}},
        {1, {QStringLiteral("Open in Browser"), QStringLiteral("Copy Link"), QStringLiteral("Rename…"), line,
             QStringLiteral("Remove from Shelf")}},
        {2, {QStringLiteral("Open Note"), QStringLiteral("Copy Text"), line, QStringLiteral("Remove from Shelf")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // The menu comes back as a raw pointer and is deleted at the end of the round.
        std::unique_ptr<QMenu> menu(grid().contextMenu(item(c.row).id));
        EXPECT_EQ(menuTitles(menu.get()), c.titles);
        for (QAction *action : menu->actions()) {
            EXPECT_TRUE(action->icon().isNull());
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
    }
}

TEST_F(ShelfViewFixture, FileEntriesOpenPreviewRevealAndCopy)
{
    const QString path = makeFile(QStringLiteral("IMG_1.jpg"));
    shelf->add({ShelfItem::file(path), ShelfItem::link(QUrl(QStringLiteral("https://example.com/a")))});
    std::unique_ptr<QMenu> menu(grid().contextMenu(item(0).id));
    entry(menu.get(), QStringLiteral("Open"))->trigger();
    entry(menu.get(), QStringLiteral("Preview"))->trigger();
    entry(menu.get(), QStringLiteral("Show in Folder"))->trigger();
    entry(menu.get(), QStringLiteral("Copy File"))->trigger();
    // Four entries were triggered but two calls are expected here: previewing and copying must not
    // reach the desktop, and the order counts as well.
    EXPECT_EQ(desktop.calls, (QStringList{QStringLiteral("opened ") + path, QStringLiteral("revealed [") + path + "]"}));
    EXPECT_EQ(previews, QStringList{QStringLiteral("IMG_1.jpg @0")});
    // The copy is offered as a local file URL, not as the path in plain text.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});

    std::unique_ptr<QMenu> linkMenu(grid().contextMenu(item(1).id));
    entry(linkMenu.get(), QStringLiteral("Open in Browser"))->trigger();
    // The list still holds the two calls from the file's menu, so just the newest is compared.
    EXPECT_EQ(desktop.calls.last(), QStringLiteral("opened link https://example.com/a"));
}

TEST_F(ShelfViewFixture, RemoveEntryTakesTheSelectionOnlyFromOneOfItsTiles)
{
    shelf->add({ShelfItem::text(QStringLiteral("a")), ShelfItem::text(QStringLiteral("b")),
                ShelfItem::text(QStringLiteral("c")), ShelfItem::text(QStringLiteral("d"))});
    shelf->setSelection({item(0).id, item(1).id});

    // Row 3 is "d", outside the selection of "a" and "b", so its entry removes "d" alone and
    // leaves the selection as it was.
    std::unique_ptr<QMenu> unselected(grid().contextMenu(item(3).id));
    entry(unselected.get(), QStringLiteral("Remove from Shelf"))->trigger();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(selectedTitles(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Row 1 is "b", part of the selection, so the entry covers "a" and "b" and its title carries
    // the count 2.
    std::unique_ptr<QMenu> selected(grid().contextMenu(item(1).id));
    entry(selected.get(), QStringLiteral("Remove 2 from Shelf"))->trigger();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("c")});
    EXPECT_EQ(shelf->notice(), QStringLiteral("Removed 2"));

    // "c" has moved up to row 0. A selection of one keeps the title without a number.
    shelf->setSelection({item(0).id});
    std::unique_ptr<QMenu> only(grid().contextMenu(item(0).id));
    EXPECT_EQ(menuTitles(only.get()).last(), QStringLiteral("Remove from Shelf")) << "the only selected tile";
}

TEST_F(ShelfViewFixture, ARightClickOnATilePopsItsMenu)
{
    shelf->add({ShelfItem::text(QStringLiteral("a"))});
    QCoreApplication::processEvents();
    QContextMenuEvent event(QContextMenuEvent::Mouse, centreOf(0), viewport()->mapToGlobal(centreOf(0)));
    QCoreApplication::sendEvent(viewport(), &event);
    // The menu is already there when sendEvent returns, so it must open without blocking; a nested
    // menu loop would hold the test here until the menu closed.
    auto *menu = grid().findChild<QMenu *>(QStringLiteral("shelfItemMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menuTitles(menu).first(), QStringLiteral("Open Note"));
    menu->close();
}
