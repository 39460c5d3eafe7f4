#include "views/library/FileActionsMenu.h"

#include "app/LibraryViewModel.h"
#include "app/ShelfControl.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace FileActionsMenu {

namespace {

// The singular title, or the plural one with the count filled in.
QString titled(qint64 count, const QString &one, const QString &several)
{
    return count < 2 ? one : several.arg(count);
}

QAction *addItem(QMenu *menu, const QString &name, const QString &title, std::function<void()> run)
{
    QAction *action = menu->addAction(title);
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, menu, std::move(run));
    return action;
}

} // namespace

QMenu *create(LibraryViewModel &library, qint64 count, std::function<void()> prepare, std::optional<QUuid> imageFileID,
              QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("fileActionsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<LibraryViewModel> model(&library);
    // Runs `prepare` and then the operation on the selection it made.
    const auto onSelection = [model, prepare](void (*operation)(LibraryViewModel &)) {
        return [model, prepare, operation] {
            if (prepare)
                prepare();
            if (model)
                operation(*model);
        };
    };

    addItem(menu, QStringLiteral("openAction"), titled(count, QStringLiteral("Open"), QStringLiteral("Open %1 Items")),
            onSelection([](LibraryViewModel &m) { m.openSelected(); }));
    addItem(menu, QStringLiteral("previewAction"), QStringLiteral("Preview"),
            onSelection([](LibraryViewModel &m) { m.previewSelected(); }));
    addItem(menu, QStringLiteral("revealAction"), QStringLiteral("Show in Folder"),
            onSelection([](LibraryViewModel &m) { m.revealSelected(); }));
    addItem(menu, QStringLiteral("copyPathAction"),
            titled(count, QStringLiteral("Copy Path"), QStringLiteral("Copy %1 Paths")),
            onSelection([](LibraryViewModel &m) { m.copySelectedPath(); }));
    if (count == 1 && imageFileID) {
        const QUuid image = *imageFileID;
        addItem(menu, QStringLiteral("copyTextAction"), QStringLiteral("Copy Text"), [model, image] {
            if (!model)
                return;
            // The image alone becomes the selection (which also leaves selection mode); the
            // outcome shows in the model's status while the menu is long gone.
            model->select(image);
            model->copyTextFromSelectedImage();
        });
    }
    QAction *addToShelf = addItem(
        menu, QStringLiteral("addToShelfAction"),
        titled(count, QStringLiteral("Add to Shelf"), QStringLiteral("Add %1 Items to Shelf")), [model, prepare] {
            if (prepare)
                prepare();
            if (!model || !model->shelf())
                return;
            QStringList paths;
            for (const auto &file : model->selectedFiles())
                paths.append(file->normalizedPath());
            if (!paths.isEmpty())
                model->shelf()->addFiles(paths);
        });
    // Without shelves (before their controller exists) there is nowhere to add to.
    addToShelf->setEnabled(library.shelf() != nullptr);
    menu->addSeparator();
    QAction *trash = addItem(menu, QStringLiteral("moveToTrashAction"),
                             titled(count, QStringLiteral("Move to Trash"), QStringLiteral("Move %1 Items to Trash")),
                             onSelection([](LibraryViewModel &m) { m.requestTrashSelected(); }));
    trash->setProperty("destructive", true);
    return menu;
}

void popup(LibraryViewModel &library, qint64 count, std::function<void()> prepare, std::optional<QUuid> imageFileID,
           QWidget *parent, const QPoint &globalPosition)
{
    create(library, count, std::move(prepare), imageFileID, parent)->popup(globalPosition);
}

} // namespace FileActionsMenu
