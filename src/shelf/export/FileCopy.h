#pragma once

#include "shelf/model/ShelfExportError.h"

#include <QString>

#include <optional>

// Copies of the user's files into the app's own folders. The source is only read, and only
// through UserFile: a FIFO, device or socket is never opened, so no copy can block on one.
namespace FileCopy {

// What a copy does with a symbolic link: keep it as a link, or copy what it points to.
enum class Links { kept, followed };

// Copies a file, or a folder with everything in it, to `target`, which must not exist.
// Nothing when everything was copied; otherwise the reason, and a partial copy is removed:
// - unreadable, named by the entry that could not be read: a FIFO, device or socket, a file
//   or folder that cannot be opened, or (links followed) a link that is dangling, loops, or
//   points at anything but a regular file or folder;
// - cannotWrite, named by the source: the source is missing or the copy could not be written.
std::optional<ShelfExportError> copyItem(const QString &source, const QString &target, Links links = Links::kept);

} // namespace FileCopy
