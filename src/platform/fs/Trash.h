#pragma once

#include <QString>

// The desktop's Trash, as the freedesktop.org Trash specification lays it out: every trash
// folder holds "files/" with the trashed items and "info/" with one "<name>.trashinfo" per
// item giving its former path and the deletion date. Items on the file system of
// $XDG_DATA_HOME go to the home trash; items on other file systems go to the trash folder at
// the top of their mount ($topdir/.Trash/$uid or $topdir/.Trash-$uid).
namespace Trash {

// $XDG_DATA_HOME/Trash (~/.local/share/Trash).
QString homeTrash();

// Moves the file, folder or link at the path into the trash of its file system (a link is
// moved itself, never followed). The info entry is created first, under a name no other item
// of that trash uses ("name", then "name 2", "name 3", … before the extension), and removed
// again when the move fails. Returns the item's path inside the trash's "files" folder.
// Throws FileSystemError when nothing is at the path, no trash folder can be made or the move
// fails; the item is then where it was.
QString moveToTrash(const QString &path);

// The user's trash folder at the top of a mounted file system: "$topdir/.Trash/$uid" when
// "$topdir/.Trash" is a real folder (not a link) with the sticky bit set and the user's folder
// exists or can be made in it; otherwise "$topdir/.Trash-$uid", made when missing. Throws
// FileSystemError when neither can be used.
QString topdirTrash(const QString &topdir, uint uid);

// Removes what the trash keeps about an item that has left its "files" folder: its info entry
// and, for a folder, its line in the trash's "directorysizes" cache. A path that isn't directly
// inside a trash's "files" folder is left alone. Failures are logged, never thrown.
void forget(const QString &trashedPath);

} // namespace Trash
