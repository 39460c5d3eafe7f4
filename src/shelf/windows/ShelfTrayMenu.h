#pragma once

#include "domain/ShelfColor.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QMenu;
class ShelfLibrary;
class ShelfStore;

// The menu of the app's tray item, built afresh each time it opens from a snapshot of the
// shelves and a set of callbacks, so it shows the shelves as they are at that moment.
namespace ShelfTrayMenu {

// One open shelf's row: checked while the shelf is on screen.
struct Row
{
    QUuid id;
    QString title;
    ShelfColor color = ShelfColor::graphite;
    bool visible = false;
};

// One recently closed shelf; `closedAt` is missing when the library has no date for it.
struct RecentRow
{
    QUuid id;
    QString title;
    ShelfColor color = ShelfColor::graphite;
    std::optional<QDateTime> closedAt;
};

struct State
{
    // Whether any shelf is on screen: the menu then offers to hide them.
    bool anyVisible = false;
    QList<Row> shelves;
    QList<RecentRow> recent;
    // What the close dates are told relative to.
    QDateTime now;
};

// What the rows do when chosen. A missing callback makes its row do nothing.
struct Actions
{
    std::function<void()> newShelf;
    std::function<void()> toggleAll;
    std::function<void(const QUuid &)> toggleShelf;
    std::function<void(const QUuid &)> reopen;
    std::function<void()> clearRecent;
    std::function<void()> clipboardHistory;
    std::function<void()> openKavvo;
    std::function<void()> settings;
};

// A shelf's title in menus: its display name, followed by " — N items" ("1 item") when it has
// any.
QString title(const QString &displayName, qsizetype itemCount);
QString title(const ShelfStore &shelf);

// The snapshot of a library: its open shelves except the clipboard shelf, in order, checked
// when their id is in `visibleIDs`, and its recent shelves with their close dates.
State stateOf(const ShelfLibrary &library, const QSet<QUuid> &visibleIDs, const QDateTime &now);

// Empties `menu` (with the submenu of an earlier fill) and fills it with the rows of `state`.
void fill(QMenu &menu, const State &state, const Actions &actions);

} // namespace ShelfTrayMenu
