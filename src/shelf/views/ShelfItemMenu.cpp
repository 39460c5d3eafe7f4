/*
 * Builds the context menu of one item by wrapping ShelfStore calls and the caller's callbacks in
 * closures connected to the menu's actions. The closures keep their own copy of the item and a
 * guarded pointer to the store, so they can run long after build has returned. The item's kind
 * picks the upper entries; the selection at build time picks the form of the removal.
 */
#include "shelf/views/ShelfItemMenu.h"

#include "shelf/model/ShelfStore.h"

#include <QMenu>
#include <QPointer>

QMenu *ShelfItemMenu::build(ShelfStore &shelf, const ShelfItem &item, const Actions &actions, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("shelfItemMenu"));
    menu->setAttribute(Qt::WA_WindowPropagation);
    const QPointer<ShelfStore> store(&shelf);
    const auto add = [menu](const QString &title, std::function<void()> run) {
        QAction *action = menu->addAction(title);
        QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] { run(); });
        return action;
    };
    // Wraps an operation on the store. The store may be destroyed while the menu is open, and the
    // entry then does nothing.
    const auto onShelf = [store](std::function<void(ShelfStore &)> run) {
        return [store, run = std::move(run)] {
            if (store)
                run(*store);
        };
    };
    // The reference to the item is used only during build: the returned closure copies both the
    // item and the callback. An empty callback leaves the entry visible but without effect.
    const auto call = [&item](const std::function<void(const ShelfItem &)> &action) {
        return [action, item] {
            if (action)
                action(item);
        };
    };

    switch (item.content.kind) {
    case ShelfItem::Content::Kind::file:
        add(QStringLiteral("Open"), onShelf([item](ShelfStore &s) { s.open(item); }));
        add(QStringLiteral("Preview"), call(actions.preview));
        add(QStringLiteral("Show in Folder"), call(actions.reveal));
        menu->addSeparator();
        add(QStringLiteral("Copy File"), onShelf([item](ShelfStore &s) { s.copy({item}); }));
        add(QStringLiteral("Rename…"), call(actions.rename));
        break;
    case ShelfItem::Content::Kind::link:
        add(QStringLiteral("Open in Browser"), onShelf([item](ShelfStore &s) { s.open(item); }));
        add(QStringLiteral("Copy Link"), onShelf([item](ShelfStore &s) { s.copy({item}); }));
        add(QStringLiteral("Rename…"), call(actions.rename));
        break;
    case ShelfItem::Content::Kind::text:
        add(QStringLiteral("Open Note"), call(actions.openNote));
        add(QStringLiteral("Copy Text"), onShelf([item](ShelfStore &s) { s.copy({item}); }));
        break;
    }
    menu->addSeparator();
    const qsizetype selected = shelf.selection().size();
    // With three items selected, this one among them, the entry reads "Remove 3 from Shelf". For
    // an item outside the selection, or the only one selected, it removes just that item and
    // leaves the others alone.
    if (selected > 1 && shelf.selection().contains(item.id)) {
        add(QStringLiteral("Remove %1 from Shelf").arg(selected), onShelf([](ShelfStore &s) { s.removeSelected(); }));
    } else {
        add(QStringLiteral("Remove from Shelf"), onShelf([item](ShelfStore &s) { s.remove(QList<ShelfItem>{item}); }));
    }
    return menu;
}
