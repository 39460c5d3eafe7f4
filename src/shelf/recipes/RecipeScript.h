#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The run-script step: a user's program from the Scripts folder, run with the files' paths.
namespace RecipeScript {

// The script's path: the name must be a plain file name (not empty, no "/", not "." or "..")
// of a regular file (not a link) in the Scripts folder. Throws ShelfRecipeError scriptNotFound.
QString scriptPath(const QString &fileName);

// Runs the script with the files' absolute paths as its arguments, one each and verbatim (no
// shell), its output and errors going to "stdout.txt" and "stderr.txt" in `folder` (made
// here), no input, and waits for the script's own end without a time-out (at quit it is
// stopped, see ScriptProcess). Blocks: call it off the GUI thread. Afterwards each of the two
// files keeps only its last 64 KB. The notice: "<name>: <first line of output>", else
// "Ran “<name>”". Throws ShelfRecipeError: scriptNotFound, cannotWrite, or scriptFailed with
// the first line of its errors, else why it failed ("The script exited with status 2.").
QString run(const QString &fileName, const QStringList &files, const QString &folder);

// The first line of the file's UTF-8 text that is not empty once spaces and tabs are trimmed,
// looked for in the file's first 64 KB; a line longer than 300 characters is cut there, ending
// in "…".
std::optional<QString> firstLine(const QString &path);

} // namespace RecipeScript
