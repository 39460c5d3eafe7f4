#pragma once

#include <QUuid>
#include <QtGlobal>
#include <functional>
#include <optional>

class LibraryCommands;
class LibraryQueries;
class ShelfControl;
class QMenu;
class QPoint;
class QWidget;

// The one context menu for files, wherever the library window or the dashboard shows them:
// Open, Preview, Show in Folder, Copy Path, Copy Text (a single image only), Add to Shelf,
// and after a divider Move to Trash. Titles name the count when the menu is about several
// files ("Open 3 Items").
//
// The menu keeps no file list: its host passes how many files it is about and a `prepare`
// step that makes exactly those files the library's selection. Every action but Copy Text runs
// `prepare` and then the library's operation on the selection; Copy Text selects the image
// alone and copies its text. `imageFileID` is given only when the menu is about one file and
// that file is an image. Add to Shelf hands the selected files to `shelf`, and is disabled
// without one. The library and the shelves outlive every menu: menus belong to their windows.
namespace FileActionsMenu {

// A new menu with the actions, owned by `parent`, deleting itself once closed. Show it with
// QMenu::popup.
QMenu *create(LibraryCommands &commands, const LibraryQueries &queries, ShelfControl *shelf, qint64 count,
              std::function<void()> prepare, std::optional<QUuid> imageFileID = std::nullopt,
              QWidget *parent = nullptr);

// Builds the menu and pops it up at `globalPosition`.
void popup(LibraryCommands &commands, const LibraryQueries &queries, ShelfControl *shelf, qint64 count,
           std::function<void()> prepare, std::optional<QUuid> imageFileID, QWidget *parent,
           const QPoint &globalPosition);

} // namespace FileActionsMenu
