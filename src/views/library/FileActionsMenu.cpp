/*
 * Builds the context menu for files and wires each row to the library or the shelf. The rows act
 * on the library's selection and not on a list of their own, so `prepare` has to run at the moment
 * of the click, before the operation reads the selection. create() only assembles the menu; the
 * closures it stores run later and keep copies or pointers to objects that must still exist then.
 */
#include "views/library/FileActionsMenu.h"

#include "app/LibraryCommands.h"
#include "app/LibraryQueries.h"
#include "app/ShelfControl.h"

#include <QAction>
#include <QMenu>

namespace FileActionsMenu {

namespace {

// The singular title, or the plural one with the count filled in.
QString titled(qint64 count, const QString &one, const QString &several)
{
    // A count of 0 also gets the singular title; 3 gives "Open 3 Items".
    return count < 2 ? one : several.arg(count);
}

QAction *addItem(QMenu *menu, const QString &name, const QString &title, std::function<void()> run)
{
    QAction *action = menu->addAction(title);
    action->setObjectName(name);
    // The menu is the context object, so the connection and the stored closure go away with it.
    QObject::connect(action, &QAction::triggered, menu, std::move(run));
    return action;
}

} // namespace

QMenu *create(LibraryCommands &commands, const LibraryQueries &queries, ShelfControl *shelf, qint64 count,
              std::function<void()> prepare, std::optional<QUuid> imageFileID, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("fileActionsMenu"));
    // The host must not use the pointer after the menu has closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A pointer, so that the closures can copy it without copying the library.
    LibraryCommands *library = &commands;
    // Runs `prepare` and then the operation on the selection it made.
    const auto onSelection = [library, prepare](void (*operation)(LibraryCommands &)) {
        // Each row holds its own copy of `prepare`, because the parameter is gone once create()
        // returns. The operations are lambdas without captures, which is what lets them convert to
        // a plain function pointer.
        return [library, prepare, operation] {
            // An empty `prepare` is allowed: the operation then works on the selection as it
            // stands.
            if (prepare)
                prepare();
            operation(*library);
        };
    };

    addItem(menu, QStringLiteral("openAction"), titled(count, QStringLiteral("Open"), QStringLiteral("Open %1 Items")),
            onSelection([](LibraryCommands &c) { c.openSelected(); }));
    addItem(menu, QStringLiteral("previewAction"), QStringLiteral("Preview"),
            onSelection([](LibraryCommands &c) { c.previewSelected(); }));
    addItem(menu, QStringLiteral("revealAction"), QStringLiteral("Show in Folder"),
            onSelection([](LibraryCommands &c) { c.revealSelected(); }));
    addItem(menu, QStringLiteral("copyPathAction"),
            titled(count, QStringLiteral("Copy Path"), QStringLiteral("Copy %1 Paths")),
            onSelection([](LibraryCommands &c) { c.copySelectedPath(); }));
    if (count == 1 && imageFileID) {
        // Copied out of the optional, so the closure holds a plain id.
        const QUuid image = *imageFileID;
        addItem(menu, QStringLiteral("copyTextAction"), QStringLiteral("Copy Text"), [library, image] {
            // The image alone becomes the selection (which also leaves selection mode); the
            // outcome shows in the library's status while the menu is long gone.
            library->select(image);
            library->copyTextFromSelectedImage();
        });
    }
    QAction *addToShelf =
        addItem(menu, QStringLiteral("addToShelfAction"),
                titled(count, QStringLiteral("Add to Shelf"), QStringLiteral("Add %1 Items to Shelf")),
                [queries = &queries, shelf, prepare] {
                    if (prepare)
                        prepare();
                    if (!shelf)
                        return;
                    QStringList paths;
                    // Read after `prepare` has run; reading the paths while building the menu
                    // would catch an earlier selection.
                    for (const auto &file : queries->selectedFiles())
                        paths.append(file->normalizedPath());
                    // An empty selection leaves the shelf untouched.
                    if (!paths.isEmpty())
                        shelf->addFiles(paths);
                });
    // Without shelves (before their controller exists) there is nowhere to add to.
    addToShelf->setEnabled(shelf != nullptr);
    menu->addSeparator();
    QAction *trash = addItem(menu, QStringLiteral("moveToTrashAction"),
                             titled(count, QStringLiteral("Move to Trash"), QStringLiteral("Move %1 Items to Trash")),
                             onSelection([](LibraryCommands &c) { c.requestTrashSelected(); }));
    // A dynamic property that has no effect in QMenu by itself.
    trash->setProperty("destructive", true);
    return menu;
}

void popup(LibraryCommands &commands, const LibraryQueries &queries, ShelfControl *shelf, qint64 count,
           std::function<void()> prepare, std::optional<QUuid> imageFileID, QWidget *parent,
           const QPoint &globalPosition)
{
    // QMenu::popup() returns without waiting for a choice, so the actions run after this function
    // has ended.
    create(commands, queries, shelf, count, std::move(prepare), imageFileID, parent)->popup(globalPosition);
}

} // namespace FileActionsMenu
