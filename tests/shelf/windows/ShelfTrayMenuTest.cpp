/*
 * Fills the tray menu from a snapshot of a shelf library and checks its rows, icons, tooltips and
 * callbacks. The fixture holds the library, a set of visible ids and a clock moved by hand. A test
 * changes these, calls fill(), then reads the menu as lines of text or triggers its actions. The
 * callbacks given by fill() append to one list, so the order of the calls is checked along with
 * their content. A filled menu is a copy of one moment: after a change to the library or the
 * visible set, the tests fill it again.
 */
#include <gtest/gtest.h>

#include "shelf/model/ShelfLibrary.h"
#include "shelf/windows/ShelfTrayMenu.h"
#include "support/Artifacts.h"
#include "support/ManualClock.h"
#include "support/PinnedLocale.h"
#include "support/QtPrinters.h"
#include "views/design/Symbol.h"

#include <QAction>
#include <QMenu>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// One line per action: "---" for a separator, the text, "[x]"/"[ ]" for a checkable row,
// " (off)" when disabled, " >" with a submenu.
QStringList rows(const QMenu &menu)
{
    QStringList lines;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            lines.append(QStringLiteral("---"));
            continue;
        }
        // The mark depends on the row being checkable, so a shelf that is off screen reads "[ ]
        // Shelf" while a plain command has no prefix.
        QString line = action->isCheckable() ? (action->isChecked() ? "[x] " : "[ ] ") : QString();
        // The text keeps its tab and shortcut, which is why an expected row reads "Show
        // Shelves\tMeta+Alt+S".
        line += action->text();
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        if (action->menu())
            line += QStringLiteral(" >");
        lines.append(line);
    }
    return lines;
}

// Gives the first match in menu order, or null when there is none, and doesn't look into submenus.
// The prefix lets a test leave out the shortcut or the item count. With "Shelf" and "Shelf 2" both
// listed, "Shelf" finds whichever comes first.
QAction *find(const QMenu &menu, const QString &textStart)
{
    for (QAction *action : menu.actions())
        if (!action->isSeparator() && action->text().startsWith(textStart))
            return action;
    return nullptr;
}

bool showsSymbol(const QAction *action, const char *name)
{
    const QSize side(16, 16);
    // QIcon has no comparison of its own, so both icons are drawn at the same size and compared
    // pixel by pixel.
    return action->icon().pixmap(side).toImage() == Symbol::icon(QString::fromLatin1(name)).pixmap(side).toImage();
}

class ShelfTrayMenuTest : public ::testing::Test
{
protected:
    ShelfTrayMenuTest() : library(std::nullopt, std::nullopt, environment()) { }

    ShelfEnvironment environment()
    {
        ShelfEnvironment result;
        result.clock = &clock;
        return result;
    }

    ShelfTrayMenu::State state() const { return ShelfTrayMenu::stateOf(library, visible, clock.now()); }

    // Fills the menu and records which callbacks ran, as "name" or "name <shelf name>".
    void fill()
    {
        ShelfTrayMenu::Actions actions;
        // The returned callback keeps the bare pointer, so a name must outlive the menu's actions,
        // as the string literals below do.
        auto record = [this](const char *name) { return [this, name] { calls.append(QString::fromLatin1(name)); }; };
        auto recordShelf = [this](const char *name) {
            return [this, name](const QUuid &id) {
                // The shelf is looked up when the row is triggered, not when the menu is filled.
                // It must therefore still be known to the library then, as a closed shelf in the
                // recent list is.
                calls.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(name), library.shelf(id)->name()));
            };
        };
        actions.newShelf = record("newShelf");
        actions.toggleAll = record("toggleAll");
        actions.toggleShelf = recordShelf("toggleShelf");
        actions.reopen = recordShelf("reopen");
        actions.clearRecent = record("clearRecent");
        actions.clipboardHistory = record("clipboardHistory");
        actions.openKavvo = record("openKavvo");
        actions.settings = record("settings");
        ShelfTrayMenu::fill(menu, state(), actions);
    }

    // Ask for this again after each fill(): a refill puts a new submenu in place, and the old one
    // is deleted later.
    QMenu &recentMenu()
    {
        QAction *recent = find(menu, QStringLiteral("Recent Shelves"));
        EXPECT_NE(recent, nullptr);
        return *recent->menu();
    }

    PinnedLocale locale;
    // Has to stay above library: members are built in the order of their declaration, and the
    // library's environment carries the address of this clock.
    ManualClock clock;
    ShelfLibrary library;
    QSet<QUuid> visible;
    QMenu menu;
    QStringList calls;
};

} // namespace

TEST(ShelfTrayMenuTitle, NameAloneWhenEmptyElseTheCountOfItems)
{
    struct Case
    {
        qsizetype count;
        const char *expected;
    };
    // Zero drops the dash together with the count, one takes the singular, and 1200 has no
    // thousands separator.
    for (const Case &c : {Case{0, "Shelf 2"}, Case{1, "Shelf 2 — 1 item"}, Case{3, "Shelf 2 — 3 items"},
                          Case{1200, "Shelf 2 — 1200 items"}})
        EXPECT_EQ(ShelfTrayMenu::title(QStringLiteral("Shelf 2"), c.count), QString::fromUtf8(c.expected));

    // A name of nothing but spaces falls back to "Shelf". This overload takes the count from the
    // shelf itself.
    ShelfStore shelf(QUuid::createUuid(), QStringLiteral("  "), ShelfColor::blue, ShelfKind::regular(), false,
                     std::nullopt);
    shelf.add({ShelfItem::text(QStringLiteral("a"))});
    EXPECT_EQ(ShelfTrayMenu::title(shelf), QString::fromUtf8("Shelf — 1 item"));
}

TEST_F(ShelfTrayMenuTest, WithoutShelvesOnlyTheFixedRows)
{
    // A hidden clipboard shelf is never listed.
    library.newShelf(QStringLiteral("Clips"), std::nullopt, ShelfKind::clipboard());
    fill();
    // Without open shelves their group goes together with its separator, so a single "---" stands
    // between Show Shelves and Recent Shelves. With shelves listed there is a second one below
    // them.
    EXPECT_EQ(
        rows(menu),
        (QStringList{"New Shelf", "Show Shelves\tMeta+Alt+S", "---", "Recent Shelves >",
                     "Clipboard History\tMeta+Alt+V", "---", "Open Kavvo", QString::fromUtf8("Shelf Settings…")}));
    EXPECT_TRUE(showsSymbol(find(menu, "New Shelf"), "plus.rectangle.on.rectangle"));
    EXPECT_TRUE(showsSymbol(find(menu, "Show Shelves"), "eye"));
    EXPECT_TRUE(showsSymbol(find(menu, "Recent Shelves"), "clock.arrow.circlepath"));
    EXPECT_TRUE(showsSymbol(find(menu, "Clipboard History"), "doc.on.clipboard"));
    EXPECT_EQ(rows(recentMenu()), QStringList{"No Recent Shelves (off)"});
}

TEST_F(ShelfTrayMenuTest, OpenShelvesAreCheckedWhileOnScreenAndToggledOneByOne)
{
    auto first = library.newShelf(QStringLiteral("Shelf"));
    auto second = library.newShelf(QStringLiteral("Shelf 2"));
    auto clips = library.newShelf(QStringLiteral("Clips"), std::nullopt, ShelfKind::clipboard());
    second->add({ShelfItem::text(QStringLiteral("one"))});
    // Filled by hand in place of real windows. One visible shelf is enough to turn the second row
    // into "Hide Shelves".
    visible = {second->id()};
    fill();

    EXPECT_EQ(rows(menu).mid(0, 5),
              (QStringList{"New Shelf", "Hide Shelves\tMeta+Alt+S", "---", "[ ] Shelf",
                           QString::fromUtf8("[x] Shelf 2 — 1 item")}));
    EXPECT_EQ(rows(menu).at(5), "---");
    EXPECT_TRUE(showsSymbol(find(menu, "Hide Shelves"), "eye.slash"));
    // Makes sure the two symbols really look different at this size; otherwise the check above
    // would prove nothing.
    EXPECT_FALSE(showsSymbol(find(menu, "Hide Shelves"), "eye"));
    EXPECT_FALSE(find(menu, "Shelf 2")->icon().isNull());
    saveArtifact(menu, QStringLiteral("tray-menu"));

    find(menu, "Shelf 2")->trigger();
    find(menu, "Hide Shelves")->trigger();
    EXPECT_EQ(calls, (QStringList{"toggleShelf Shelf 2", "toggleAll"}));

    // Only the clipboard shelf on screen: still something to hide, still not listed.
    visible = {clips->id()};
    fill();
    EXPECT_EQ(rows(menu).mid(1, 4),
              (QStringList{"Hide Shelves\tMeta+Alt+S", "---", "[ ] Shelf", QString::fromUtf8("[ ] Shelf 2 — 1 item")}));
}

TEST_F(ShelfTrayMenuTest, RecentShelvesSayWhenTheyClosedAndReopenOrClear)
{
    auto older = library.newShelf(QStringLiteral("Older"));
    older->add({ShelfItem::text(QStringLiteral("a")), ShelfItem::text(QStringLiteral("b"))});
    library.close(older);
    clock.advance(2h);
    auto newer = library.newShelf(QStringLiteral("Newer"));
    newer->add({ShelfItem::text(QStringLiteral("c"))});
    library.close(newer);
    // Newer closed at 2 h and the menu is filled at 74 h, so its age is 72 h, which reads as 3
    // days. Older closed two hours before it and comes second.
    clock.advance(72h);
    fill();

    QMenu &recent = recentMenu();
    EXPECT_EQ(rows(recent),
              (QStringList{QString::fromUtf8("Newer — 1 item"), QString::fromUtf8("Older — 2 items"), "---",
                           "Clear Recent Shelves"}));
    EXPECT_EQ(recent.actions().at(0)->toolTip(), "Closed 3 days ago");
    // QMenu doesn't show the tooltips of its actions unless this is switched on.
    EXPECT_TRUE(recent.toolTipsVisible());

    recent.actions().at(1)->trigger();
    find(recent, "Clear Recent Shelves")->trigger();
    find(menu, "Clipboard History")->trigger();
    find(menu, "Open Kavvo")->trigger();
    find(menu, "Shelf Settings")->trigger();
    find(menu, "New Shelf")->trigger();
    EXPECT_EQ(calls,
              (QStringList{"reopen Older", "clearRecent", "clipboardHistory", "openKavvo", "settings", "newShelf"}));

    // A recent shelf without a close date has no tooltip.
    ShelfTrayMenu::State state = this->state();
    state.recent[0].closedAt.reset();
    // This replaces the submenu, so the reference taken above no longer stands for the current
    // rows. The empty braces leave each callback unset.
    ShelfTrayMenu::fill(menu, state, {});
    // QAction answers with its text when no tooltip was set, so equality with the text is what
    // "none" looks like.
    EXPECT_EQ(recentMenu().actions().at(0)->toolTip(), recentMenu().actions().at(0)->text());
    // Rows without their callback do nothing.
    recentMenu().actions().at(0)->trigger();
    EXPECT_EQ(calls.size(), 6);
}

TEST_F(ShelfTrayMenuTest, RefillingReplacesTheRowsAndTheSubmenu)
{
    fill();
    fill();
    EXPECT_EQ(rows(menu).size(), 8);
    EXPECT_EQ(menu.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), 2); // one on its way out
    // Deferred deletions wait for an event loop, which doesn't run here, so they are sent by hand.
    // The event type must be named: a general flush of posted events leaves them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(menu.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}
