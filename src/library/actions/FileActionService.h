#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

#include "platform/desktop/DesktopServices.h"

// What the library does with a file on disk: open it, show it in the file manager, copy its
// path or a text, move it to the Trash once it is sure the file is still the indexed one, and
// put a trashed file back. Everything runs synchronously on the GUI thread and keeps no state.
// Failures throw FileActionError, or FileSystemError where the file system's own error is
// passed on.
namespace FileActionService {

// Opens the file with its default application. Throws missing when nothing is at the path,
// openFailed when the desktop refuses.
void open(const QString &path, DesktopServices &desktop);

// Shows the paths that still exist, in order and in one request, in the file manager;
// the others are left out silently. Throws missing when none of them exists.
void reveal(const QStringList &paths, DesktopServices &desktop);
void reveal(const QString &path, DesktopServices &desktop);

// Replaces the clipboard's contents with the text as plain text, and nothing else.
void copyPath(const QString &text);
void copyText(const QString &text);

// Moves the file or folder to the Trash when it still is the indexed one: its size equals
// expectedSize (-1 or 0 stand for a size that can't be read, as for a folder) and its
// modification date lies less than a millisecond from expectedModifiedAt (seconds since
// 2001). Returns the item's path in the Trash.
// Throws missing or changed before touching anything; trashFailed with the system's reason
// when the Trash refuses; FileSystemError when the file's attributes can't be read.
std::optional<QString> moveToTrash(const QString &path, qint64 expectedSize, double expectedModifiedAt);

// Moves a trashed item back to its former path and drops the Trash's entry for it. Throws
// putBackBlocked (naming the former path's last component) when anything is at the former
// path, leaving the item in the Trash; FileSystemError when the move fails. No folder is
// created.
void putBack(const QString &trashedPath, const QString &formerPath);

} // namespace FileActionService
