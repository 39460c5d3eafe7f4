#pragma once

#include <QString>

// The file operations of recipe runs. Each throws ShelfRecipeError cannotWrite, named by the
// folder or the destination, and runs on the thread that calls it (off the GUI thread).
namespace RecipeFiles {

// Creates the folder with its parents; an existing folder is fine.
void makeFolder(const QString &folder);
// Moves (within the run's own folders) or copies (a user's file or folder, read through
// UserFile; links stay links) to `target`, which must not exist.
void transfer(const QString &source, const QString &target, bool move);
// Writes a new file with the bytes; never replaces one.
void writeNew(const QString &path, const QByteArray &bytes);

} // namespace RecipeFiles
