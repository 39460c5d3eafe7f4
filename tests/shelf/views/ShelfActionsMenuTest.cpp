/*
 * Checks which rows a shelf's actions menu offers in each state of the shelf, and what happens
 * when they are triggered. The fixture supplies stores on a manual clock and fakes for recipes and
 * desktop services that record their calls, while the clipboard is the application's own and is
 * cleared where its content matters. The rows are built when the menu is about to show or by
 * rebuild(), so each test does one of these before it reads them. After that a menu is either
 * flattened into strings, to compare all rows at once, or searched for one action by object name.
 */
#include "shelf/views/ShelfActionsMenu.h"
#include "shelf/model/ShelfStore.h"

#include "support/FakeDesktopServices.h"
#include "support/FakeShelfRecipeActions.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A menu's rows as "title" or "title (off)", with "--" for dividers and submenus in brackets.
QStringList rows(const QMenu &menu)
{
    QStringList list;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            list.append(QStringLiteral("--"));
            continue;
        }
        // The mark for a disabled row comes before the bracket, and a submenu's rows are written
        // by the same function, so "Actions [Recipe 1 (off), --, Edit Actions…]" shows one
        // disabled recipe inside an enabled submenu.
        QString row = action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        if (action->menu())
            row += QStringLiteral(" [") + rows(*action->menu()).join(QStringLiteral(", ")) + QLatin1Char(']');
        list.append(row);
    }
    return list;
}

class ShelfActionsMenuTest : public ::testing::Test
{
protected:
    std::unique_ptr<ShelfStore> makeShelf(ShelfKind kind = ShelfKind::regular(), bool pinned = false)
    {
        return std::make_unique<ShelfStore>(clock, QUuid::createUuid(), QStringLiteral("Desk"), ShelfColor::graphite,
                                            kind, pinned, std::nullopt);
    }

    // The struct holds pointers to the fixture's fakes, so a menu built with it must not outlive
    // the fixture; the menus here are locals of the test bodies.
    ShelfViewServices services()
    {
        ShelfViewServices services;
        services.recipes = &recipes;
        services.desktop = &desktop;
        services.openSettings = [this] { ++settingsOpened; };
        return services;
    }

    // Writes one byte to a file in the temporary folder, so the item points at a real path until
    // the folder is removed with the fixture.
    ShelfItem file(const QString &name)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("x");
        return ShelfItem::file(path);
    }

    // Returns null when no row bears the name, which the sharing test uses to show that there is
    // no Share row. An action belongs to its QObject parent, which need not be the menu that shows
    // it, so findChild alone can miss a row and the submenus are searched too.
    QAction *find(ShelfActionsMenu &button, const QString &name)
    {
        auto *action = button.menu()->findChild<QAction *>(name);
        if (!action) {
            for (QMenu *submenu : button.menu()->findChildren<QMenu *>()) {
                for (QAction *row : submenu->actions()) {
                    if (row->objectName() == name)
                        return row;
                }
            }
        }
        // This runs even after a hit above: a row the menu itself shows under that name is
        // preferred to a child action found by the search.
        for (QAction *row : button.menu()->actions()) {
            if (row->objectName() == name)
                return row;
        }
        return action;
    }

    QTemporaryDir folder;
    ManualClock clock;
    FakeShelfRecipeActions recipes;
    FakeDesktopServices desktop;
    int settingsOpened = 0;
    int expands = 0;
};

TEST_F(ShelfActionsMenuTest, TheRowsFollowTheShelf)
{
    // Here recipes is how many recipes the fake offers, and compact decides whether the menu gets
    // a callback for expanding the shelf.
    struct Case
    {
        const char *name;
        ShelfKind kind;
        bool pinned;
        QList<ShelfItem> items;
        int recipes;
        bool compact;
        QStringList rows;
    };
    const QString share = QStringLiteral("Share… [Email…, Copy]");
    // The rows follow a few rules. Export is enabled and Share is present when the shelf holds a
    // file; links and texts alone give neither. Recipes are disabled and Clear Shelf is off while
    // the shelf is empty. The divider before Edit Actions appears only with recipes. Being pinned
    // or a clipboard shelf changes nothing.
    const QList<Case> cases{
        {"empty",
         ShelfKind::regular(),
         false,
         {},
         0,
         true,
         {QStringLiteral("Export… (off)"), QStringLiteral("Actions [Edit Actions…]"), QStringLiteral("Paste"),
          QStringLiteral("--"), QStringLiteral("Clear Shelf (off)")}},
        {"empty with recipes",
         ShelfKind::regular(),
         false,
         {},
         2,
         true,
         {QStringLiteral("Export… (off)"),
          QStringLiteral("Actions [Recipe 1 (off), Recipe 2 (off), --, Edit Actions…]"), QStringLiteral("Paste"),
          QStringLiteral("--"), QStringLiteral("Clear Shelf (off)")}},
        {"regular",
         ShelfKind::regular(),
         false,
         {file(QStringLiteral("a.pdf"))},
         1,
         true,
         {QStringLiteral("Export…"), QStringLiteral("Actions [Recipe 1, --, Edit Actions…]"), share,
          QStringLiteral("Paste"), QStringLiteral("--"), QStringLiteral("Clear Shelf")}},
        {"links and texts",
         ShelfKind::regular(),
         false,
         {ShelfItem::link(QUrl(QStringLiteral("https://example.com"))), ShelfItem::text(QStringLiteral("t"))},
         0,
         true,
         {QStringLiteral("Export… (off)"), QStringLiteral("Actions [Edit Actions…]"), QStringLiteral("Paste"),
          QStringLiteral("--"), QStringLiteral("Clear Shelf")}},
        {"pinned",
         ShelfKind::regular(),
         true,
         {file(QStringLiteral("b.png"))},
         0,
         true,
         {QStringLiteral("Export…"), QStringLiteral("Actions [Edit Actions…]"), share, QStringLiteral("Paste"),
          QStringLiteral("--"), QStringLiteral("Clear Shelf")}},
        {"clipboard",
         ShelfKind::clipboard(),
         false,
         {ShelfItem::text(QStringLiteral("copied"))},
         0,
         true,
         {QStringLiteral("Export… (off)"), QStringLiteral("Actions [Edit Actions…]"), QStringLiteral("Paste"),
          QStringLiteral("--"), QStringLiteral("Clear Shelf")}},
        {"expanded header",
         ShelfKind::regular(),
         false,
         {file(QStringLiteral("c.pdf"))},
         0,
         false,
         {QStringLiteral("Actions [Edit Actions…]"), share, QStringLiteral("Paste"), QStringLiteral("--"),
          QStringLiteral("Clear Shelf")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recipes.setCount(c.recipes);
        const auto shelf = makeShelf(c.kind, c.pinned);
        shelf->add(c.items);
        // An empty function stands for the header of the expanded view: with nothing to expand,
        // the menu has no Export row at all, where the compact one would show it enabled or off.
        ShelfActionsMenu button(*shelf, services(),
                                c.compact ? std::function<void()>([this] { ++expands; }) : std::function<void()>());
        // Emitting the signal by hand has the menu fill itself as it would on opening, without a
        // popup on the screen.
        Q_EMIT button.menu()->aboutToShow();
        EXPECT_EQ(rows(*button.menu()), c.rows);
        EXPECT_EQ(button.accessibleName(), QStringLiteral("Shelf actions"));
    }
}

TEST_F(ShelfActionsMenuTest, TheRowsDoWhatTheySay)
{
    recipes.setCount(1);
    const auto shelf = makeShelf();
    const ShelfItem a = file(QStringLiteral("a.pdf"));
    shelf->add({a, ShelfItem::text(QStringLiteral("note"))});
    ShelfActionsMenu button(*shelf, services(), [this] { ++expands; });
    button.rebuild();
    // Looks the row up at each call, because a rebuild in between may have replaced the actions.
    // ASSERT_NE returns from this lambda alone, so after a missing row the test goes on with its
    // next step.
    const auto trigger = [&](const QString &name) {
        QAction *row = find(button, name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        row->trigger();
    };

    trigger(QStringLiteral("export"));
    EXPECT_EQ(expands, 1);
    // The recipe's row is found by its text, inside whichever submenu holds it.
    for (QMenu *submenu : button.menu()->findChildren<QMenu *>()) {
        for (QAction *row : submenu->actions()) {
            if (row->text() == QStringLiteral("Recipe 1"))
                row->trigger();
        }
    }
    EXPECT_EQ(recipes.runs, QStringList{QStringLiteral("Recipe 1 on Desk all")});
    trigger(QStringLiteral("editActions"));
    EXPECT_EQ(settingsOpened, 1);

    // Sharing hands on the files only.
    trigger(QStringLiteral("shareEmail"));
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("emailed [") + a.filePath() + QLatin1Char(']')});
    // Emptied first, so that the file found below can have come only from the Copy row.
    QApplication::clipboard()->clear();
    trigger(QStringLiteral("shareCopy"));
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(a.filePath())});
    EXPECT_EQ(shelf->notice(), QStringLiteral("Copied"));

    // Paste adds what the clipboard holds, or says it is empty.
    button.rebuild();
    QApplication::clipboard()->setText(QStringLiteral("pasted words"));
    trigger(QStringLiteral("paste"));
    // The file and the note were there already, so the pasted text makes three.
    EXPECT_EQ(shelf->items().size(), 3);
    EXPECT_EQ(find(button, QStringLiteral("paste"))->shortcut(), QKeySequence(QKeySequence::Paste));
    QApplication::clipboard()->clear();
    trigger(QStringLiteral("paste"));
    EXPECT_EQ(shelf->notice(), QStringLiteral("Clipboard is empty"));
    // An empty clipboard changes the notice but adds no item, so the count stays at three.
    EXPECT_EQ(shelf->items().size(), 3);

    trigger(QStringLiteral("clearShelf"));
    EXPECT_TRUE(shelf->isEmpty());
}

TEST_F(ShelfActionsMenuTest, SharingAReadyShelfHandsOnTheResults)
{
    const auto shelf = makeShelf();
    shelf->add({ShelfItem::text(QStringLiteral("only text"))});
    ShelfActionsMenu button(*shelf, services());
    button.rebuild();
    // A shelf of text alone has nothing to share, so the row is absent and not merely disabled.
    EXPECT_EQ(find(button, QStringLiteral("share")), nullptr);
    // This file is never added to the shelf; it reaches the menu through showResults() alone.
    const QString result = file(QStringLiteral("prepared.jpg")).filePath();
    shelf->showResults({QUrl::fromLocalFile(result)});
    // The rows built before the results came have no Share, so they must be built again before the
    // lookup.
    button.rebuild();
    QAction *email = find(button, QStringLiteral("shareEmail"));
    ASSERT_NE(email, nullptr);
    email->trigger();
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("emailed [") + result + QLatin1Char(']')});
}

} // namespace
