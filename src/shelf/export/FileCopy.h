#pragma once

#include <QString>

// Copies of the user's files into the app's own folders. The source is only read.
namespace FileCopy {

// Copies a file, or a folder with everything in it (links stay links), to `target`, which
// must not exist. False when anything could not be copied; a partial copy is removed.
bool copyItem(const QString &source, const QString &target);

} // namespace FileCopy
