/*
 * Turns the shelf library into a plain snapshot and a snapshot into menu rows. stateOf() copies
 * out ids, titles, colours and visibility, and fill() rebuilds the whole menu from that copy, so
 * the rows hold no shelf. A chosen row runs its callback, with the shelf's id where it stands for
 * one shelf. Since nothing updates a filled menu, it shows the state of its last fill.
 */
#include "shelf/windows/ShelfTrayMenu.h"

#include "domain/RelativeDateText.h"
#include "shelf/model/ShelfLibrary.h"
#include "shelf/model/ShelfStore.h"
#include "views/design/MenuText.h"
#include "views/design/ShelfColors.h"
#include "views/design/ShortcutText.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

namespace {

// The row's text with the key of its global hot key in the shortcut column.
QString withShortcut(const QString &text, QKeyCombination keys)
{
    // QMenu puts the text after a tab in the shortcut column. No shortcut is set on the action, so
    // the row does not react to the key itself.
    return text + QLatin1Char('\t') + shortcutText(keys);
}

QIcon swatch(ShelfColor color, const QMenu &menu)
{
    // The image is drawn for the menu's present palette and pixel ratio, so a change of theme or
    // scale shows at the next fill.
    return QIcon(
        QPixmap::fromImage(ShelfColors::swatch(color, Surface::isDark(menu.palette()), menu.devicePixelRatioF())));
}

QAction *addRow(QMenu &menu, const QString &text, const QIcon &icon, const std::function<void()> &run)
{
    QAction *action = menu.addAction(icon, text);
    // A row without a callback is still listed, but choosing it does nothing. The lambda keeps its
    // own copy of the callback, so the Actions passed in need not outlive the menu.
    if (run)
        QObject::connect(action, &QAction::triggered, action, [run] { run(); });
    return action;
}

// The action for a callback that takes a shelf id, bound to one id.
std::function<void()> bound(const std::function<void(const QUuid &)> &run, const QUuid &id)
{
    // Emptiness is passed on: a lambda wrapped around an empty function would look callable to
    // addRow() and throw when run.
    if (!run)
        return {};
    return [run, id] { run(id); };
}

void fillRecent(QMenu &submenu, const ShelfTrayMenu::State &state, const ShelfTrayMenu::Actions &actions)
{
    // A disabled line takes the place of the rows, and the clearing row is left out because there
    // is nothing to clear.
    if (state.recent.isEmpty()) {
        submenu.addAction(QObject::tr("No Recent Shelves"))->setEnabled(false);
        return;
    }
    for (const ShelfTrayMenu::RecentRow &row : state.recent) {
        QAction *action =
            addRow(submenu, menuText(row.title), swatch(row.color, submenu), bound(actions.reopen, row.id));
        // Shown only because fill() turns tooltips on for this submenu; menus hide them by
        // default.
        if (row.closedAt)
            action->setToolTip(QObject::tr("Closed %1").arg(RelativeDateText::named(*row.closedAt, state.now)));
    }
    submenu.addSeparator();
    addRow(submenu, QObject::tr("Clear Recent Shelves"), QIcon(), actions.clearRecent);
}

} // namespace

namespace ShelfTrayMenu {

// "Photos" with 0 items stays "Photos", with 1 it becomes "Photos — 1 item", and with 3 "Photos —
// 3 items".
QString title(const QString &displayName, qsizetype itemCount)
{
    if (itemCount == 0)
        return displayName;
    return QStringLiteral("%1 — %2 %3")
        .arg(displayName)
        .arg(itemCount)
        .arg(itemCount == 1 ? QObject::tr("item") : QObject::tr("items"));
}

QString title(const ShelfStore &shelf)
{
    return title(shelf.displayName(), shelf.items().size());
}

State stateOf(const ShelfLibrary &library, const QSet<QUuid> &visibleIDs, const QDateTime &now)
{
    State state;
    state.now = now;
    for (const ShelfLibrary::Shelf &shelf : library.open()) {
        const bool visible = visibleIDs.contains(shelf->id());
        // Counted before clipboard shelves are skipped: one that is visible gets no row, yet still
        // makes the menu offer to hide the shelves.
        state.anyVisible = state.anyVisible || visible;
        if (shelf->kind().kindCase() == ShelfKind::Case::clipboard)
            continue;
        state.shelves.append({shelf->id(), title(*shelf), shelf->color(), visible});
    }
    for (const ShelfLibrary::Shelf &shelf : library.recent())
        state.recent.append({shelf->id(), title(*shelf), shelf->color(), library.closedDate(shelf)});
    return state;
}

void fill(QMenu &menu, const State &state, const Actions &actions)
{
    // Everything is rebuilt from an empty menu. The old submenus are deleted later, not at once,
    // so one whose signal is still being handled is not destroyed under it. This sweep must come
    // before the new submenu is made, or it would delete that too.
    menu.clear();
    // The submenu of the last fill goes with it; clear() only drops its action.
    for (QMenu *old : menu.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();

    addRow(menu, QObject::tr("New Shelf"), Symbol::icon(QStringLiteral("plus.rectangle.on.rectangle")),
           actions.newShelf);
    const QKeyCombination toggleKeys(Qt::MetaModifier | Qt::AltModifier, Qt::Key_S);
    // Both rows run the same toggle; the snapshot decides only the text and symbol.
    if (state.anyVisible)
        addRow(menu, withShortcut(QObject::tr("Hide Shelves"), toggleKeys), Symbol::icon(QStringLiteral("eye.slash")),
               actions.toggleAll);
    else
        addRow(menu, withShortcut(QObject::tr("Show Shelves"), toggleKeys), Symbol::icon(QStringLiteral("eye")),
               actions.toggleAll);

    // The separator belongs to the shelf rows, so without shelves no two separators follow each
    // other.
    if (!state.shelves.isEmpty()) {
        menu.addSeparator();
        for (const Row &row : state.shelves) {
            QAction *action =
                addRow(menu, menuText(row.title), swatch(row.color, menu), bound(actions.toggleShelf, row.id));
            action->setCheckable(true);
            // Setting the check mark does not emit triggered(), so filling the menu never toggles
            // a shelf.
            action->setChecked(row.visible);
        }
    }
    menu.addSeparator();

    // Made a child of the menu so that the next fill finds it in the sweep above; addMenu() does
    // not take ownership.
    auto *recent = new QMenu(QObject::tr("Recent Shelves"), &menu);
    recent->setObjectName(QStringLiteral("recentShelves"));
    recent->setIcon(Symbol::icon(QStringLiteral("clock.arrow.circlepath")));
    recent->setToolTipsVisible(true);
    fillRecent(*recent, state, actions);
    menu.addMenu(recent);

    addRow(
        menu,
        withShortcut(QObject::tr("Clipboard History"), QKeyCombination(Qt::MetaModifier | Qt::AltModifier, Qt::Key_V)),
        Symbol::icon(QStringLiteral("doc.on.clipboard")), actions.clipboardHistory);
    menu.addSeparator();
    addRow(menu, QObject::tr("Open Kavvo"), QIcon(), actions.openKavvo);
    addRow(menu, QObject::tr("Shelf Settings…"), QIcon(), actions.settings);
}

} // namespace ShelfTrayMenu
